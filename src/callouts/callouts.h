// Dispatch calls announced over the radio. Not built yet: no call is ever offered or accepted,
// and every operation here does nothing.
#pragma once

#include <functional>

class Callouts {
public:
    static void Initialize();
    static void Update();
    static bool HasCalloutToAccept();
    // Accepts the offered callout. Not available yet: it only logs so.
    static void AcceptCallout();
    // Asks the player to accept or reject the pending call; onResult gets true when accepted.
    static void OpenAcceptMenu(std::function<void(bool)> onResult);
    static bool IsInCallout();
};
