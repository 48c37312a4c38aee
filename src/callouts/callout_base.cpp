/*
 * Joins the marker, task, registry and random-draw functions into the steps that call types share.
 */
#include "callouts/callout_base.h"

#include <utility>

#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "host/common_types.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace CalloutScene {

int MarkOnRadar(const CVector& destination) {
    return CreateMarker(destination.x, destination.y, destination.z, kMarkerColour, kMarkerDisplay, kMarkerScale);
}

void WaitForArrival(const CVector& destination, float radius, std::function<void()> onArrival) {
    auto* task = new ScriptTask("aproach_callout");
    // The values are captured by copy because the task outlives this call. The test gives only 1
    // or 0, so the wait cannot fail.
    task->condition = [destination, radius]() { return Distance(GetPlayerPosition(), destination) <= radius ? 1 : 0; };
    task->onSuccess = std::move(onArrival);
    task->Start();
}

Ped* TrackPed(int handle) {
    Ped* ped = Peds::RegisterPed(handle);
    // When registering gives no record, the lookup finds one made earlier; callers still have to
    // check for null.
    return ped != nullptr ? ped : Peds::GetPed(handle);
}

Vehicle* TrackVehicle(int handle) {
    Vehicle* vehicle = Vehicles::RegisterVehicle(handle);
    return vehicle != nullptr ? vehicle : Vehicles::GetVehicle(handle);
}

int RandomModelOf(const std::vector<int>& models) {
    // An empty list would be read at index 0, so callers must rule it out first.
    return models[static_cast<size_t>(RandomBelow(static_cast<int>(models.size())))];
}

}  // namespace CalloutScene
