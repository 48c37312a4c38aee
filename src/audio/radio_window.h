// The handheld radio window. Not built yet: Toggle opens nothing, so the radio button does
// nothing.
#pragma once

// Shows the vehicle options button next to any tracked vehicle, not only a stopped one.
extern bool g_canShowCarWidgetAnyTime;

class RadioWindow {
public:
    static void Initialize();
    static void Toggle();

    // Set for a moment by the radio's cancel of services; a tow truck on its way gives up.
    static bool m_cancelServices;
};
