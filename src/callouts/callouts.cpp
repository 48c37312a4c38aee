#include "callouts/callouts.h"

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "audio/audio_collection.h"
#include "audio/audio_variation_group.h"
#include "audio/radio_sounds.h"
#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "callouts/atm_callout.h"
#include "callouts/callout_files.h"
#include "callouts/drug_dealer_callout.h"
#include "callouts/stolen_car_callout.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "support/criminals.h"
#include "world/ped.h"

// The vector is allocated once and not deleted, so no destructor empties it while the library
// shuts down.
std::vector<CalloutBase*>& CalloutRegistry::m_callouts = *new std::vector<CalloutBase*>();

CalloutBase* g_broadcastingCallout = nullptr;
// Kept apart from g_broadcastingCallout because the offer outlasts the announcement: EndBroadcast
// clears only the other pointer, and the call can still be accepted.
CalloutBase* g_calloutToAccept = nullptr;
bool g_onACallout = false;
bool g_calloutReached = false;
// Records that criminals have been seen since arrival. Without it, the empty list while the
// scene's models load would look like a finished callout.
bool g_spawnedCriminals = false;
int32_t g_receiveCalloutTimer = 0;

namespace {

constexpr int kBroadcastMessageMs = 8000;
constexpr int kSilentBroadcastMs = 5000;
constexpr int kAfterClipMs = 1000;
constexpr int kEndedMessageMs = 3000;
constexpr int kDeathMessageMs = 2000;
constexpr int kRemoveCriminalsAfterDeathMs = 500;
constexpr int kGivenUpMessageMs = 3000;

// Counts the announcements, so that the end of one cut short by the next does not end that one.
uint32_t s_announcementNumber = 0;

std::function<void()> EndOfAnnouncement(uint32_t number) {
    return [number]() {
        if (number == s_announcementNumber) g_broadcastingCallout = nullptr;
    };
}

}  // namespace

void CalloutRegistry::Register(CalloutBase* callout) { m_callouts.push_back(callout); }

void Callouts::Initialize() {
    // The types carry no state; one object of each lives as long as the library.
    if (!CalloutRegistry::m_callouts.empty()) return;
    CalloutRegistry::Register(new ATMCallout());
    CalloutRegistry::Register(new StolenCarCallout());
    CalloutRegistry::Register(new DrugDealerCallout());
    CalloutFiles::RegisterAll();
}

void Callouts::Update() {
    if (g_broadcastingCallout == nullptr && !g_onACallout) {
        g_receiveCalloutTimer += static_cast<int32_t>(g_deltaTime);
        g_calloutReached = false;
        g_spawnedCriminals = false;
    } else if (g_onACallout) {
        const bool anyCriminal = !Criminals::GetCriminals().empty();
        if (g_calloutReached && anyCriminal) g_spawnedCriminals = true;
        if (g_calloutReached && g_spawnedCriminals && !anyCriminal) {
            logger->Info("Callouts: callout ended");
            g_onACallout = false;
            BottomMessage::AddMessage(TranslateText("callout_ended"), kEndedMessageMs);
        }
    } else {
        g_calloutReached = false;
        g_spawnedCriminals = false;
    }

    if (g_onACallout) CheckPlayerDeath();
    CalloutScene::Update();
}

void Callouts::CheckPlayerDeath() {
    if (!CommandByID(Command::IS_CHAR_DEAD, GetPlayerPed())) return;
    logger->Info("Callouts: the player died during the callout");
    g_onACallout = false;
    BottomMessage::SetMessage(TranslateText("player_died_during_callout"), kDeathMessageMs);
    // The flag is already down when the criminals are removed, so Update does not also announce a
    // normal ending as the list empties.
    CleoFunctions::AddWaitFunction(kRemoveCriminalsAfterDeathMs, RemoveAllCriminals);
}

void Callouts::RemoveAllCriminals() {
    // The loop walks a copy, so taking each ped off the criminals list cannot disturb it.
    const std::vector<Ped*> criminals = Criminals::GetCriminals();
    for (Ped* ped : criminals) {
        Criminals::RemoveCriminal(ped);
        ped->QueueDestroy();
    }
}

void Callouts::TryBroadcastCallout() {
    // The setting is in seconds and the timer in milliseconds: a setting of 60 waits for 60000.
    if (g_receiveCalloutTimer < g_secondsBetweenCallouts * 1000) return;
    const auto& callouts = CalloutRegistry::m_callouts;
    if (callouts.empty()) {
        // With no types registered, this only resets the timer, so the next try comes a full
        // interval later.
        BroadcastCallout(nullptr);
        return;
    }
    BroadcastCallout(callouts[static_cast<size_t>(rand()) % callouts.size()]);
}

void Callouts::BroadcastCallout(CalloutBase* callout) {
    g_receiveCalloutTimer = 0;
    if (callout == nullptr) return;

    logger->Info("Callouts: BroadcastCallout");
    g_broadcastingCallout = callout;
    g_calloutToAccept = callout;
    BottomMessage::SetMessage(callout->GetBroadcastMessage(), kBroadcastMessageMs);

    AudioVariationGroup* group = callout->GetBroadcastAudio();
    IAudio* clip = group != nullptr ? group->GetRandomAudio() : nullptr;
    const uint32_t announcement = ++s_announcementNumber;
    if (DISABLE_CALLOUTS_RADIO_SOUND) {
        CleoFunctions::AddWaitFunction(kSilentBroadcastMs, EndOfAnnouncement(announcement));
        return;
    }
    if (clip == nullptr)
        logger->Error("Callouts: the announcement has no radio clip");
    else
        RadioSounds::PlayAudioNow(clip);
    // The clip may be cut short by the next radio clip (a plate check, a report): the wait ends
    // then too, so the announcement always ends and the calls go on.
    WaitForAudioFinish(
        clip, [announcement] { CleoFunctions::AddWaitFunction(kAfterClipMs, EndOfAnnouncement(announcement)); });
}

void Callouts::AcceptCallout() {
    CalloutBase* callout = g_calloutToAccept;
    if (callout == nullptr) return;
    logger->Info("Callouts: AcceptCallout");
    // Cleared before the scene starts, so a second acceptance finds no offer and returns early.
    g_calloutToAccept = nullptr;
    // Set before OnAccept so that the scene's own code already sees a callout in progress.
    g_onACallout = true;
    // A clip still playing goes on; its scheduled clearing later finds nothing to clear.
    g_broadcastingCallout = nullptr;
    callout->OnAccept();
}

void Callouts::GiveUpCallout() {
    if (!g_onACallout) return;
    logger->Info("Callouts: callout given up");
    g_onACallout = false;
    CalloutScene::GiveUp();
    BottomMessage::SetMessage(TranslateText("callout_given_up"), kGivenUpMessageMs);
}

bool Callouts::HasCalloutToAccept() { return g_calloutToAccept != nullptr; }

bool Callouts::IsBroacastingCallout() { return g_broadcastingCallout != nullptr; }

bool Callouts::IsInCallout() { return g_onACallout; }

void Callouts::OpenAcceptMenu(std::function<void(bool)> onResult) {
    IWindow* window = CreatePM_Window(TranslateText("window_accept_callout"), "Callout", 800.0f);
    if (window == nullptr) {
        // The callback is not called on this path, and the offer stays open.
        logger->Error("Callouts: the accept window could not be opened");
        return;
    }
    // With no close button, the player is led to answer through one of the two buttons below.
    window->SetShowCloseButton(false);
    window->AddText(TranslateText("accept_or_reject_callout").c_str());
    window->AddButton(("~g~" + TranslateText("accept")).c_str(), [window, onResult] {
        AcceptCallout();
        // Closing the window frees this button and the callback it holds.
        const auto result = onResult;
        window->Close();
        if (result) result(true);
    });
    window->AddButton(("~r~" + TranslateText("cancel")).c_str(), [window, onResult] {
        logger->Info("Callouts: callout rejected");
        g_calloutToAccept = nullptr;
        // Dropping the broadcast as well lets Update start counting towards the next call at once,
        // even if the clip is still playing.
        g_broadcastingCallout = nullptr;
        // Closing the window frees this button and the callback it holds.
        const auto result = onResult;
        window->Close();
        if (result) result(false);
    });
}
