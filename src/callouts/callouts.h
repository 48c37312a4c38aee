// Dispatch calls announced over the radio: when one is announced, which one, its acceptance or
// rejection, and when an accepted call is over. The scenes themselves belong to the call types.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "callouts/callout_base.h"

class CalloutRegistry {
public:
    // The types that can be announced, in the order they were registered.
    static std::vector<CalloutBase*>& m_callouts;

    static void Register(CalloutBase* callout);
};

extern CalloutBase* g_broadcastingCallout;
extern CalloutBase* g_calloutToAccept;
extern bool g_onACallout;
extern bool g_calloutReached;
extern bool g_spawnedCriminals;
extern int32_t g_receiveCalloutTimer;

class Callouts {
public:
    static void Initialize();
    static void Update();
    // Announces a random call once enough idle time has passed; the radio decides when to ask.
    static void TryBroadcastCallout();
    // Announces the call at once; with none, only the idle timer starts again.
    static void BroadcastCallout(CalloutBase* callout);
    static void AcceptCallout();
    // Ends the call the player is on, from the radio: its mark goes and its suspects are the game's
    // again, but for those in custody; the radio and the calls go on.
    static void GiveUpCallout();
    static bool HasCalloutToAccept();
    static bool IsBroacastingCallout();
    static bool IsInCallout();
    // Asks the player to accept or reject the pending call; onResult gets true when accepted.
    static void OpenAcceptMenu(std::function<void(bool)> onResult);

private:
    static void CheckPlayerDeath();
    static void RemoveAllCriminals();
};
