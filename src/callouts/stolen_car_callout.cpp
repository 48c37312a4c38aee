#include "callouts/stolen_car_callout.h"

#include <cstdlib>

#include "audio/audio_collection.h"
#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "support/criminals.h"
#include "world/ped.h"
#include "world/vehicle.h"

namespace {

constexpr float kArrivalRadius = 150.0f;
constexpr int kDriverModel = 20;
constexpr int kSearchRange = 800;
// The largest whole multiple of 1601 within rand()'s range, less one.
constexpr int kLastFairOffsetValue = 2147482137;

// A whole number of metres from -800 to 800.
int RandomOffset() {
    // 1601 does not divide the number of values rand() can give, so the top 1510 are drawn again.
    // What is left holds exactly 1341338 full runs of 1601, which makes each offset equally
    // likely.
    int value = rand();
    while (value > kLastFairOffsetValue) value = rand();
    // The remainder runs from 0 to 1600, so 0 becomes -800, 800 becomes 0 and 1600 becomes 800.
    return value % (2 * kSearchRange + 1) - kSearchRange;
}

void CreateStolenCar(CVector node, int model) {
    int car = 0;
    CommandByID(Command::CREATE_CAR, model, node.x, node.y, node.z, &car);
    Vehicle* vehicle = CalloutScene::TrackVehicle(car);
    if (vehicle == nullptr) {
        logger->Error("StolenCarCallout: the game did not create the car");
        return;
    }
    // Both sets of papers get the mark, so the real and the shown ones agree that the car is
    // stolen.
    vehicle->docs.stolen = true;
    vehicle->shownDocs.stolen = true;
    vehicle->ShowBlip(CRGBA(255, 0, 0, 255));

    int driver = 0;
    CommandByID(Command::CREATE_CHAR_INSIDE_CAR, car, static_cast<int>(PEDTYPE_CIVMALE), kDriverModel, &driver);
    Ped* ped = CalloutScene::TrackPed(driver);
    // The driver goes on the criminals list at once, without waiting for the player to stop the
    // car.
    if (ped != nullptr)
        Criminals::AddCriminal(ped);
    else
        logger->Error("StolenCarCallout: the game did not create the driver");

    CommandByID(Command::MARK_CAR_AS_NO_LONGER_NEEDED, car);
    CommandByID(Command::SET_CAR_ENGINE_ON, car, 1);
    // The car leaves the node from here on; the place marked on the radar was only its start.
    CommandByID(Command::CAR_WANDER_RANDOMLY, car);
}

void OnArrival(CVector node, int blip) {
    logger->Info("StolenCarCallout: scene reached");
    g_calloutReached = true;
    CommandByID(Command::REMOVE_BLIP, blip);
    BottomMessage::SetMessage(TranslateText("aproach_the_vehicle", "~r~Aborde o veiculo suspeito"), 4000);
    if (g_stolenVehicleIds.empty()) {
        logger->Error("StolenCarCallout: no vehicle models to steal");
        return;
    }
    const int model = CalloutScene::RandomModelOf(g_stolenVehicleIds);
    ModelLoader::AddModelToLoad(model);
    ModelLoader::AddModelToLoad(kDriverModel);
    ModelLoader::LoadAll([node, model] { CreateStolenCar(node, model); });
}

}  // namespace

std::string StolenCarCallout::GetBroadcastMessage() { return TranslateText("callout_stolen_vehicle"); }

AudioVariationGroup* StolenCarCallout::GetBroadcastAudio() { return audioCalloutStolenCar; }

void StolenCarCallout::OnAccept() {
    logger->Info("StolenCarCallout: OnAccept");
    BottomMessage::SetMessage(TranslateText("go_to_vehicle_on_map"), 3000);
    const int player = GetPlayerPed();
    // Drawn in two statements because the order in which call arguments are evaluated is not fixed
    // in C++.
    const int dx = RandomOffset();
    const int dy = RandomOffset();
    const CVector probe = PedOffset(player, static_cast<float>(dx), static_cast<float>(dy), 0.0f);
    CVector node;
    // The probe can land on a roof or in water; the closest car node puts the start on a road.
    // With both offsets at 800 the probe lies about 1131 metres away.
    CommandByID(Command::GET_CLOSEST_CAR_NODE, probe.x, probe.y, probe.z, &node.x, &node.y, &node.z);
    const int blip = CalloutScene::MarkOnRadar(node);
    CalloutScene::WaitForArrival(node, kArrivalRadius, [node, blip] { OnArrival(node, blip); });
}
