/*
 * Plays out the robbery in stages, each begun by a callback from the one before. Accepting picks a
 * machine, marks it and waits for the player; arrival removes the mark, arms the explosion and
 * queues the models; the load callback then creates the robbers. The position, blip and models
 * travel by value inside the lambdas, so the callout object itself stores nothing.
 */
#include "callouts/atm_callout.h"

#include <array>

#include "audio/audio_collection.h"
#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "callouts/atm_system.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "support/criminals.h"
#include "world/ped.h"

namespace {

constexpr float kArrivalRadius = 150.0f;
constexpr int kRobbers = 4;
constexpr int kRobberWeapon = 22;
constexpr int kRobberAmmo = 1000;
constexpr int kRobberHealth = 500;
constexpr int kRobberWeaponModel = 346;
constexpr float kSpawnRadius = 10.0f;

void SpawnRobbers(CVector atm, const std::array<int, kRobbers>& models) {
    for (int i = 0; i < kRobbers; i++) {
        const int handle = SpawnPedRandomlyAtPosition_PedNode(atm, PEDTYPE_CIVMALE, models[i], kSpawnRadius);
        Ped* ped = CalloutScene::TrackPed(handle);
        // A robber that could not be made is logged, counting from 1, and the rest are still
        // created.
        if (ped == nullptr) {
            logger->Error("ATMCallout: the game did not create robber %d", i + 1);
            continue;
        }
        // Callouts::Update ends the callout when the criminals list empties after arrival, so each
        // robber has to be entered in it.
        Criminals::AddCriminal(ped);
        ped->ShowBlip(CRGBA(255, 0, 0, 255));
        CommandByID(Command::GIVE_WEAPON_TO_CHAR, handle, kRobberWeapon, kRobberAmmo);
        CommandByID(Command::SET_CHAR_HEALTH, handle, kRobberHealth);
        // The first robber runs; the others shoot it out.
        ped->willSurrender = false;
        ped->willKillCops = i > 0;
    }
}

void OnArrival(CVector atm, int blip) {
    logger->Info("ATMCallout: scene reached");
    g_calloutReached = true;
    CommandByID(Command::REMOVE_BLIP, blip);
    BottomMessage::SetMessage(TranslateText("aproach_the_suspects"), 4000);
    // The player may still be 150 units away here; the explosion waits until that has come down to
    // 50.
    TryCreateExplosion(atm);

    // RandomModelOf needs a non-empty list, so this check has to come before the draws.
    if (g_criminalSkins.empty()) {
        logger->Error("ATMCallout: no criminal skins to dress the robbers in");
        return;
    }
    std::array<int, kRobbers> models{};
    for (int& model : models) {
        // The draws are independent, so two robbers can get the same skin.
        model = CalloutScene::RandomModelOf(g_criminalSkins);
        ModelLoader::AddModelToLoad(model);
    }
    // The weapon's model is queued with the skins so that it is loaded before SpawnRobbers hands
    // the weapon out.
    ModelLoader::AddModelToLoad(kRobberWeaponModel);
    ModelLoader::LoadAll([atm, models] { SpawnRobbers(atm, models); });
}

}  // namespace

std::string ATMCallout::GetBroadcastMessage() { return TranslateText("callout_atm"); }

AudioVariationGroup* ATMCallout::GetBroadcastAudio() { return audioCalloutATM; }

void ATMCallout::OnAccept() {
    logger->Info("ATMCallout: OnAccept");
    BottomMessage::SetMessage(TranslateText("go_to_local_on_map"), 3000);
    const auto atm = ATMSystem::GetATMLocation(GetPlayerPosition());
    if (!atm) {
        logger->Error("ATMCallout: there is no ATM to send the player to");
        return;
    }
    const CVector destination = *atm;
    const int blip = CalloutScene::MarkOnRadar(destination);
    CalloutScene::WaitForArrival(destination, kArrivalRadius, [destination, blip] { OnArrival(destination, blip); });
}
