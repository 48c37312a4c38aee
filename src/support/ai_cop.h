// The behaviour of an officer who arrives in a backup car: the crew picks the nearest suspect,
// drives to it with the siren on, gets out when close, follows it at gunpoint or attacks it as the
// suspect's dispositions say, and drives off as ordinary traffic once no suspect is left. A car
// left too far behind the player is removed with its crew.
#pragma once

#include <cstdint>

#include "host/common_types.h"
#include "support/ai_ped.h"

class Ped;
class Vehicle;

class AICop : public AIPed {
public:
    int32_t findTargetTimer = 0;
    int32_t carCheckTimer = 0;
    int32_t targetRef = -1;
    // The target the on-foot action was last given for.
    int32_t lastTargetRef = -1;
    // Once set, only the distance check still runs.
    bool leavingScene = false;

    ~AICop() override;
    void Start() override;
    void Update() override;

    void FindTarget();
    void DoAction();

    // The handle of the suspect nearest to the point that is neither stopped nor injured, else of
    // the nearest suspect of all; -1 with no suspects. Of equally near ones the earlier listed wins.
    static int FindNearestSuspect(CVector from);
    // The vehicle the ped belongs to, when it still exists: the one it owns as driver, else the one
    // it last sat in if it is among that vehicle's owners. Null otherwise.
    static Vehicle* OwnVehicleOf(Ped* ped);
    // Queues the car and its owners for removal once it is more than 300 m from the player; the
    // distance is measured once a pass for the whole crew. True when it was queued.
    static bool RemoveIfTooFar(Vehicle* car);

private:
    int m_leaveVehicleListener = 0;  // 0 while not subscribed

    void OnPedLeftVehicle(int handle);
    static void ValidateCrew(Vehicle* car);
    static bool IsCrewInside(Vehicle* car);
    void CheckDriveTargetStillInCar(Vehicle* car);
    // False when the update must stop here.
    bool PursueTarget(Vehicle* car);
    void DriveToTarget(Vehicle* car);
    void GetOutNearTarget(Vehicle* car);
    void LeaveSceneIfNoSuspects(Vehicle* car);
};
