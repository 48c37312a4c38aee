// One police base: its point on the map (a radar icon, and a picture drawn in the world up close),
// the delivery point where suspects brought in the player's vehicle are handed over to justice,
// and the partner point.
#pragma once

#include "host/common_types.h"

class Checkpoint;

class PoliceBase {
public:
    CVector position;
    CVector leaveCriminalPosition;
    Checkpoint* leaveCriminalCheckpoint = nullptr;
    CVector getPartnerPosition;
    Checkpoint* getPartnerCheckpoint = nullptr;

    PoliceBase();
    ~PoliceBase();
    // The checkpoints' actions point at this base.
    PoliceBase(const PoliceBase&) = delete;
    PoliceBase& operator=(const PoliceBase&) = delete;

    // Setting a point moves its checkpoint along.
    void SetPosition(CVector point);
    void SetLeaveCriminalPosition(CVector point);
    void SetGetPartnerPosition(CVector point);

    void Init();
    void Update();
    void OnPostDrawRadar();
    void OnDraw();

    void OnEnterLeaveCriminalCheckpoint();
    void OnEnterGetPartnerCheckpoint();
};
