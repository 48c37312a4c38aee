// The mod's record of one vehicle the game reported. Documents, trunk, tap button and the owner
// plumbing come with the vehicle record work; this is the core the registry and the markers need.
#pragma once

#include <vector>

#include "host/common_types.h"

class Vehicle {
public:
    int ref;
    void* gameVehicle;
    CRGBA blipColor = CRGBA(255, 255, 255, 255);
    bool blipVisible = false;
    int driverOwner = -1;
    std::vector<int> passengerOwners;

    Vehicle(int handle, void* gameVehicleObject);

    void ShowBlip(CRGBA color);
    void HideBlip();
    CVector GetPosition();
    int GetCurrentDriver();
    std::vector<int> GetCurrentPassengers();
    // The driver (when there is one) followed by the passengers.
    std::vector<int> GetCurrentOccupants();
    // The owner's or an occupant's blip colour when one of them shows a blip, else the vehicle's.
    CRGBA GetBlipColor();
    // Deletes the game vehicle (and, if asked, its tracked occupants) at the end of the frame.
    void QueueDestroy(bool withOccupants);

    void Update();
};
