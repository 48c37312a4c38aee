#include "emulator/game/vehicle_driving.h"

#include <cmath>

#include "emulator/game/path_network.h"
#include "emulator/game/road_route.h"
#include "emulator/game/world.h"

namespace emu::game {
namespace {

// Sideways distance within which something counts as in the car's lane.
constexpr float kLaneHalfWidth = 2.0f;
// Something must be more than this far in front to count as ahead, so things level with the car or
// behind it do not stop it.
constexpr float kNotBehind = 0.5f;
// A drive to a point counts as finished this close to its end. A helicopter flying to a point
// drops its height limits at the same distance.
constexpr float kArrivalDistance = 0.5f;
constexpr float kPi = 3.14159265f;

// A point as seen from a car: forward is signed and negative behind the car, sideways is a
// distance without a side.
struct Ahead {
    float forward;
    float sideways;
};

// Projects the offset onto the car's forward and right directions. For a car at the origin facing
// +y, the point (-3, 10) gives forward 10 and sideways 3. Height is ignored, so something on a
// bridge above counts as if it were on the same road.
Ahead Relative(Vec3 from, float headingDegrees, Vec3 point) {
    const Vec3 forward = OffsetInWorld({}, headingDegrees, {0.0f, 1.0f, 0.0f});
    const Vec3 right = OffsetInWorld({}, headingDegrees, {1.0f, 0.0f, 0.0f});
    const float dx = point.x - from.x;
    const float dy = point.y - from.y;
    return {dx * forward.x + dy * forward.y, std::fabs(dx * right.x + dy * right.y)};
}

// With a distance of 8, a point 5 ahead and 1 to the side is in the way; one 3 to the side, 9
// ahead or 5 behind is not.
bool InLaneWithin(Ahead ahead, float distance) {
    return ahead.forward > kNotBehind && ahead.forward < distance && ahead.sideways < kLaneHalfWidth;
}

}  // namespace

// SetCarDrivingStyle stores any number, and one outside the known styles, such as 7, gives false
// here.
bool VehicleDriving::StopsForTraffic(int drivingStyle) {
    // 0 stops for cars, 1 slows down for them, 4 stops for them ignoring lights; 2, 3 and 5 go
    // around or through.
    return drivingStyle == 0 || drivingStyle == 1 || drivingStyle == 4;
}

void VehicleDriving::Wander(VehicleRecord& vehicle) {
    vehicle.driving = DrivingTask::Wander;
    // Makes Advance join the roads again from the car's present place and heading instead of going
    // on from an old route.
    vehicle.onRoute = false;
}

void VehicleDriving::DriveTo(VehicleRecord& vehicle, Vec3 destination, bool offRoad) {
    vehicle.driving = DrivingTask::GoTo;
    vehicle.destination = destination;
    vehicle.leavesRoad = offRoad;
    vehicle.onRoute = false;
}

void VehicleDriving::AdvanceToDestination(World& world, int handle, VehicleRecord& vehicle, float seconds) {
    const Vec3 position = world.VehiclePosition(vehicle);
    if (!vehicle.onRoute) {
        vehicle.roadRoute = PlanRoadRoute(position, vehicle.headingDegrees, vehicle.destination, vehicle.leavesRoad);
        vehicle.onRoute = true;
    }
    RoadRoute& route = vehicle.roadRoute;
    const float remaining = RemainingLength(route.points, route.next, position);
    float target = vehicle.engineOn && HasLivingDriver(world, vehicle) ? vehicle.cruiseSpeed : 0.0f;
    if (remaining < kArrivalDistance) target = 0.0f;
    // Slow enough to stop on the point, and to take the next corner, at the braking rate.
    target = std::fmin(target, std::sqrt(2.0f * kBraking * std::fmax(0.0f, remaining - kArrivalDistance)));
    if (route.next + 1 < route.points.size()) {
        const float toCorner =
            std::hypot(route.points[route.next].x - position.x, route.points[route.next].y - position.y);
        target = std::fmin(target, std::sqrt(kCornerSpeed * kCornerSpeed + 2.0f * kBraking * toCorner));
    }
    if (target > 0.0f && StopsForTraffic(vehicle.drivingStyle) && SomethingAhead(world, handle, vehicle)) target = 0.0f;
    vehicle.speed = Approach(vehicle.speed, target, seconds);
    if (vehicle.speed <= 0.0f || remaining <= 0.0f) return;
    const float step = std::fmin(vehicle.speed * seconds, remaining);
    PlaceObject(vehicle.object, DriveAlong(route.points, route.next, position, step, vehicle.headingDegrees));
    TurnObject(vehicle.object, vehicle.headingDegrees);
}

void VehicleDriving::FollowCar(VehicleRecord& vehicle, int leader, float distance) {
    vehicle.driving = DrivingTask::FollowCar;
    vehicle.leader = leader;
    vehicle.followDistance = distance;
    // The old trail may belong to another leader, and driving along it would lead the car the
    // wrong way.
    vehicle.leaderTrail.clear();
    vehicle.onRoute = false;
}

// Drives along the leader's trail; the speed is the leader's, plus what closes the gap, never more
// than the cruise speed or the leader's speed when that is higher. The gap is the shorter of the
// trail and the straight line, so the car never comes closer than the distance. A leader that is
// gone is a car stopped for good.
void VehicleDriving::AdvanceFollowing(World& world, VehicleRecord& vehicle, float seconds) {
    const VehicleRecord* leader = world.Vehicle(vehicle.leader);
    const Vec3 position = world.VehiclePosition(vehicle);
    float target = 0.0f;
    float gap = 0.0f;
    // Recorded before the engine and driver are looked at, so a car that stands still keeps
    // collecting the trail and can take it up later.
    if (leader) RecordLeaderPosition(vehicle, world.VehiclePosition(*leader));
    if (leader && vehicle.engineOn && HasLivingDriver(world, vehicle)) {
        const Vec3 ahead = world.VehiclePosition(*leader);
        const float straight = std::hypot(ahead.x - position.x, ahead.y - position.y);
        const std::deque<Vec3>& trail = vehicle.leaderTrail;
        // The trail ends at the last recorded point, which can lie a little behind the leader, so
        // the stretch from there to the leader is added.
        const float alongTrail = trail.empty() ? straight
                                               : RemainingLength(trail, position) +
                                                     std::hypot(ahead.x - trail.back().x, ahead.y - trail.back().y);
        // What may still be driven before the follow distance is reached: 12 in a straight line,
        // 15 along the trail and a distance of 5 leave a gap of 7.
        gap = std::fmin(straight, alongTrail) - vehicle.followDistance;
        // Lets a car keep up with a faster leader: with a cruise speed of 8 behind a leader at 12,
        // the limit is 12.
        const float fastest = std::fmax(vehicle.cruiseSpeed, leader->speed);
        target = std::fmin(fastest, std::fmax(0.0f, leader->speed + kFollowCatchUpPerMetre * gap));
        // Never closer than the distance, whatever the leader does.
        if (gap <= 0.0f) target = 0.0f;
    }
    vehicle.speed = Approach(vehicle.speed, target, seconds);
    // The gap is still 0 when the leader, the running engine or the living driver is missing, so
    // the car then stays in place.
    if (vehicle.speed <= 0.0f || gap <= 0.0f) return;
    // The gap caps the step as well as the speed, since braking takes time and a car still rolling
    // could otherwise end up inside the follow distance.
    const float step = std::fmin(vehicle.speed * seconds, gap);
    PlaceObject(vehicle.object, DriveAlong(vehicle.leaderTrail, position, step, vehicle.headingDegrees));
    TurnObject(vehicle.object, vehicle.headingDegrees);
}

void VehicleDriving::RecordLeaderPosition(VehicleRecord& vehicle, Vec3 leaderPosition) {
    std::deque<Vec3>& trail = vehicle.leaderTrail;
    // Compared with the last recorded point, not the last step: a standing leader adds nothing,
    // while a slow one is recorded once it has moved kTrailSpacing away.
    if (!trail.empty() &&
        std::hypot(leaderPosition.x - trail.back().x, leaderPosition.y - trail.back().y) < kTrailSpacing)
        return;
    trail.push_back(leaderPosition);
    // A follower left far behind (stopped, or without a driver) heads for the newer part of the trail.
    if (trail.size() > kMaxTrailPoints) trail.pop_front();
}

// Looked up afresh at each step, so a driver who dies or disappears on the way stops the car
// without the task being changed.
bool VehicleDriving::HasLivingDriver(const World& world, const VehicleRecord& vehicle) {
    const PedRecord* driver = world.Ped(vehicle.driver);
    return driver && !driver->dead;
}

bool VehicleDriving::SomethingAhead(World& world, int handle, const VehicleRecord& vehicle) {
    const Vec3 position = world.VehiclePosition(vehicle);
    bool blocked = false;
    world.VehiclePool().ForEach([&](int other, const VehicleRecord& record) {
        // The blocked test must come first: the callback goes on for the remaining vehicles, and a
        // later one out of the way would set the flag back to false. The car itself and whatever
        // it tows directly are not obstacles.
        if (blocked || other == handle || record.attachedTo == handle) return;
        blocked =
            InLaneWithin(Relative(position, vehicle.headingDegrees, world.VehiclePosition(record)), kKeepDistance);
    });
    world.PedPool().ForEach([&](int, const PedRecord& ped) {
        // Peds in vehicles are left to the vehicle check above; dead or attached ones do not stop
        // the car.
        if (blocked || ped.vehicle != 0 || ped.dead || ped.attachedTo != 0) return;
        blocked = InLaneWithin(Relative(position, vehicle.headingDegrees, world.PedPosition(ped)), kPedestrianDistance);
    });
    return blocked;
}

// The limits keep a long step from overshooting: slowing from 10 to 8 when the step would allow 3
// gives 8, not 7.
float VehicleDriving::Approach(float speed, float target, float seconds) {
    if (speed < target) return std::fmin(target, speed + kAcceleration * seconds);
    return std::fmax(target, speed - kBraking * seconds);
}

void VehicleDriving::HeliFollow(VehicleRecord& vehicle, int ped, int car, float radius) {
    vehicle.driving = DrivingTask::HeliFollow;
    vehicle.followedPed = ped;
    // Keeps a single goal in the record, the ped coming first. The field is shared with FollowCar,
    // so an old leader must not be left in it.
    vehicle.leader = ped != 0 ? 0 : car;
    vehicle.followDistance = radius;
}

void VehicleDriving::HeliFlyTo(VehicleRecord& vehicle, Vec3 point, float lowest, float highest, bool land) {
    vehicle.driving = DrivingTask::HeliFlyTo;
    vehicle.destination = point;
    vehicle.landsAtPoint = land;
    vehicle.lowestAltitude = std::fmin(lowest, highest);
    vehicle.highestAltitude = std::fmax(lowest, highest);
}

// Straight towards the goal at the helicopter's speed, climbing or sinking towards its height.
void VehicleDriving::AdvanceHelicopter(World& world, VehicleRecord& vehicle, float seconds) {
    const bool flying = vehicle.rotorFullSpeed && vehicle.engineOn && HasLivingDriver(world, vehicle);
    Vec3 goal = world.VehiclePosition(vehicle);
    float keepAway = 0.0f;
    bool hasGoal = false;
    if (vehicle.driving == DrivingTask::HeliFollow) {
        const PedRecord* ped = world.Ped(vehicle.followedPed);
        const VehicleRecord* car = world.Vehicle(vehicle.leader);
        if (ped) {
            goal = world.PedPosition(*ped);
            hasGoal = true;
        } else if (car) {
            goal = world.VehiclePosition(*car);
            hasGoal = true;
        }
        goal.z += kHelicopterFollowHeight;
        keepAway = vehicle.followDistance;
    } else if (vehicle.driving == DrivingTask::HeliFlyTo) {
        goal = vehicle.destination;
        hasGoal = true;
    }
    const Vec3 position = world.VehiclePosition(vehicle);
    if (!flying || !hasGoal) {
        vehicle.speed = 0.0f;
        return;
    }
    const float dx = goal.x - position.x, dy = goal.y - position.y;
    const float across = std::hypot(dx, dy);
    float height = goal.z;
    if (vehicle.driving == DrivingTask::HeliFlyTo) {
        const bool over = across <= kArrivalDistance;
        if (over && vehicle.landsAtPoint) {
            height = PathNetwork::GroundHeight(goal.x, goal.y);
        } else {
            height = std::fmin(std::fmax(height, vehicle.lowestAltitude), vehicle.highestAltitude);
        }
    }
    const float travel = std::fmax(0.0f, across - keepAway);
    const float step = std::fmin(travel, kHelicopterSpeed * seconds);
    vehicle.speed = seconds > 0.0f ? step / seconds : 0.0f;
    Vec3 next = position;
    if (step > 0.0f) {
        next.x += dx / across * step;
        next.y += dy / across * step;
        vehicle.headingDegrees = NormalizeHeading(std::atan2(-dx, dy) * 180.0f / kPi);
        TurnObject(vehicle.object, vehicle.headingDegrees);
    }
    const float climb = kHelicopterClimbRate * seconds;
    next.z = position.z + std::fmax(-climb, std::fmin(climb, height - position.z));
    PlaceObject(vehicle.object, next);
}

void VehicleDriving::Advance(World& world, int handle, VehicleRecord& vehicle, float seconds, std::mt19937& random) {
    if (vehicle.attachedTo != 0) return;  // towed: it goes where the tower takes it
    if (vehicle.driving == DrivingTask::HeliFollow || vehicle.driving == DrivingTask::HeliFlyTo) {
        AdvanceHelicopter(world, vehicle, seconds);
        return;
    }
    if (vehicle.driving == DrivingTask::GoTo) {
        AdvanceToDestination(world, handle, vehicle, seconds);
        return;
    }
    if (vehicle.driving == DrivingTask::FollowCar) {
        AdvanceFollowing(world, vehicle, seconds);
        return;
    }
    if (vehicle.driving != DrivingTask::Wander) {
        // Without its engine a vehicle rolls to a stop.
        if (!vehicle.engineOn) vehicle.speed = Approach(vehicle.speed, 0.0f, seconds);
        if (vehicle.speed != 0.0f) {
            PlaceObject(vehicle.object, OffsetInWorld(world.VehiclePosition(vehicle), vehicle.headingDegrees,
                                                      {0.0f, vehicle.speed * seconds, 0.0f}));
        }
        return;
    }
    float target = vehicle.engineOn && HasLivingDriver(world, vehicle) ? vehicle.cruiseSpeed : 0.0f;
    if (target > 0.0f && StopsForTraffic(vehicle.drivingStyle) && SomethingAhead(world, handle, vehicle)) target = 0.0f;
    vehicle.speed = Approach(vehicle.speed, std::fmax(0.0f, target), seconds);
    if (vehicle.speed <= 0.0f) return;

    const GridRoute roads = PathNetwork::Roads();
    const Vec3 position = world.VehiclePosition(vehicle);
    if (!vehicle.onRoute) {
        vehicle.route = roads.Join(position, vehicle.headingDegrees);
        vehicle.onRoute = true;
    }
    roads.Advance(vehicle.route, vehicle.speed * seconds, random);
    PlaceObject(vehicle.object, roads.Position(vehicle.route, position.z));
    vehicle.headingDegrees = NormalizeHeading(HeadingOf(vehicle.route.direction));
    TurnObject(vehicle.object, vehicle.headingDegrees);
}

}  // namespace emu::game
