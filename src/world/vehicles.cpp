#include "world/vehicles.h"

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"
#include "host/logger.h"

Registry<Vehicle>& Vehicles::vehicles = *new Registry<Vehicle>();

void Vehicles::AddVehicle(int handle, void* gameVehicle) {
    if (vehicles.Contains(handle)) {
        logger->Info("Vehicles: could not add vehicle. aready exists");
        return;
    }
    logger->Info("Vehicles: Adding vehicle");
    vehicles.Insert(handle, new Vehicle(handle, gameVehicle));
    logger->Info("Vehicles: vehicle added");
}

// A handle below 1 is the game's "none", as for the peds.
Vehicle* Vehicles::RegisterVehicle(int handle) {
    if (handle < 1 || vehicles.Contains(handle)) return nullptr;
    void* gameVehicle = GetVehicleFromRef != nullptr ? GetVehicleFromRef(handle) : nullptr;
    Vehicle* vehicle = new Vehicle(handle, gameVehicle);
    vehicles.Insert(handle, vehicle);
    return vehicle;
}

void Vehicles::RemoveVehicle(int handle) { vehicles.Remove(handle); }

Vehicle* Vehicles::GetVehicle(int handle) { return vehicles.Find(handle); }

bool Vehicles::IsValid(Vehicle* vehicle) {
    // The registry check must come first: it compares the pointer, and ref is read only if the
    // record is held.
    return vehicles.Holds(vehicle) && CommandByID(Command::DOES_VEHICLE_EXIST, vehicle->ref);
}

std::map<int, Vehicle*> Vehicles::GetVehiclesMap() { return vehicles.Records(); }

// Each record asks the game whether its vehicle still exists when it has something to do with it.
void Vehicles::Update() {
    vehicles.ForEach([](Vehicle* vehicle) { vehicle->Update(); });
}

namespace {

Vehicle* ClosestTo(const std::vector<Vehicle*>& candidates, CVector from, bool skipPlayerVehicle) {
    Vehicle* closest = nullptr;
    // Also a limit: a candidate 99999 or farther away is never chosen. With distances 12, 7 and 7
    // the second wins; with no candidates the result is null.
    double closestDistance = 99999.0;
    for (Vehicle* vehicle : candidates) {
        if (skipPlayerVehicle && vehicle->IsPlayerVehicle()) continue;
        const double distance = Distance(vehicle->GetPosition(), from);
        if (distance < closestDistance) {
            closestDistance = distance;
            closest = vehicle;
        }
    }
    return closest;
}

}  // namespace

std::vector<Vehicle*> Vehicles::GetAllCarsInSphere(CVector centre, float radius) {
    logger->Info("Vehicles count: %zu", vehicles.Size());
    std::vector<Vehicle*> found;
    for (const auto& entry : vehicles.Records()) {
        if (Distance(entry.second->GetPosition(), centre) <= radius) found.push_back(entry.second);
    }
    return found;
}

Vehicle* Vehicles::GetClosestVehicle(CVector centre, CVector from, float radius) {
    return ClosestTo(GetAllCarsInSphere(centre, radius), from, false);
}

Vehicle* Vehicles::GetClosestVehicleNotPlayer(CVector centre, CVector from, float radius) {
    return ClosestTo(GetAllCarsInSphere(centre, radius), from, true);
}
