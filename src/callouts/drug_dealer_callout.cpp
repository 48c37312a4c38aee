/*
 * Plays out the dealer call from acceptance until the dealer is handed over to the game. Accepting
 * picks a spot, marks it on the radar and waits; coming within 100 metres removes the mark, loads
 * a criminal model and then creates the dealer with his stock and temper. A separate task releases
 * him once the player is within 15 metres of the spot. Spot, blip, model and handle travel by
 * value in the callbacks, so no step leans on the locals of an earlier one.
 */
#include "callouts/drug_dealer_callout.h"

#include <algorithm>

#include "audio/audio_collection.h"
#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "callouts/biqueiras.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "stops/inventory_item_manager.h"
#include "world/ped.h"

namespace {

constexpr float kArrivalRadius = 100.0f;
constexpr double kReleaseRadius = 15.0;
constexpr int kDispositionChance = 20;

// A chance (0..1) from an item file as whole per cent; far out-of-range values mean never or always.
int ChancePercent(double chance) {
    // Clamping before the cast keeps the product within -200 to 200, so even a huge value fits an
    // int. The fraction is cut off: 0.255 gives 25 and 0.005 gives 0, while 5.0 is clamped to 2.0
    // and capped at 100. The negated test below also turns a NaN into 0.
    const double percent = std::clamp(chance, -2.0, 2.0) * 100.0;
    if (!(percent > 0.0)) return 0;
    return std::min(100, static_cast<int>(percent));
}

void StockDealer(Ped* dealer) {
    // Each item gets its own draw, so a dealer may end up with several kinds of goods or with
    // none.
    for (const auto& [key, definition] : InventoryItemManager::itemDefinitions) {
        if (definition->flags.find("used_by_drug_dealer") == std::string::npos) continue;
        if (RandomPercent() >= ChancePercent(definition->chance)) continue;
        // Tested before the amount is drawn, so RandomBelow is not asked for a number below zero
        // or a negative bound.
        if (definition->maxAmount < 1) continue;
        dealer->inventory.AddItem(key, 1 + RandomBelow(definition->maxAmount));
    }
}

// Until the player comes close the dealer stays where the scene put him; then he is the game's.
void ReleaseWhenPlayerClose(int dealer, CVector spot) {
    auto* task = new ScriptTask("taskRemoveRef");
    // The distance is taken to the spot, not to the dealer, and it counts height as well.
    task->condition = [spot]() { return Distance(GetPlayerPosition(), spot) <= kReleaseRadius ? 1 : 0; };
    task->onSuccess = [dealer]() {
        // The ped may have been deleted while the task was waiting; the handle is then left alone.
        if (!CommandByID(Command::DOES_CHAR_EXIST, dealer)) return;
        CommandByID(Command::CLEAR_CHAR_TASKS, dealer);
        CommandByID(Command::MARK_CHAR_AS_NO_LONGER_NEEDED, dealer);
    };
    task->Start();
}

void CreateDealer(CVector spot, int model) {
    int handle = 0;
    CommandByID(Command::CREATE_CHAR, static_cast<int>(PEDTYPE_SPECIAL), model, spot.x, spot.y, spot.z, &handle);
    Ped* dealer = CalloutScene::TrackPed(handle);
    // A failed creation shows up here as a null record, and nothing below may run without one.
    if (dealer == nullptr) {
        logger->Error("DrugDealerCallout: the game did not create the dealer");
        return;
    }
    dealer->ShowBlip(CRGBA(255, 0, 0, 255));
    // The two traits are drawn separately, so a dealer can have both. A ped already set to kill
    // cops keeps that; the draw can only switch it on.
    dealer->willSurrender = RandomPercent() < kDispositionChance;
    if (!dealer->willKillCops) dealer->willKillCops = RandomPercent() < kDispositionChance;
    StockDealer(dealer);
    ReleaseWhenPlayerClose(handle, spot);
}

void OnArrival(CVector spot, int blip) {
    logger->Info("DrugDealerCallout: scene reached");
    // Set before the model is chosen, so the call counts as reached whatever comes of the
    // creation.
    g_calloutReached = true;
    CommandByID(Command::REMOVE_BLIP, blip);
    BottomMessage::SetMessage(TranslateText("aproach_the_suspect"), 4000);
    if (g_criminalSkins.empty()) {
        logger->Error("DrugDealerCallout: no criminal skins to dress the dealer in");
        return;
    }
    const int model = CalloutScene::RandomModelOf(g_criminalSkins);
    ModelLoader::AddModelToLoad(model);
    // CREATE_CHAR needs the model in memory, so the dealer is made in the callback.
    ModelLoader::LoadAll([spot, model] { CreateDealer(spot, model); });
}

}  // namespace

std::string DrugDealerCallout::GetBroadcastMessage() { return TranslateText("callout_drug_dealer"); }

AudioVariationGroup* DrugDealerCallout::GetBroadcastAudio() { return audioCalloutDrugDealer; }

void DrugDealerCallout::OnAccept() {
    logger->Info("DrugDealerCallout: OnAccept");
    BottomMessage::SetMessage(TranslateText("go_to_report"), 3000);
    // Chosen from where the player stands on accepting; the radar mark, the arrival test and the
    // dealer all use this same point.
    const CVector spot = Biqueiras::GetRandomCloseBiqueira(GetPlayerPosition()).position;
    const int blip = CalloutScene::MarkOnRadar(spot);
    CalloutScene::WaitForArrival(spot, kArrivalRadius, [spot, blip] { OnArrival(spot, blip); });
}
