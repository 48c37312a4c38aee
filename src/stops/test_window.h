// The test window: brings about on demand what otherwise happens by chance (a dangerous pedestrian,
// a car that will flee, a given callout, a partner, the on-duty equipment).
#pragma once

#include <cstdint>

// The callout type last chosen in the window; it keeps its value between openings.
extern int32_t g_testCalloutIndex;

class TestWindow {
public:
    // Opens the window of test actions.
    static void OpenWindow();
    // Puts the player on duty: no wanted level, a nightstick, the service weapons and the uniform.
    static void TestEquip();
};
