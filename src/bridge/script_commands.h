// Named wrappers of the game's script commands that many parts of the mod issue.
#pragma once

#include <cstdint>
#include <map>

#include "host/common_types.h"

class Ped;

// The game's driving styles for script-controlled vehicles.
enum DrivingMode : int {
    DRIVINGMODE_STOP_FOR_CARS = 0,
    DRIVINGMODE_SLOW_DOWN_FOR_CARS = 1,
    DRIVINGMODE_AVOID_CARS = 2,
    DRIVINGMODE_PLOUGH_THROUGH = 3,
    DRIVINGMODE_STOP_FOR_CARS_IGNORE_LIGHTS = 4,
    DRIVINGMODE_AVOID_CARS_OBEY_LIGHTS = 5,
    DRIVINGMODE_AVOID_CARS_STOP_FOR_PEDS_OBEY_LIGHTS = 6,
};

// The game's ped types (relationship groups) used when the mod creates peds.
enum PedType : int {
    PEDTYPE_PLAYER1 = 0,
    PEDTYPE_PLAYER2 = 1,
    PEDTYPE_CIVMALE = 4,
    PEDTYPE_CIVFEMALE = 5,
    PEDTYPE_COP = 6,
    PEDTYPE_GANG1 = 7,
    PEDTYPE_GANG2 = 8,
    PEDTYPE_DEALER = 17,
    PEDTYPE_MEDIC = 18,
    PEDTYPE_CRIMINAL = 20,
    PEDTYPE_SPECIAL = 23,
};

bool IS_CHAR_IN_ANY_CAR(int ped);
void ENABLE_CAR_SIREN(int car, bool on);
void SET_CAR_TRAFFIC_BEHAVIOUR(int car, DrivingMode mode);
void SET_CAR_MAX_SPEED(int car, float speed);
void CAR_FOLLOW_CAR(int car, int target, float distance);
void CAR_DRIVE_TO(int car, float x, float y, float z);
void TASK_FOLLOW_FOOTSTEPS(int ped, int target);
void AIM_AT_ACTOR(int ped, int target, int time);
void KILL_ACTOR(int ped, int target);
void FLEE_FROM_ACTOR(int ped, int threat, float radius, int time);

// The world point dx, dy, dz from the ped in its own frame (x to its right, y ahead, z up).
CVector PedOffset(int ped, float dx, float dy, float dz);
CVector PedPosition(int ped);
bool GamePedExists(int ped);
bool GameVehicleExists(int vehicle);

CVector GetPlayerPosition();
// The player's ped (player 0).
int GetPlayerPed();
int GetVehiclePedIsUsing(int ped);
double DistanceFromPed(int ped, CVector point);
double DistanceFromVehicle(int car, CVector point);
void ClearPedAnimations(int ped);
// Plays the animation (0x0812 with these arguments) once its block is in memory: at once when it
// is, otherwise the block is requested and the animation starts in the first frame it has loaded,
// if the ped still exists. The game plays nothing from a block it has not loaded.
void PlayAnimationWhenLoaded(int ped, const char* animation, const char* block, float blend, int loop, int lockX,
                             int lockY, int lockFinalFrame, int time);

// The ped the player is aiming at, refreshed by CheckAimingPed; -1 when none.
extern int aimingPed;
// Of the peds given by handle (the ped registry's: the only peds the mod can act on), the lowest
// handle the player targets, also stored in aimingPed; -1 when none. The handles are probed in
// increasing order and the search stops at the first that holds.
int FindAimingPed(const std::map<int, Ped*>& pedsByHandle);
// aimingPed refreshed from the peds given by handle.
int CheckAimingPed(const std::map<int, Ped*>& pedsByHandle);

int CreateMarker(float x, float y, float z, int colour, int display, int scale);
int SpawnPedRandomlyAtPosition_PedNode(CVector pos, PedType type, int model, float radius);
void TryCreateExplosion(CVector pos);

// Logs an error and shows it on screen as an error notice.
void LOGE(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
