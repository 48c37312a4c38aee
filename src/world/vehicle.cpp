#include "world/vehicle.h"

#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"
#include "world/peds.h"

Vehicle::Vehicle(int handle, void* gameVehicleObject) : ref(handle), gameVehicle(gameVehicleObject) {}

void Vehicle::ShowBlip(CRGBA color) {
    blipColor = color;
    blipVisible = true;
}

void Vehicle::HideBlip() { blipVisible = false; }

CVector Vehicle::GetPosition() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(0x0407, ref, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return CVector(x, y, z);
}

int Vehicle::GetCurrentDriver() {
    int driver = 0;
    CommandByID(0x046C, ref, &driver);
    return driver;
}

std::vector<int> Vehicle::GetCurrentPassengers() {
    std::vector<int> passengers;
    int seatCount = 0;
    CommandByID(0x01EA, ref, &seatCount);
    for (int seat = 0; seat < seatCount; ++seat) {
        if (CommandByID(0x0431, ref, seat)) continue;   // the seat is free
        int passenger = 0;
        CommandByID(0x0432, ref, seat, &passenger);
        passengers.push_back(passenger);
    }
    return passengers;
}

std::vector<int> Vehicle::GetCurrentOccupants() {
    std::vector<int> occupants;
    const int driver = GetCurrentDriver();
    if (driver > 0) occupants.push_back(driver);
    for (int passenger : GetCurrentPassengers()) occupants.push_back(passenger);
    return occupants;
}

CRGBA Vehicle::GetBlipColor() {
    if (CommandByID(0x056D, driverOwner)) {
        Ped* owner = Peds::GetPed(driverOwner);
        if (owner != nullptr && owner->blipVisible) return owner->blipColor;
    }
    for (int occupant : GetCurrentOccupants()) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped != nullptr && ped->blipVisible) return ped->blipColor;
    }
    return blipColor;
}

void Vehicle::QueueDestroy(bool withOccupants) {
    g_vehiclesToDestroy.push_back(ref);
    if (!withOccupants) return;
    for (int occupant : GetCurrentOccupants()) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped != nullptr) ped->QueueDestroy();
    }
}

void Vehicle::Update() {}
