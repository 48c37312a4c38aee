// The way a car sent to a point drives there: onto the nearest road, along it to the crossing with
// the road nearest the point, along that road to beside the point, and the last metres straight
// to it when the point lies on the road, keeping to the right-hand lane on the way; a point off
// the road (a pavement, a yard) is not driven onto: the car stops in its lane beside it. A car following another drives
// along the trail its leader left, so it takes the same corners.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "emulator/game/game.h"

namespace emu::game {

// Points to pass through, in order; the last is where the car stops.
struct RoadRoute {
    std::vector<Vec3> points;
    size_t next = 0;  // the point being driven to
};

// The car sets off from `from`; at a crossing it takes the road it faces (heading in degrees).
// `offRoad`: the driver leaves the road for a point beside it (the player does; the game's drivers
// do not).
RoadRoute PlanRoadRoute(Vec3 from, float headingDegrees, Vec3 to, bool offRoad);

// What is left to drive from the position through the points not yet reached, on the ground plane.
float RemainingLength(const std::vector<Vec3>& points, size_t next, Vec3 position);
float RemainingLength(const std::deque<Vec3>& points, Vec3 position);

// Where a car ends up after driving `distance` along the points from the position: the points
// reached are passed (the index moves on, or they leave the front of the trail). `heading` is
// set to the direction of the last stretch driven, and left alone when the car did not move.
Vec3 DriveAlong(std::vector<Vec3>& points, size_t& next, Vec3 position, float distance, float& heading);
Vec3 DriveAlong(std::deque<Vec3>& points, Vec3 position, float distance, float& heading);

// Heading of the direction from one point to another (degrees, 0 = north, counter-clockwise).
float HeadingTowards(Vec3 from, Vec3 to);

}  // namespace emu::game
