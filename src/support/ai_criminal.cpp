#include "support/ai_criminal.h"

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "support/ai_controller.h"
#include "support/backup_units.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const double TARGET_DISTANCE = 30.0;
const float FLEE_FROM_PLAYER_RADIUS = 30.0f;
const float FLEE_FROM_TARGET_RADIUS = 200.0f;
const int FLEE_WITHOUT_END = -1;
const int FIND_TARGET_INTERVAL_MS = 3000;
const float STOPPED_SPEED = 2.0f;
const double BAIL_OUT_PLAYER_DISTANCE = 40.0;
const int BAIL_OUT_CHANCE_LAST_ROLL = 19;  // rolls 0..19 of 0..99: one in five
const double SURRENDER_COP_DISTANCE = 9.0;
const int INVALID_VEHICLE_MESSAGE_MS = 5000;

// An officer who can act: not dead and not lying injured.
bool IsUsablePolice(Ped* ped) {
    if (ped == nullptr) return false;
    if (CommandByID(Command::IS_CHAR_DEAD, ped->ref)) return false;
    return !ped->isInjured;
}

int32_t FrameTime() { return static_cast<int32_t>(g_deltaTime); }

}  // namespace

AICriminal::~AICriminal() {
    if (m_leaveVehicleListener != 0) g_onPedLeaveVehicle.Remove(m_leaveVehicleListener);
}

void AICriminal::Start() {
    logger->Info("AICriminal: Start");
    logger->Info("adding event");
    if (m_leaveVehicleListener == 0) {
        m_leaveVehicleListener = g_onPedLeaveVehicle.Add([this](int handle) { OnPedLeftVehicle(handle); });
    }
    logger->Info("event added");
}

void AICriminal::OnPedLeftVehicle(int handle) {
    logger->Info("Ped left vehicle");
    if (handle == pedRef) DoAction();
}

void AICriminal::Update() {
    if (!CommandByID(Command::DOES_CHAR_EXIST, pedRef)) return;

    chaseTime += FrameTime();
    findTargetTimer += FrameTime();
    if (findTargetTimer >= FIND_TARGET_INTERVAL_MS && AIController::TakeSearchTurn()) {
        findTargetTimer = 0;
        FindTarget();
    }

    const CVector suspectPosition = PedPosition(pedRef);
    ForgetTargetOutOfReach(suspectPosition);
    if (targetRef != lastTargetRef) {
        lastTargetRef = targetRef;
        DoAction();
    }

    Ped* suspect = Peds::GetPed(pedRef);
    if (suspect == nullptr) return;
    const bool inCar = suspect->IsInAnyCar();
    if (inCar && suspect->IsDriver()) CheckCarStop(suspect, suspectPosition);

    // Only a suspect on foot who neither gives up at once nor fights can be worn down.
    if (inCar || suspect->canInteract || suspect->willSurrender || suspect->willKillCops) return;
    CheckSurrender(suspect);
}

// An existing target is dropped only when strictly farther than the reach.
void AICriminal::ForgetTargetOutOfReach(CVector suspectPosition) {
    if (!CommandByID(Command::DOES_CHAR_EXIST, targetRef)) {
        targetRef = -1;
        return;
    }
    if (targetRef != -1 && DistanceFromPed(targetRef, suspectPosition) > TARGET_DISTANCE) targetRef = -1;
}

// Each halt of the car is one chance to give up; a car that stays halted gives no more.
void AICriminal::CheckCarStop(Ped* suspect, CVector suspectPosition) {
    const int car = suspect->GetCurrentCar();
    float speed = 0.0f;
    CommandByID(Command::GET_CAR_SPEED, car, &speed);
    const double playerDistance = DistanceFromPed(GetPlayerPed(), suspectPosition);
    const bool stopped = speed < STOPPED_SPEED;
    if (stopped == carStopped) return;
    carStopped = stopped;
    if (!stopped || playerDistance >= BAIL_OUT_PLAYER_DISTANCE || chaseTime < CHASE_MIN_TIME_TO_SURRENDER) return;
    if (RandomPercent() > BAIL_OUT_CHANCE_LAST_ROLL) return;
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    if (vehicle != nullptr) vehicle->MakeOccupantsLeave();
}

void AICriminal::CheckSurrender(Ped* suspect) {
    if (GetClosestCop(static_cast<float>(SURRENDER_COP_DISTANCE)) < 1) return;
    nearCopTime += FrameTime();
    if (nearCopTime < surrenderDelay) return;
    // A suspect standing with raised hands is one the player may now deal with, as after a stop.
    suspect->canInteract = true;
    suspect->surrendered = true;
    suspect->SetCanDoHandsup();
}

void AICriminal::FindTarget() {
    logger->Info("AICriminal: FindTarget");
    findTargetTimer = 0;
    targetRef = -1;
    Ped* suspect = Peds::GetPed(pedRef);
    if (suspect == nullptr) return;
    targetRef = ClosestPoliceWithin(suspect, TARGET_DISTANCE, false);
}

int AICriminal::GetClosestCop(float maxDistance) {
    Ped* suspect = Peds::GetPed(pedRef);
    if (suspect == nullptr) return -1;
    return ClosestPoliceWithin(suspect, maxDistance, true);
}

// The player first, then the crews of the backup cars; a later officer wins only when strictly
// nearer. A backup car whose record is gone is skipped: its owners cannot be read any more.
int AICriminal::ClosestPoliceWithin(Ped* suspect, double maxDistance, bool reportInvalidVehicles) {
    const CVector suspectPosition = suspect->GetPosition();
    int closest = -1;
    double closestDistance = 0.0;
    // Only an officer who would win is asked whether he can act: most are out of reach or farther.
    auto consider = [&](Ped* police) {
        if (police == nullptr) return;
        const double distance = DistanceFromPed(police->ref, suspectPosition);
        if (distance > maxDistance) return;
        if (closest != -1 && distance >= closestDistance) return;
        if (!IsUsablePolice(police)) return;
        closest = police->ref;
        closestDistance = distance;
    };

    consider(Peds::GetPed(GetPlayerPed()));
    for (Vehicle* vehicle : BackupUnits::backupVehicles) {
        if (!Vehicles::IsValid(vehicle)) {
            if (reportInvalidVehicles)
                BottomMessage::AddMessage(TranslateText("invalid_backup_vehicle", "~r~Invalid vehicle 1"),
                                          INVALID_VEHICLE_MESSAGE_MS);
            continue;
        }
        vehicle->ForEachOwner([&consider](int owner) { consider(Peds::GetPed(owner)); });
    }
    return closest;
}

void AICriminal::DoAction() {
    logger->Info("AICriminal: DoAction");
    Ped* suspect = Peds::GetPed(pedRef);
    if (suspect == nullptr || suspect->IsDeadOrInconcious() || suspect->canInteract) return;

    const bool onFoot = !suspect->IsInAnyCar();
    if (targetRef == -1 && onFoot) {
        FLEE_FROM_ACTOR(pedRef, GetPlayerPed(), FLEE_FROM_PLAYER_RADIUS, FLEE_WITHOUT_END);
    } else if (targetRef != -1 && onFoot && !suspect->willSurrender) {
        if (suspect->willKillCops) {
            KILL_ACTOR(pedRef, targetRef);
        } else {
            FLEE_FROM_ACTOR(pedRef, targetRef, FLEE_FROM_TARGET_RADIUS, FLEE_WITHOUT_END);
        }
    }
    logger->Info("AICriminal: DoAction DONE");
}
