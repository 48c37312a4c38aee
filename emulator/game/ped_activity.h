// What a ped is doing: its one active task and the animation it plays. Plain data kept in the ped's
// record; the behaviour lives in PedTasks. Names are kept in fixed buffers so that giving a ped an
// animation from a script command allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/game/game.h"
#include "emulator/game/grid_route.h"

namespace emu::game {

enum class PedTaskKind : uint8_t { None, GoTo, EnterVehicle, LeaveVehicle, Wander, Flee, Kill, FollowFootsteps, Aim };

struct PedTask {
    PedTaskKind kind = PedTaskKind::None;
    Vec3 target{};         // GoTo
    float speed = 0.0f;    // metres per second on foot
    int timeLimitMs = -1;  // GoTo: give up after it; EnterVehicle: warp into the seat after it; Aim: its length;
                           // -1 none
    int elapsedMs = 0;
    int vehicle = 0;       // EnterVehicle
    int seat = -1;         // EnterVehicle: 0 driver, 1.. passengers
    int atDoorMs = -1;     // EnterVehicle: time spent getting in once at the door; -1 on the way
    RouteState route;      // Wander
    int otherPed = 0;      // Flee: the threat; Kill: the victim; FollowFootsteps: the leader; Aim: the target
    float radius = 0.0f;   // Flee: how far it runs from the threat
    int attackMs = 0;      // Kill: time since the last blow or shot
    bool byGroup = false;  // given by the ped's group rather than by a script, which it yields to
};

constexpr std::size_t kAnimationNameCapacity = 32;

struct PedAnimation {
    bool active = false;
    char name[kAnimationNameCapacity] = {};
    char block[kAnimationNameCapacity] = {};
    std::size_t nameLength = 0;
    std::size_t blockLength = 0;
    bool loop = false;
    bool lockFinal = false;
    int timeLimitMs = -1;  // > 0 ends after it; -1 holds it until the ped is given something else
    int elapsedMs = 0;
    bool holdsObject = false;  // played while holding an object; ends when the object goes
};

}  // namespace emu::game
