// The test window's operations.
#pragma once

class TestWindow {
public:
    // Puts the player on duty: no wanted level, a nightstick, the service weapons and the uniform.
    static void TestEquip();
};
