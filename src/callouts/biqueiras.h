// The drug spots of the city, where a drug-dealer call sends the player.
#pragma once

#include <vector>

#include "host/common_types.h"

struct Biqueira {
    CVector position;
};

extern std::vector<Biqueira> g_biqueiras;

class Biqueiras {
public:
    static void Initialize();
    // One of the three spots nearest the position, each as likely; all zero without spots.
    static Biqueira GetRandomCloseBiqueira(CVector position);
};
