#include "support/chase.h"

#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "host/logger.h"
#include "settings/mod_data.h"
#include "support/criminals.h"
#include "world/peds.h"
#include "world/vehicles.h"

std::vector<Vehicle*>& Chase::vehiclesInChase = *new std::vector<Vehicle*>();
std::vector<int>& Chase::s_vehicleRefs = *new std::vector<int>();

namespace {

const CRGBA CHASE_BLIP_COLOR(255, 0, 0, 255);
const int PISTOL_MODEL = 346;
const int PISTOL_WEAPON = 22;
const int PISTOL_AMMO = 100;

void GivePistols(const std::vector<int>& handles) {
    for (int handle : handles) {
        // Loading takes frames; a suspect may be gone by then.
        if (CommandByID(Command::DOES_CHAR_EXIST, handle))
            CommandByID(Command::GIVE_WEAPON_TO_CHAR, handle, PISTOL_WEAPON, PISTOL_AMMO);
    }
}

}  // namespace

void Chase::Update() {
    for (size_t i = vehiclesInChase.size(); i-- > 0;) {
        if (IsListedRecordLive(i) && Vehicles::IsValid(vehiclesInChase[i]) &&
            CommandByID(Command::DOES_VEHICLE_EXIST, s_vehicleRefs[i]))
            continue;
        vehiclesInChase.erase(vehiclesInChase.begin() + static_cast<long>(i));
        s_vehicleRefs.erase(s_vehicleRefs.begin() + static_cast<long>(i));
    }
}

void Chase::StartChaseWithVehicle(Vehicle* vehicle) {
    logger->Info("Chase: StartChaseWithVehicle");
    if (vehicle == nullptr) return;
    vehiclesInChase.push_back(vehicle);
    s_vehicleRefs.push_back(vehicle->ref);

    Ped* driver = Peds::GetPed(vehicle->GetCurrentDriver());
    if (driver == nullptr) return;

    if (ReplaceDriver(vehicle, driver) < 1) {
        // The old driver is out of the car by now; he stays the one the police want.
        driver->ShowBlip(CHASE_BLIP_COLOR);
        Criminals::AddCriminal(driver);
    }
    MakeFlee(vehicle);
    vehicle->SetOwners();
    vehicle->ShowBlip(CHASE_BLIP_COLOR);
    MarkOccupantsAsCriminals(vehicle);
}

int Chase::ReplaceDriver(Vehicle* vehicle, Ped* driver) {
    const int oldRef = driver->ref;
    int model = 0;
    CommandByID(Command::GET_CHAR_MODEL, oldRef, &model);
    CommandByID(Command::REMOVE_CHAR_FROM_CAR_MAINTAIN_POSITION, oldRef, vehicle->ref);

    int newRef = -1;
    CommandByID(Command::CREATE_CHAR_INSIDE_CAR, vehicle->ref, static_cast<int>(PEDTYPE_CIVMALE), model, &newRef);
    if (newRef < 1) {
        logger->Error("Chase: could not create the new driver of vehicle %d", vehicle->ref);
        return -1;
    }
    Ped* newDriver = Peds::RegisterPed(newRef);
    // The game may already have reported the new ped.
    if (newDriver == nullptr) newDriver = Peds::GetPed(newRef);
    if (newDriver == nullptr) {
        logger->Error("Chase: the new driver %d has no record", newRef);
        return -1;
    }
    newDriver->CopyFrom(*driver);
    // Off the list before the record goes, so that no entry outlives it; the new driver is
    // listed with the other occupants.
    Criminals::RemoveCriminal(driver);
    driver->DestroyImmediate();  // the old record is gone from here on
    return newRef;
}

void Chase::MakeFlee(Vehicle* vehicle) {
    SET_CAR_TRAFFIC_BEHAVIOUR(vehicle->ref, DRIVINGMODE_AVOID_CARS);
    CommandByID(Command::CAR_WANDER_RANDOMLY, vehicle->ref);
    SET_CAR_MAX_SPEED(vehicle->ref, static_cast<float>(CHASE_VEHICLE_MAX_SPEED));
}

void Chase::MarkOccupantsAsCriminals(Vehicle* vehicle) {
    std::vector<int> armed;
    for (int occupant : vehicle->GetCurrentOccupants()) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped == nullptr) continue;
        ped->ShowBlip(CHASE_BLIP_COLOR);
        Criminals::AddCriminal(ped);
        if (ped->willKillCops) armed.push_back(occupant);
    }
    if (armed.empty()) return;
    // One load for all of them: the loader keeps a single completion, so a load per suspect
    // would arm only the last one.
    ModelLoader::AddModelToLoad(PISTOL_MODEL);
    ModelLoader::LoadAll([armed]() { GivePistols(armed); });
}

void Chase::AbortChase() {
    for (size_t i = 0; i < vehiclesInChase.size(); ++i) {
        if (!IsListedRecordLive(i) || !Vehicles::IsValid(vehiclesInChase[i])) continue;
        Vehicle* vehicle = vehiclesInChase[i];
        vehicle->RemoveBlips();
        for (int occupant : vehicle->GetCurrentOccupants()) Criminals::RemoveCriminal(Peds::GetPed(occupant));
    }
    vehiclesInChase.clear();
    s_vehicleRefs.clear();
}

bool Chase::IsVehicleRunningFromCops(Vehicle* vehicle) {
    if (vehicle == nullptr) return false;
    for (size_t i = 0; i < vehiclesInChase.size(); ++i) {
        if (vehiclesInChase[i] == vehicle && IsListedRecordLive(i)) return true;
    }
    return false;
}

bool Chase::IsListedRecordLive(size_t index) {
    return Vehicles::GetVehicle(s_vehicleRefs[index]) == vehiclesInChase[index];
}
