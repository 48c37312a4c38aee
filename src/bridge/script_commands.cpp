#include "bridge/script_commands.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "bridge/opcode_caller.h"
#include "bridge/script_task.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"

int aimingPed = -1;

namespace {

// Uniform in 0 .. n-1 from the platform's rand(), redrawing the values that would favour the
// low numbers.
int UniformRand(int n) {
    const int limit = (RAND_MAX / n) * n;
    int value = rand();
    while (value >= limit) value = rand();
    return value % n;
}

double Distance(float x, float y, float z, const CVector& point) {
    const double dx = double(x) - double(point.x);
    const double dy = double(y) - double(point.y);
    const double dz = double(z) - double(point.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}


}  // namespace

bool IS_CHAR_IN_ANY_CAR(int ped) { return CommandByID(0x00DF, ped); }

void ENABLE_CAR_SIREN(int car, bool on) { CommandByID(0x0397, car, on); }

void SET_CAR_TRAFFIC_BEHAVIOUR(int car, DrivingMode mode) {
    CommandByID(0x00AE, car, static_cast<int>(mode));
}

void SET_CAR_MAX_SPEED(int car, float speed) { CommandByID(0x00AD, car, speed); }

void CAR_FOLLOW_CAR(int car, int target, float distance) {
    CommandByID(0x07F8, car, target, distance);
}

void CAR_DRIVE_TO(int car, float x, float y, float z) { CommandByID(0x00A7, car, x, y, z); }

void TASK_FOLLOW_FOOTSTEPS(int ped, int target) { CommandByID(0x0850, ped, target); }

void AIM_AT_ACTOR(int ped, int target, int time) { CommandByID(0x0635, ped, target, time); }

void KILL_ACTOR(int ped, int target) { CommandByID(0x05E2, ped, target); }

void FLEE_FROM_ACTOR(int ped, int threat, float radius, int time) {
    CommandByID(0x05DD, ped, threat, radius, time);
}

CVector GetPlayerPosition() {
    const int ped = GetPlayerPed();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(0x04C4, ped, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return CVector(x, y, z);
}

int GetVehiclePedIsUsing(int ped) {
    if (!IS_CHAR_IN_ANY_CAR(ped)) return 0;
    int vehicle = 0;
    CommandByID(0x0811, ped, &vehicle);
    return vehicle;
}

double DistanceFromPed(int ped, CVector point) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(0x04C4, ped, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return Distance(x, y, z, point);
}

double DistanceFromVehicle(int car, CVector point) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(0x0407, car, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return Distance(x, y, z, point);
}

void ClearPedAnimations(int ped) {
    if (IS_CHAR_IN_ANY_CAR(ped)) return;
    CommandByID(0x0687, ped);
    // A short one-shot animation replaces whatever the ped was playing.
    CommandByID(0x0812, ped, "hndshkfa_swt", "gangs", 500.0f, 0, 0, 0, 0, 1);
}

int FindAimingPed(const std::map<int, Ped*>& pedsByHandle) {
    for (const auto& entry : pedsByHandle) {
        if (CommandByID(0x0457, 0, entry.first)) {
            aimingPed = entry.first;
            return entry.first;
        }
    }
    return -1;
}

int CheckAimingPed(const std::map<int, Ped*>& pedsByHandle) {
    aimingPed = FindAimingPed(pedsByHandle);
    return aimingPed;
}

int CreateMarker(float x, float y, float z, int colour, int display, int scale) {
    int blip = 0;
    CommandByID(0x0167, x, y, z, colour, display, &blip);
    CommandByID(0x0168, blip, scale);
    return blip;
}

int SpawnPedRandomlyAtPosition_PedNode(CVector pos, PedType type, int model, float radius) {
    int n = static_cast<int>(radius) + 1;
    if (n < 1) n = 1;   // a negative radius would otherwise divide by zero below
    const int rx = UniformRand(n);
    const int ry = UniformRand(n);
    const float probeX = pos.x + radius * 0.5f + rx;
    const float probeY = pos.y + radius * 0.5f + ry;

    float nodeX = 0.0f, nodeY = 0.0f, nodeZ = 0.0f;
    CommandByID(0x02C0, probeX, probeY, pos.z, &nodeX, &nodeY, &nodeZ);
    int ped = 0;
    CommandByID(0x009A, static_cast<int>(type), model, nodeX, nodeY, nodeZ, &ped);
    return ped;
}

void TryCreateExplosion(CVector pos) {
    auto* task = new ScriptTask("explosion");
    task->condition = [pos]() {
        if (!Callouts::IsInCallout()) return 2;
        const CVector player = GetPlayerPosition();
        return Distance(player.x, player.y, player.z, pos) <= 50.0 ? 1 : 0;
    };
    task->onSuccess = [pos]() { CommandByID(0x020C, pos.x, pos.y, pos.z, 0); };
    task->Start();
}

void LOGE(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);

    logger->Error("%s", text);
    if (menuTrell) menuTrell->Notify(text, 2, 5000);
}

int GetPlayerPed() {
    int ped = 0;
    CommandByID(0x01F5, 0, &ped);
    return ped;
}
