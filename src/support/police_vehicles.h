// Police unit definitions, one folder of data files per unit, read once at start-up.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "host/common_types.h"

struct PoliceVehicleData {
    std::string folder;
    std::string name = "Unidade sem nome";
    std::string nameEnglish;  // for a player who reads English; empty: the name
    int32_t vehicleModelId = -1;
    int32_t pedSkinId = -1;
    int32_t occupants = 1;
    float chance = 1.0f;
    bool trunkDisabled = false;
    CVector trunkOffset = CVector(0.0f, -4.0f, 0.0f);
    CVector seatPosition = CVector(0.5f, -1.8f, 0.9f);
};

// Vehicle records keep pointers to definitions, so the lists are deques: appending never moves
// the definitions already listed.
using PoliceVehicleList = std::deque<PoliceVehicleData>;

class PoliceVehicles {
public:
    static PoliceVehicleList vehicles;
    static PoliceVehicleList helicopters;

    // Loads the car and helicopter lists from the mod folder.
    static void Initialize();
    // Empties the list, then appends one definition per unit sub-folder of the folder, in
    // listing order.
    static void LoadVehiclesFromFolder(const std::string& folder, PoliceVehicleList& list);
};
