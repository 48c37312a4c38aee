// The handheld radio window. Filled in with the radio window work.
#pragma once

class RadioWindow {
public:
    static void Initialize();
    static void Toggle();
};
