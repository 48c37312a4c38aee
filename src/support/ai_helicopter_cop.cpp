#include "support/ai_helicopter_cop.h"

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "support/ai_controller.h"
#include "support/ai_cop.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const int FIND_TARGET_INTERVAL_MS = 3000;  // exceeded, not reached
const float FOLLOW_RADIUS = 16.0f;
const CVector LEAVE_POINT(0.0f, 0.0f, 200.0f);
const float LEAVE_ALTITUDE = 200.0f;
const double GONE_DISTANCE = 150.0;
const int MESSAGE_MS = 3000;
const int TASK_RUNNING = 0;
const int TASK_DONE = 1;
const int TASK_FAILED = 2;

CVector VehiclePositionOf(int vehicle) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // A zero offset from the car is the car's own origin, so the world coordinates returned are
    // its position.
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, vehicle, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return CVector(x, y, z);
}

}  // namespace

void AIHelicopterCop::Start() {
    FindTarget();
    DoAction();
}

void AIHelicopterCop::Update() {
    if (leaving || !CommandByID(Command::DOES_CHAR_EXIST, pedRef)) return;
    findTargetTimer += static_cast<int32_t>(g_deltaTime);
    if (findTargetTimer <= FIND_TARGET_INTERVAL_MS || !AIController::TakeSearchTurn()) return;
    findTargetTimer = 0;
    FindTarget();
    DoAction();
}

void AIHelicopterCop::FindTarget() {
    logger->Info("AICop: FindTarget");
    findTargetTimer = 0;
    targetRef = -1;
    if (Peds::GetPed(pedRef) == nullptr) return;
    targetRef = AICop::FindNearestSuspect(PedPosition(pedRef));
}

void AIHelicopterCop::DoAction() {
    logger->Info("AIHelicopterCop: DoAction");
    Ped* crew = Peds::GetPed(pedRef);
    if (crew == nullptr || crew->waitingToEnterVehicle || crew->waitingToLeaveVehicle) return;
    Vehicle* helicopter = AICop::OwnVehicleOf(crew);
    // Without a helicopter nothing is marked as leaving, so the next search tries again.
    if (helicopter == nullptr) return;

    if (targetRef >= 1) {
        // Issued at every search, so the helicopter keeps to the nearest suspect.
        CommandByID(Command::HELI_FOLLOW_ENTITY, helicopter->ref, targetRef, -1, FOLLOW_RADIUS);
    } else if (!leaving) {
        // Set before the task starts, so the departure is begun only once; suspects who appear
        // later do not bring the helicopter back through Update.
        leaving = true;
        StartLeaving(helicopter->ref);
    }
}

void AIHelicopterCop::StartLeaving(int helicopterRef) {
    auto* task = new ScriptTask("task_heli_leave");
    task->onStart = [helicopterRef]() {
        BottomMessage::SetMessage(TranslateText("helicopter_leaving", "O aguia esta saindo"), MESSAGE_MS);
        // Flies off and hovers far away; sent to land there it would come down by the map's centre and
        // stay in the world.
        CommandByID(Command::HELI_GOTO_COORDS, helicopterRef, LEAVE_POINT.x, LEAVE_POINT.y, LEAVE_POINT.z,
                    LEAVE_ALTITUDE, LEAVE_ALTITUDE);
    };
    task->condition = [helicopterRef]() {
        if (!Vehicles::IsValid(Vehicles::GetVehicle(helicopterRef))) return TASK_FAILED;
        return DistanceFromPed(GetPlayerPed(), VehiclePositionOf(helicopterRef)) > GONE_DISTANCE ? TASK_DONE
                                                                                                 : TASK_RUNNING;
    };
    task->onSuccess = [helicopterRef]() {
        BottomMessage::SetMessage(TranslateText("helicopter_gone", "O aguia sumiu"), MESSAGE_MS);
        Vehicle* helicopter = Vehicles::GetVehicle(helicopterRef);
        if (Vehicles::IsValid(helicopter)) helicopter->QueueDestroy(true);
    };
    task->Start();
}
