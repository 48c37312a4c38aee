// The cash machines of the city: an ATM object placed at each when the mod starts, and the one a
// robbery call sends the player to.
#pragma once

#include <optional>
#include <vector>

#include "host/common_types.h"

struct ATMLocation {
    CVector position;
    float heading = 0.0f;  // degrees
};

extern std::vector<ATMLocation> g_atmPositions;

class ATMSystem {
public:
    static constexpr int ATM_OBJECT_MODEL = 2942;

    // Fills the list and places the objects once their model has loaded.
    static void Initialize();
    static void CreateObjects();
    // One of the three machines nearest the position, each about as likely; none without ATMs.
    static std::optional<CVector> GetATMLocation(CVector position);
};
