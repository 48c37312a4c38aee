#include "bridge/script_commands.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_task.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"

int aimingPed = -1;

namespace {}  // namespace

bool IS_CHAR_IN_ANY_CAR(int ped) { return CommandByID(Command::IS_CHAR_IN_ANY_CAR, ped); }

void ENABLE_CAR_SIREN(int car, bool on) { CommandByID(Command::SWITCH_CAR_SIREN, car, on); }

void SET_CAR_TRAFFIC_BEHAVIOUR(int car, DrivingMode mode) {
    CommandByID(Command::SET_CAR_DRIVING_STYLE, car, static_cast<int>(mode));
}

void SET_CAR_MAX_SPEED(int car, float speed) { CommandByID(Command::SET_CAR_CRUISE_SPEED, car, speed); }

void CAR_FOLLOW_CAR(int car, int target, float distance) {
    CommandByID(Command::SET_CAR_FOLLOW_CAR, car, target, distance);
}

void CAR_DRIVE_TO(int car, float x, float y, float z) { CommandByID(Command::CAR_GOTO_COORDINATES, car, x, y, z); }

void TASK_FOLLOW_FOOTSTEPS(int ped, int target) { CommandByID(Command::TASK_FOLLOW_FOOTSTEPS, ped, target); }

void AIM_AT_ACTOR(int ped, int target, int time) { CommandByID(Command::TASK_AIM_GUN_AT_CHAR, ped, target, time); }

void KILL_ACTOR(int ped, int target) { CommandByID(Command::TASK_KILL_CHAR_ON_FOOT, ped, target); }

void FLEE_FROM_ACTOR(int ped, int threat, float radius, int time) {
    CommandByID(Command::TASK_SMART_FLEE_CHAR, ped, threat, radius, time);
}

CVector PedOffset(int ped, float dx, float dy, float dz) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CHAR_IN_WORLD_COORDS, ped, dx, dy, dz, &x, &y, &z);
    return CVector(x, y, z);
}

// A zero offset in the ped's own frame is the ped's position, whatever way it faces.
CVector PedPosition(int ped) { return PedOffset(ped, 0.0f, 0.0f, 0.0f); }

bool GamePedExists(int ped) { return CommandByID(Command::DOES_CHAR_EXIST, ped); }

bool GameVehicleExists(int vehicle) { return CommandByID(Command::DOES_VEHICLE_EXIST, vehicle); }

CVector GetPlayerPosition() { return PedPosition(GetPlayerPed()); }

int GetVehiclePedIsUsing(int ped) {
    // A ped on foot gives 0 here, without the second command being issued.
    if (!IS_CHAR_IN_ANY_CAR(ped)) return 0;
    int vehicle = 0;
    CommandByID(Command::GET_CAR_CHAR_IS_USING, ped, &vehicle);
    return vehicle;
}

double DistanceFromPed(int ped, CVector point) { return Distance(PedPosition(ped), point); }

double DistanceFromVehicle(int car, CVector point) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // The zero offset works as in PedPosition, with the car form of the command.
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, car, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return Distance(CVector(x, y, z), point);
}

void ClearPedAnimations(int ped) {
    // A ped in a car keeps its tasks, since clearing them and playing the animation are both
    // skipped.
    if (IS_CHAR_IN_ANY_CAR(ped)) return;
    CommandByID(Command::CLEAR_CHAR_TASKS, ped);
    // A short one-shot animation replaces whatever the ped was playing.
    CommandByID(Command::TASK_PLAY_ANIM_NON_INTERRUPTABLE, ped, "hndshkfa_swt", "gangs", 500.0f, 0, 0, 0, 0, 1);
}

void PlayAnimationWhenLoaded(int ped, const char* animation, const char* block, float blend, int loop, int lockX,
                             int lockY, int lockFinalFrame, int time) {
    if (CommandByID(Command::HAS_ANIMATION_LOADED, block)) {
        CommandByID(Command::TASK_PLAY_ANIM_NON_INTERRUPTABLE, ped, animation, block, blend, loop, lockX, lockY,
                    lockFinalFrame, time);
        return;
    }
    CommandByID(Command::REQUEST_ANIMATION, block);
    // The names are the callers' literals or a record's strings that may go: keep copies.
    const std::string animationName = animation;
    const std::string blockName = block;
    CleoFunctions::AddWaitForFunction(
        "animation_block", [blockName]() { return CommandByID(Command::HAS_ANIMATION_LOADED, blockName.c_str()); },
        [=]() {
            if (!GamePedExists(ped)) return;
            CommandByID(Command::TASK_PLAY_ANIM_NON_INTERRUPTABLE, ped, animationName.c_str(), blockName.c_str(), blend,
                        loop, lockX, lockY, lockFinalFrame, time);
        });
}

int FindAimingPed(const std::map<int, Ped*>& pedsByHandle) {
    for (const auto& entry : pedsByHandle) {
        if (CommandByID(Command::IS_PLAYER_TARGETTING_CHAR, 0, entry.first)) {
            aimingPed = entry.first;
            return entry.first;
        }
    }
    // A miss returns -1 but leaves aimingPed at its earlier value; it is CheckAimingPed that
    // writes the -1 there.
    return -1;
}

int CheckAimingPed(const std::map<int, Ped*>& pedsByHandle) {
    aimingPed = FindAimingPed(pedsByHandle);
    return aimingPed;
}

int CreateMarker(float x, float y, float z, int colour, int display, int scale) {
    int blip = 0;
    CommandByID(Command::ADD_BLIP_FOR_COORD_OLD, x, y, z, colour, display, &blip);
    // The scale is set through the blip's handle, so the blip has to be created first.
    CommandByID(Command::CHANGE_BLIP_SCALE, blip, scale);
    return blip;
}

int SpawnPedRandomlyAtPosition_PedNode(CVector pos, PedType type, int model, float radius) {
    // The draws below are whole numbers from 0 up to the truncated radius: a radius of 10 gives n
    // = 11 and draws of 0..10.
    int n = static_cast<int>(radius) + 1;
    if (n < 1) n = 1;  // a negative radius would otherwise divide by zero below
    const int rx = RandomBelow(n);
    const int ry = RandomBelow(n);
    // Half the radius is added to the draw, so with a radius of 10 the probe lies 5 to 15 units
    // from pos along x, and likewise along y.
    const float probeX = pos.x + radius * 0.5f + rx;
    const float probeY = pos.y + radius * 0.5f + ry;

    float nodeX = 0.0f, nodeY = 0.0f, nodeZ = 0.0f;
    // The ped is created at the node found here, not at the probe point, so its real distance from
    // pos depends on where the nodes lie.
    CommandByID(Command::GET_CLOSEST_CHAR_NODE, probeX, probeY, pos.z, &nodeX, &nodeY, &nodeZ);
    int ped = 0;
    CommandByID(Command::CREATE_CHAR, static_cast<int>(type), model, nodeX, nodeY, nodeZ, &ped);
    return ped;
}

void TryCreateExplosion(CVector pos) {
    auto* task = new ScriptTask("explosion");
    // The callout ending gives 2, which finishes the task as failed; with no onFailure set, it
    // then goes without an explosion. Otherwise 0 keeps it waiting until the player is within 50
    // units.
    task->condition = [pos]() {
        if (!Callouts::IsInCallout()) return 2;
        const CVector player = GetPlayerPosition();
        return Distance(player, pos) <= 50.0 ? 1 : 0;
    };
    task->onSuccess = [pos]() { CommandByID(Command::ADD_EXPLOSION, pos.x, pos.y, pos.z, 0); };
    task->Start();
}

void LOGE(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // A message longer than 1023 characters is cut to fit, with its terminator.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);

    // The finished text is passed as an argument, so a percent sign in it is not read as a format
    // again.
    logger->Error("%s", text);
    // Without a menuTrell the notice is skipped, but the log line above is already written.
    if (menuTrell) menuTrell->Notify(text, 2, 5000);
}

int GetPlayerPed() {
    int ped = 0;
    CommandByID(Command::GET_PLAYER_CHAR, 0, &ped);
    return ped;
}
