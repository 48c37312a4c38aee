// A ped or vehicle record kept across frames (by a button, a wait or a task) is used only while the
// registry still holds this very record under its handle and the game entity exists: a freed
// record whose address was reused by a newer one does not pass.
#pragma once

#include "world/peds.h"
#include "world/vehicles.h"

inline bool IsStillPed(Ped* ped, int handle) { return Peds::GetPed(handle) == ped && Peds::IsValid(ped); }

inline bool IsStillVehicle(Vehicle* vehicle, int handle) {
    return Vehicles::GetVehicle(handle) == vehicle && Vehicles::IsValid(vehicle);
}
