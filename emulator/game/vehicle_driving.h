// How cars move: a car told to wander follows the roads in its lane at its cruise speed, turning
// at random at the crossings, as long as its engine runs and a living driver sits at the wheel.
// Cars that keep their distance stop behind a car or a pedestrian ahead. Any other car rolls on
// along its heading at the speed it was given. A car sent to a point drives there along the roads,
// slows down for the corners and in time to stop on it; a car following another drives where its
// leader drove.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "emulator/game/game.h"

namespace emu::game {

class World;
struct VehicleRecord;

constexpr float kAcceleration = 4.0f;  // metres per second, each second
constexpr float kBraking = 8.0f;
constexpr float kKeepDistance = 9.0f;  // from the car ahead, centre to centre
constexpr float kPedestrianDistance = 6.0f;
// A follower closing a gap goes this much faster than its leader for each metre of the gap left.
constexpr float kFollowCatchUpPerMetre = 0.5f;
constexpr float kCornerSpeed = 8.0f;   // a car sent to a point takes the corners at most this fast
constexpr float kTrailSpacing = 2.0f;  // a follower keeps a point of its leader's way every 2 m
constexpr size_t kMaxTrailPoints = 2000;
// Helicopters fly in straight lines once their blades turn at full speed and a pilot sits at the
// controls; a helicopter following something circles above it at the radius it was given.
constexpr float kHelicopterSpeed = 60.0f;  // faster than any car it may have to follow
constexpr float kHelicopterClimbRate = 8.0f;
constexpr float kHelicopterFollowHeight = 30.0f;  // above what it follows

class VehicleDriving {
public:
    // Driving styles that stop for what is ahead rather than going around or through it.
    static bool StopsForTraffic(int drivingStyle);
    static void Wander(VehicleRecord& vehicle);
    // Drives to the point at the cruise speed and stops there, or, for a point off the road and a
    // driver who keeps to it (every driver but the player), on the road beside it.
    static void DriveTo(VehicleRecord& vehicle, Vec3 destination, bool offRoad);
    // Follows the leader at the distance, matching its speed; stops when it stops.
    static void FollowCar(VehicleRecord& vehicle, int leader, float distance);
    // Helicopters: follow a ped (or, with ped 0, a car) staying within the radius of it; fly to
    // a point between the two heights and land on the ground below it, or hover at it (kept
    // between the two heights).
    static void HeliFollow(VehicleRecord& vehicle, int ped, int car, float radius);
    static void HeliFlyTo(VehicleRecord& vehicle, Vec3 point, float lowest, float highest, bool land);
    static void Advance(World& world, int handle, VehicleRecord& vehicle, float seconds, std::mt19937& random);

private:
    static bool HasLivingDriver(const World& world, const VehicleRecord& vehicle);
    static bool SomethingAhead(World& world, int handle, const VehicleRecord& vehicle);
    static float Approach(float speed, float target, float seconds);
    static void AdvanceToDestination(World& world, int handle, VehicleRecord& vehicle, float seconds);
    static void AdvanceFollowing(World& world, VehicleRecord& vehicle, float seconds);
    static void RecordLeaderPosition(VehicleRecord& vehicle, Vec3 leaderPosition);
    static void AdvanceHelicopter(World& world, VehicleRecord& vehicle, float seconds);
};

}  // namespace emu::game
