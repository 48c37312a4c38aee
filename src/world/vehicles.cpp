#include "world/vehicles.h"

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"
#include "host/logger.h"

std::map<int, Vehicle*>& Vehicles::vehicles = *new std::map<int, Vehicle*>();

void Vehicles::AddVehicle(int handle, void* gameVehicle) {
    if (vehicles.count(handle) != 0) {
        logger->Info("Vehicles: could not add vehicle. aready exists");
        return;
    }
    logger->Info("Vehicles: Adding vehicle");
    vehicles[handle] = new Vehicle(handle, gameVehicle);
    logger->Info("Vehicles: vehicle added");
}

Vehicle* Vehicles::RegisterVehicle(int handle) {
    if (vehicles.count(handle) != 0) return nullptr;
    void* gameVehicle = GetVehicleFromRef != nullptr ? GetVehicleFromRef(handle) : nullptr;
    Vehicle* vehicle = new Vehicle(handle, gameVehicle);
    vehicles[handle] = vehicle;
    return vehicle;
}

void Vehicles::RemoveVehicle(int handle) {
    const auto found = vehicles.find(handle);
    if (found == vehicles.end()) return;
    Vehicle* vehicle = found->second;
    vehicles.erase(found);
    delete vehicle;
}

Vehicle* Vehicles::GetVehicle(int handle) {
    if (handle < 0) return nullptr;
    const auto found = vehicles.find(handle);
    return found != vehicles.end() ? found->second : nullptr;
}

bool Vehicles::IsValid(Vehicle* vehicle) {
    if (vehicle == nullptr) return false;
    bool tracked = false;
    for (const auto& entry : vehicles) {
        if (entry.second == vehicle) {
            tracked = true;
            break;
        }
    }
    if (!tracked) return false;
    return CommandByID(Command::DOES_VEHICLE_EXIST, vehicle->ref);
}

std::map<int, Vehicle*> Vehicles::GetVehiclesMap() { return vehicles; }

void Vehicles::Update() {
    for (const auto& [handle, vehicle] : GetVehiclesMap()) {
        if (GetVehicle(handle) != vehicle) continue;
        if (CommandByID(Command::DOES_VEHICLE_EXIST, handle)) vehicle->Update();
    }
}

namespace {

Vehicle* ClosestTo(const std::vector<Vehicle*>& candidates, CVector from, bool skipPlayerVehicle) {
    Vehicle* closest = nullptr;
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
    logger->Info("Vehicles count: %zu", vehicles.size());
    std::vector<Vehicle*> found;
    for (const auto& entry : vehicles) {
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
