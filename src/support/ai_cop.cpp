#include "support/ai_cop.h"

#include <cmath>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "settings/mod_data.h"
#include "support/ai_controller.h"
#include "support/criminals.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const double REMOVAL_DISTANCE = 300.0;
const int FIND_TARGET_INTERVAL_MS = 3000;
const int CAR_CHECK_INTERVAL_MS = 3000;  // exceeded, not reached
// The gap between this distance and the next keeps the crew from hopping in and out: at 32 they
// board and drive, at 18 they may get out, and at 25 neither order is given.
const double BACK_IN_CAR_DISTANCE = 30.0;
const double GET_OUT_DISTANCE = 20.0;
const float STOPPED_SPEED = 2.0f;
const float FOLLOW_CAR_DISTANCE = 7.0f;
const int AIM_TIME_MS = 8000;

int32_t FrameTime() { return static_cast<int32_t>(g_deltaTime); }

void FollowAndAim(int officer, int suspect) {
    TASK_FOLLOW_FOOTSTEPS(officer, suspect);
    AIM_AT_ACTOR(officer, suspect, AIM_TIME_MS);
}

// Once the whole crew is in, the car drops its siren and joins the traffic.
void DriveOffAsTraffic(int carRef) {
    // Looked up again by handle, because the car may have gone while the crew was still boarding.
    Vehicle* car = Vehicles::GetVehicle(carRef);
    if (!Vehicles::IsValid(car)) return;
    ENABLE_CAR_SIREN(carRef, false);
    const int driver = car->GetCurrentDriver();
    if (driver < 1) return;
    Ped* driverRecord = Peds::GetPed(driver);
    if (driverRecord != nullptr) driverRecord->StartDrivingRandomly();
}

}  // namespace

AICop::~AICop() {
    // The listener captures this object, so it must be removed first; a later exit event would
    // otherwise call into freed memory.
    if (m_leaveVehicleListener != 0) g_onPedLeaveVehicle.Remove(m_leaveVehicleListener);
}

void AICop::Start() {
    logger->Info("AICop: Start");
    if (m_leaveVehicleListener == 0) {
        m_leaveVehicleListener = g_onPedLeaveVehicle.Add([this](int handle) { OnPedLeftVehicle(handle); });
    }
}

void AICop::OnPedLeftVehicle(int handle) {
    logger->Info("Ped left vehicle");
    // DoAction gives no order while the officer sits in a car, and Update does not call it again
    // for an unchanged target, so this call is what sets him moving on foot.
    if (handle == pedRef) DoAction();
}

Vehicle* AICop::OwnVehicleOf(Ped* ped) {
    if (ped == nullptr) return nullptr;
    Vehicle* car = Vehicles::GetVehicle(ped->ownedVehicle);
    if (car == nullptr) {
        // Only the driver-owner is marked on the ped; the crew in the other seats belong to the
        // car through its owner list.
        Vehicle* last = Vehicles::GetVehicle(ped->vehicle);
        int seat = -1;
        if (last != nullptr && last->GetSeatThatPedBelongs(ped->ref, seat)) car = last;
    }
    // A record alone is not enough: the game must confirm the vehicle too, since callers pass its
    // handle straight to commands.
    if (car == nullptr || !CommandByID(Command::DOES_VEHICLE_EXIST, car->ref)) return nullptr;
    return car;
}

void AICop::Update() {
    if (!CommandByID(Command::DOES_CHAR_EXIST, pedRef)) return;
    Vehicle* car = OwnVehicleOf(Peds::GetPed(pedRef));
    if (car != nullptr && RemoveIfTooFar(car)) return;
    if (leavingScene) return;

    findTargetTimer += FrameTime();
    if (findTargetTimer >= FIND_TARGET_INTERVAL_MS && AIController::TakeSearchTurn()) {
        findTargetTimer = 0;
        FindTarget();
    }
    if (!CommandByID(Command::DOES_CHAR_EXIST, targetRef)) targetRef = -1;
    if (targetRef != lastTargetRef) {
        DoAction();
        lastTargetRef = targetRef;
    }

    if (car != nullptr) CheckDriveTargetStillInCar(car);
    if (!PursueTarget(car)) return;
    LeaveSceneIfNoSuspects(car);
}

// The car's distance is the crew's: the first officer of the car to update in a pass measures it
// (against the player's position of this frame) and the others go by his answer.
bool AICop::RemoveIfTooFar(Vehicle* car) {
    const uint32_t pass = AIController::PassNumber();
    if (car->crewDistancePass == pass) return car->crewTooFar;
    car->crewDistancePass = pass;
    const CVector player = g_playerPosition != nullptr ? *g_playerPosition : GetPlayerPosition();
    car->crewTooFar = DistanceFromVehicle(car->ref, player) > REMOVAL_DISTANCE;
    if (!car->crewTooFar) return false;
    logger->Info("AICop: Destroy vehicle (too far)");
    car->ForEachOwner([](int owner) { g_pedsToDestroy.push_back(owner); });
    g_vehiclesToDestroy.push_back(car->ref);
    return true;
}

// The officers of one car would only repeat each other's look at its owners: it is taken once a
// pass.
void AICop::ValidateCrew(Vehicle* car) {
    const uint32_t pass = AIController::PassNumber();
    if (car->crewOwnersPass == pass) return;
    car->crewOwnersPass = pass;
    car->ValidateOwners();
}

// Ordering the owners in changes nothing of it until they have walked to the car, so one look a
// pass serves the whole crew.
bool AICop::IsCrewInside(Vehicle* car) {
    const uint32_t pass = AIController::PassNumber();
    if (car->crewInsidePass != pass) {
        car->crewInsidePass = pass;
        car->crewAllInside = car->IsAllOwnersInside();
    }
    return car->crewAllInside;
}

// A suspect who left his car cannot be followed as a car: clearing the drive target makes the
// driver drive to where he is instead.
void AICop::CheckDriveTargetStillInCar(Vehicle* car) {
    if (car->driveTarget == -1 || !CommandByID(Command::DOES_CHAR_EXIST, car->driveTarget)) return;
    carCheckTimer += FrameTime();
    // Counted from zero with frames of 16 ms, the check comes on the 188th frame: 187 frames make
    // 2992, 188 make 3008. Time adds up only while the drive target exists.
    if (carCheckTimer <= CAR_CHECK_INTERVAL_MS) return;
    carCheckTimer = 0;
    if (!IS_CHAR_IN_ANY_CAR(car->driveTarget)) car->driveTarget = -1;
}

bool AICop::PursueTarget(Vehicle* car) {
    if (targetRef == -1) return car != nullptr;
    const double distance = DistanceFromPed(targetRef, PedPosition(pedRef));
    if (car != nullptr && distance > BACK_IN_CAR_DISTANCE) {
        DriveToTarget(car);
        return true;
    }
    if (distance < GET_OUT_DISTANCE) {
        if (car == nullptr) return false;
        GetOutNearTarget(car);
        return true;
    }
    return car != nullptr;
}

void AICop::DriveToTarget(Vehicle* car) {
    ValidateCrew(car);
    const bool allInside = IsCrewInside(car);
    if (!allInside) {
        car->driveTarget = -1;
        if (!car->IsAnyOwnersLeavingOrEnteringCar()) {
            logger->Info("AICop: Entering vehicle");
            car->MakeOwnersEnter();
        }
    }
    Ped* officer = Peds::GetPed(pedRef);
    if (!allInside || car->driveTarget == targetRef || officer == nullptr || !officer->IsDriver()) return;
    car->driveTarget = targetRef;
    logger->Info("Cop drive to target");
    ENABLE_CAR_SIREN(car->ref, true);
    SET_CAR_TRAFFIC_BEHAVIOUR(car->ref, DRIVINGMODE_AVOID_CARS);
    SET_CAR_MAX_SPEED(car->ref, static_cast<float>(CHASE_POLICE_MAX_SPEED));
    if (IS_CHAR_IN_ANY_CAR(targetRef)) {
        CAR_FOLLOW_CAR(car->ref, GetVehiclePedIsUsing(targetRef), FOLLOW_CAR_DISTANCE);
    } else {
        const CVector at = PedPosition(targetRef);
        CAR_DRIVE_TO(car->ref, at.x, at.y, at.z);
    }
}

// Close to a suspect on foot, or to one whose car has come to a halt: the driver sends the crew out.
void AICop::GetOutNearTarget(Vehicle* car) {
    bool suspectStopped = false;
    const bool suspectInCar = IS_CHAR_IN_ANY_CAR(targetRef);
    if (suspectInCar) {
        float speed = 0.0f;
        CommandByID(Command::GET_CAR_SPEED, GetVehiclePedIsUsing(targetRef), &speed);
        suspectStopped = speed < STOPPED_SPEED;
    }
    if (suspectInCar && !suspectStopped) return;
    ValidateCrew(car);
    Ped* officer = Peds::GetPed(pedRef);
    // The driver is an occupant, so a car with this officer at the wheel is not empty.
    if (officer == nullptr || !officer->IsDriver() || car->IsAnyOwnersLeavingOrEnteringCar()) return;
    logger->Info("AICop: Cops leaving vehicle");
    car->MakeOccupantsLeave();
}

void AICop::LeaveSceneIfNoSuspects(Vehicle* car) {
    if (!Criminals::GetCriminals().empty() || leavingScene || car == nullptr) return;
    // Set before the orders, so that later updates end after the distance check and this officer
    // registers the wait only once.
    leavingScene = true;
    logger->Info("AICop: Cops leaving scene");
    car->MakeOwnersEnter();
    car->HideBlip();
    const int carRef = car->ref;
    // Both lambdas hold the handle, not the record's pointer, since the car may vanish during the
    // wait. An invalid car also ends the wait, and DriveOffAsTraffic then does nothing.
    CleoFunctions::AddWaitForFunction(
        "cops_entercar_to_leave",
        [carRef]() {
            Vehicle* waited = Vehicles::GetVehicle(carRef);
            return !Vehicles::IsValid(waited) || waited->IsAllOwnersInside();
        },
        [carRef]() { DriveOffAsTraffic(carRef); });
}

void AICop::FindTarget() {
    logger->Info("AICop: FindTarget");
    findTargetTimer = 0;
    targetRef = -1;
    if (Peds::GetPed(pedRef) == nullptr) return;
    targetRef = FindNearestSuspect(PedPosition(pedRef));
}

void AICop::DoAction() {
    logger->Info("AICop: DoAction");
    Ped* officer = Peds::GetPed(pedRef);
    if (officer != nullptr && (officer->waitingToEnterVehicle || officer->waitingToLeaveVehicle)) return;

    Ped* suspect = targetRef != -1 ? Peds::GetPed(targetRef) : nullptr;
    if (suspect != nullptr && !IS_CHAR_IN_ANY_CAR(pedRef)) {
        // The order of the tests matters: a suspect with both willSurrender and willKillCops set
        // is held at gunpoint, not attacked.
        if (suspect->willSurrender) {
            FollowAndAim(pedRef, targetRef);
        } else if (suspect->willKillCops) {
            KILL_ACTOR(pedRef, targetRef);
        } else if (IS_CHAR_IN_ANY_CAR(targetRef)) {
            FollowAndAim(pedRef, targetRef);
        } else {
            TASK_FOLLOW_FOOTSTEPS(pedRef, targetRef);
        }
    }
    logger->Info("AICop: DoAction DONE");
}

int AICop::FindNearestSuspect(CVector from) {
    // A copy: a behaviour may change the list while the search walks it. Its room is kept, so a
    // steady frame allocates nothing.
    static std::vector<Ped*>& s_suspects = *new std::vector<Ped*>();
    s_suspects.assign(Criminals::GetCriminals().begin(), Criminals::GetCriminals().end());
    const std::vector<Ped*>& suspects = s_suspects;
    Ped* nearest = nullptr;
    Ped* nearestFree = nullptr;
    float nearestDistance = 0.0f;
    float nearestFreeDistance = 0.0f;
    for (Ped* suspect : suspects) {
        if (suspect == nullptr || !Peds::IsValid(suspect)) continue;
        const float distance = static_cast<float>(Distance(suspect->GetPosition(), from));
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = suspect;
            nearestDistance = distance;
        }
        if (suspect->canInteract || suspect->isInjured) continue;
        if (nearestFree == nullptr || distance < nearestFreeDistance) {
            nearestFree = suspect;
            nearestFreeDistance = distance;
        }
    }
    if (nearestFree != nullptr) return nearestFree->ref;
    return nearest != nullptr ? nearest->ref : -1;
}
