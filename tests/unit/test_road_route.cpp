// The way the stand-in game's cars take to a point: along the road grid, in the right-hand lane.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "emulator/game/road_route.h"

namespace {

using emu::game::DriveAlong;
using emu::game::PlanRoadRoute;
using emu::game::RemainingLength;
using emu::game::Vec3;

// Plans routes from a start, a heading and a target, then moves a position along a list of points.
// Heading 0 points towards +y and 270 towards +x. The expected lane points lie 2.5 to the right of
// the road's centre line: on the road at x 2600, northbound cars use 2602.5 and southbound cars
// 2597.5.
struct RouteCase {
    const char* what;
    Vec3 from;
    float heading;
    Vec3 to;
    std::vector<Vec3> points;
};

TEST(RoadRouteTest, APointIsReachedAlongTheRoadsInTheRightHandLane) {
    const RouteCase cases[] = {
        {"on the same road",
         {2602.5f, -1680, 13},
         0,
         {2602.5f, -1600, 13},
         {{2602.5f, -1680, 13}, {2602.5f, -1600, 13}, {2602.5f, -1600, 13}}},
        {"beside the same road, a crossing road nearer",
         {2602.5f, -1680, 13},
         0,
         {2602.5f, -1400, 13},
         {{2602.5f, -1680, 13}, {2602.5f, -1400, 13}, {2602.5f, -1400, 13}}},
        {"from a crossing, along the road it faces",
         {2597.5f, -1600, 13},
         180,
         {2597.5f, -1700, 13},
         {{2597.5f, -1600, 13}, {2597.5f, -1700, 13}, {2597.5f, -1700, 13}}},
        {"from a crossing, facing the other road: it turns there",
         {2600, -1602.5f, 13},
         270,
         {2597.5f, -1700, 13},
         {{2597.5f, -1600, 13}, {2597.5f, -1700, 13}, {2597.5f, -1700, 13}}},
        {"a few metres away: straight there", {2602.5f, -1680, 13}, 0, {2598, -1677, 13}, {{2598, -1677, 13}}},
        {"left onto the crossing road",
         {2602.5f, -1680, 13},
         0,
         {2550, -1497.5f, 13},
         {{2602.5f, -1680, 13},
          {2602.5f, -1500, 13},
          {2600, -1497.5f, 13},
          {2550, -1497.5f, 13},
          {2550, -1497.5f, 13}}},
        {"to a parallel road, across the road nearest the point",
         {2602.5f, -1680, 13},
         0,
         {2802.5f, -1640, 13},
         {{2602.5f, -1680, 13},
          {2602.5f, -1600, 13},
          {2600, -1602.5f, 13},
          {2800, -1602.5f, 13},
          {2797.5f, -1600, 13},
          {2797.5f, -1640, 13},
          {2802.5f, -1640, 13}}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Vec3> points = PlanRoadRoute(c.from, c.heading, c.to, false).points;
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.points[i].x, 0.01f) << "point " << i;
            EXPECT_NEAR(points[i].y, c.points[i].y, 0.01f) << "point " << i;
        }
    }
}

// The game's drivers keep to the road: sent to a point 40 m beside it they stop in their lane
// beside the point; the player, who steers himself, drives on to it.
TEST(RoadRouteTest, APointOffTheRoadIsStoppedAtOnTheRoadBesideItUnlessTheDriverLeavesTheRoad) {
    const Vec3 from{2602.5f, -1680, 13};
    const Vec3 yard{2640, -1650, 13};
    const std::vector<Vec3> kept = PlanRoadRoute(from, 0, yard, false).points;
    ASSERT_FALSE(kept.empty());
    EXPECT_NEAR(kept.back().x, 2602.5f, 0.01f) << "in the right-hand lane";
    EXPECT_NEAR(kept.back().y, -1650.0f, 0.01f) << "beside the point";
    const std::vector<Vec3> left = PlanRoadRoute(from, 0, yard, true).points;
    ASSERT_EQ(left.size(), kept.size() + 1);
    EXPECT_NEAR(left.back().x, yard.x, 0.01f);
    EXPECT_NEAR(left.back().y, yard.y, 0.01f);
}

TEST(RoadRouteTest, DrivingAlongPassesThePointsAndLeavesWhatIsLeft) {
    std::vector<Vec3> points{{0, 10, 13}, {10, 10, 13}};
    size_t next = 0;
    // No leg has this heading, so the 0 expected below must have been written by DriveAlong.
    float heading = 123.0f;
    EXPECT_FLOAT_EQ(RemainingLength(points, next, {0, 0, 13}), 20.0f);
    Vec3 at = DriveAlong(points, next, {0, 0, 13}, 4.0f, heading);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    EXPECT_FLOAT_EQ(heading, 0.0f) << "north";
    // From y 4, six units reach the corner and the other five go along x.
    at = DriveAlong(points, next, at, 11.0f, heading);
    EXPECT_EQ(next, 1u) << "the corner is passed";
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.y, 10.0f);
    EXPECT_FLOAT_EQ(heading, 270.0f) << "east";
    // Only 5 of the 50 units are left to drive, so next ends at 2, the size of the list.
    at = DriveAlong(points, next, at, 50.0f, heading);
    EXPECT_EQ(next, 2u);
    EXPECT_FLOAT_EQ(at.x, 10.0f) << "never beyond the last point";
    EXPECT_FLOAT_EQ(RemainingLength(points, next, at), 0.0f);
    at = DriveAlong(points, next, at, 5.0f, heading);
    EXPECT_FLOAT_EQ(heading, 270.0f) << "not moving, it keeps its heading";

    // The deque form has no index and pops passed points instead: 2 units use up the first, 1 more
    // gives y 3.
    std::deque<Vec3> trail{{0, 2, 13}, {0, 4, 13}};
    at = DriveAlong(trail, {0, 0, 13}, 3.0f, heading);
    EXPECT_EQ(trail.size(), 1u) << "a trail point reached is dropped";
    EXPECT_FLOAT_EQ(at.y, 3.0f);
}

}  // namespace
