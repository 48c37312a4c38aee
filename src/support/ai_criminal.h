// The behaviour of a suspect the police want: it watches the player and the backup officers and,
// as its dispositions say, runs from the nearest one or attacks it; a fleeing driver may give up
// when his car halts near the player, and a suspect on foot gives up after enough time with an
// officer close by.
#pragma once

#include <cstdint>

#include "host/common_types.h"
#include "support/ai_ped.h"

class Ped;

class AICriminal : public AIPed {
public:
    int32_t targetRef = -1;
    int32_t lastTargetRef = -1;
    int32_t findTargetTimer = 0;
    // Whether the car stood still when last measured; a stop counts only when this changes.
    bool carStopped = true;
    int32_t surrenderDelay = 5000;
    // Time with an officer within reach, over all encounters.
    int32_t nearCopTime = 0;
    int32_t chaseTime = 0;

    ~AICriminal() override;
    void Start() override;
    void Update() override;

    void FindTarget();
    void DoAction();
    // The nearest usable officer within the distance, or -1.
    int GetClosestCop(float maxDistance);

private:
    int m_leaveVehicleListener = 0;  // 0 while not subscribed

    void OnPedLeftVehicle(int handle);
    void ForgetTargetOutOfReach(CVector suspectPosition);
    void CheckCarStop(Ped* suspect, CVector suspectPosition);
    void CheckSurrender(Ped* suspect);
    int ClosestPoliceWithin(Ped* suspect, double maxDistance, bool reportInvalidVehicles);
};
