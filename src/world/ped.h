// The mod's record of one pedestrian the game reported. Identity, dispositions, tasks and the tap
// button come with the ped record work; this is the core the registry and the markers need.
#pragma once

#include "host/common_types.h"

class Ped {
public:
    int ref;
    void* gamePed;
    CRGBA blipColor = CRGBA(255, 255, 255, 255);
    bool blipVisible = false;

    Ped(int handle, void* gamePedObject);

    void ShowBlip(CRGBA color);
    void HideBlip();
    CVector GetPosition();
    bool IsInAnyCar();
    // Deletes the game ped at the end of the frame.
    void QueueDestroy();

    void Update();
};
