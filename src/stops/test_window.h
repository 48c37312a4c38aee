// The test window's operations. Only the on-duty equipment is built; the window itself, with
// its other tests, is not built yet.
#pragma once

class TestWindow {
public:
    // Opens the window of test actions. Not available yet: it only logs so.
    static void OpenWindow();
    // Puts the player on duty: no wanted level, a nightstick, the service weapons and the uniform.
    static void TestEquip();
};
