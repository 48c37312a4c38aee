#include "callouts/callout_base.h"

#include <utility>

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "host/common_types.h"
#include "host/logger.h"
#include "support/criminals.h"
#include "world/ped.h"
#include "world/peds.h"
#include "world/vehicle.h"
#include "world/vehicles.h"

namespace CalloutScene {
namespace {

// The scene of the call accepted last.
int s_blip = 0;
int s_scene = 0;
bool s_givenUp = false;
std::vector<int>& s_peds = *new std::vector<int>();
std::vector<int>& s_vehicles = *new std::vector<int>();

void ReleasePeds() {
    for (int handle : s_peds) {
        Ped* ped = Peds::GetPed(handle);
        if (ped == nullptr || !CommandByID(Command::DOES_CHAR_EXIST, handle)) continue;
        if (ped->arrested) continue;
        Criminals::RemoveCriminal(ped);
        ped->HideBlip();
        CommandByID(Command::MARK_CHAR_AS_NO_LONGER_NEEDED, handle);
    }
    s_peds.clear();
}

void ReleaseVehicles() {
    for (int handle : s_vehicles) {
        Vehicle* vehicle = Vehicles::GetVehicle(handle);
        if (vehicle == nullptr || !CommandByID(Command::DOES_VEHICLE_EXIST, handle)) continue;
        vehicle->RemoveBlips();
        CommandByID(Command::MARK_CAR_AS_NO_LONGER_NEEDED, handle);
    }
    s_vehicles.clear();
}

}  // namespace

int MarkOnRadar(const CVector& destination) {
    s_blip = CreateMarker(destination.x, destination.y, destination.z, kMarkerColour, kMarkerDisplay, kMarkerScale);
    return s_blip;
}

void WaitForArrival(const CVector& destination, float radius, std::function<void()> onArrival) {
    const int scene = ++s_scene;
    s_givenUp = false;
    s_peds.clear();
    s_vehicles.clear();
    auto* task = new ScriptTask("aproach_callout");
    task->condition = [destination, radius, scene]() {
        if (scene == s_scene && s_givenUp) return 2;
        return Distance(GetPlayerPosition(), destination) <= radius ? 1 : 0;
    };
    task->onSuccess = [scene, arrive = std::move(onArrival)]() {
        // The arrival removes the mark itself.
        if (scene == s_scene) s_blip = 0;
        arrive();
    };
    task->Start();
}

Ped* TrackPed(int handle) {
    Ped* ped = Peds::RegisterPed(handle);
    if (ped == nullptr) ped = Peds::GetPed(handle);
    if (ped != nullptr) s_peds.push_back(handle);
    return ped;
}

Vehicle* TrackVehicle(int handle) {
    Vehicle* vehicle = Vehicles::RegisterVehicle(handle);
    if (vehicle == nullptr) vehicle = Vehicles::GetVehicle(handle);
    if (vehicle != nullptr) s_vehicles.push_back(handle);
    return vehicle;
}

void GiveUp() {
    logger->Info("CalloutScene: given up");
    s_givenUp = true;
    if (s_blip > 0) CommandByID(Command::REMOVE_BLIP, s_blip);
    s_blip = 0;
    ReleasePeds();
    ReleaseVehicles();
}

void Update() {
    if (!s_givenUp || (s_peds.empty() && s_vehicles.empty())) return;
    ReleasePeds();
    ReleaseVehicles();
}

int RandomModelOf(const std::vector<int>& models) {
    // An empty list would be read at index 0, so callers must rule it out first.
    return models[static_cast<size_t>(RandomBelow(static_cast<int>(models.size())))];
}

}  // namespace CalloutScene
