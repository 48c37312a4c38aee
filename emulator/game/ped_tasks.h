// Ped tasks and animations with the time they take: walking about 1.4 m/s and running 4 m/s,
// getting into a car 2 s after reaching its door, getting out in 1.5 s. One task at a time; a new
// one replaces the old, and moving stops the animation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "emulator/game/game.h"
#include "emulator/game/ped_activity.h"

namespace emu::game {

class World;
struct PedRecord;

constexpr float kWalkSpeed = 1.4f;
constexpr float kRunSpeed = 4.0f;
constexpr float kSprintSpeed = 6.0f;
constexpr int kEnterVehicleMs = 2000;
constexpr int kLeaveVehicleMs = 1500;
// Attacks: a ped with a gun shoots from its range, one without fights hand to hand.
constexpr float kShootingRange = 15.0f;
constexpr float kFightingRange = 1.2f;
constexpr int kShotIntervalMs = 600;
constexpr int kShotDamage = 8;
constexpr int kBlowIntervalMs = 1000;
constexpr int kBlowDamage = 5;
// A follower keeps this far behind its leader, and runs once it falls further behind than the
// catching-up distance.
constexpr float kFollowDistance = 1.5f;
constexpr float kCatchUpDistance = 5.0f;
// An animation played with neither a time nor a loop runs this long.
constexpr int kAnimationLengthMs = 1500;

// The move modes of the go-to command.
constexpr int kMoveModeRun = 6;
constexpr int kMoveModeSprint = 7;

class PedTasks {
public:
    static float SpeedOfMoveMode(int moveMode);

    static void GoTo(PedRecord& ped, Vec3 target, float speed, int timeLimitMs);
    // seat: 0 driver, 1.. passengers
    static void EnterVehicle(PedRecord& ped, int vehicle, int seat, int timeLimitMs);
    static void LeaveVehicle(PedRecord& ped);
    static void Wander(PedRecord& ped, const RouteState& route);
    // Runs from the threat until this far from it, and again whenever it comes closer.
    static void Flee(PedRecord& ped, int threat, float radius, int timeLimitMs);
    static void Kill(PedRecord& ped, int victim);
    // Walks after the leader and stays close behind it until given something else.
    static void FollowFootsteps(PedRecord& ped, int leader);
    // Stands facing the target for the time; -1 holds the aim until given something else.
    static void Aim(PedRecord& ped, int target, int timeMs);
    static void Clear(PedRecord& ped);

    static void PlayAnimation(PedRecord& ped, const char* name, std::size_t nameLength, const char* block,
                              std::size_t blockLength, bool loop, bool lockFinal, int timeLimitMs);
    static bool IsPlaying(const PedRecord& ped, const char* name, std::size_t nameLength);
    static const char* TaskName(PedTaskKind kind);

    // One frame of the ped's task and animation.
    static void Advance(World& world, int handle, PedRecord& ped, uint32_t dtMs, std::mt19937& random);

private:
    static void AdvanceAnimation(PedAnimation& animation, uint32_t dtMs);
    static void AdvanceGoTo(World& world, PedRecord& ped, uint32_t dtMs);
    static void AdvanceEnter(World& world, int handle, PedRecord& ped, uint32_t dtMs);
    static void AdvanceLeave(World& world, int handle, PedRecord& ped, uint32_t dtMs);
    static void AdvanceWander(World& world, PedRecord& ped, uint32_t dtMs, std::mt19937& random);
    static void AdvanceFlee(World& world, PedRecord& ped, uint32_t dtMs);
    static void AdvanceKill(World& world, PedRecord& ped, uint32_t dtMs);
    static void AdvanceFollowFootsteps(World& world, PedRecord& ped, uint32_t dtMs);
    static void AdvanceAim(World& world, PedRecord& ped, uint32_t dtMs);
    static bool CarriesGun(const PedRecord& ped);
    static void TakeSeat(World& world, int handle, PedRecord& ped);
    // Steps towards the point; true once there.
    static bool StepTowards(World& world, PedRecord& ped, Vec3 target, float distance);
};

}  // namespace emu::game
