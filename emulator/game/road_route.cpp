#include "emulator/game/road_route.h"

#include <cmath>

#include "emulator/game/entity_object.h"
#include "emulator/game/path_network.h"

namespace emu::game {
namespace {

constexpr float kSamePoint = 0.05f;
constexpr float kBesideRoad = 10.0f;
constexpr float kShortStretch = 5.0f;
constexpr float kRoadHalfWidth = 5.0f;  // the pavements begin beyond it

float Distance2D(Vec3 a, Vec3 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// On a north-south road (x = a road line) rather than an east-west one.
bool NearerNorthSouthRoad(const GridRoute& roads, Vec3 point) {
    return std::fabs(point.x - roads.NearestLine(point.x)) <= std::fabs(point.y - roads.NearestLine(point.y));
}

Vec3 OnRoad(const GridRoute& roads, Vec3 point, bool northSouth) {
    if (northSouth) return {roads.NearestLine(point.x), point.y, point.z};
    return {point.x, roads.NearestLine(point.y), point.z};
}

bool FacesNorthOrSouth(float headingDegrees) {
    const float heading = NormalizeHeading(headingDegrees);
    return heading <= 45.0f || heading >= 315.0f || (heading >= 135.0f && heading <= 225.0f);
}

// At a crossing the car sets off along the road it faces.
bool StartsNorthSouth(const GridRoute& roads, Vec3 from, float headingDegrees) {
    const bool besideNorthSouth = std::fabs(from.x - roads.NearestLine(from.x)) <= kBesideRoad;
    const bool besideEastWest = std::fabs(from.y - roads.NearestLine(from.y)) <= kBesideRoad;
    if (besideNorthSouth && besideEastWest) return FacesNorthOrSouth(headingDegrees);
    return NearerNorthSouthRoad(roads, from);
}

// The centre-line points from the road nearest `from` to the road point nearest `to`.
std::vector<Vec3> CentreLine(Vec3 from, float headingDegrees, Vec3 to) {
    const GridRoute roads = PathNetwork::Roads();
    const bool startNorthSouth = StartsNorthSouth(roads, from, headingDegrees);
    // A point beside a road of the way the car already goes is reached without turning, even when
    // a crossing road is nearer.
    const float besideStartWay =
        startNorthSouth ? std::fabs(to.x - roads.NearestLine(to.x)) : std::fabs(to.y - roads.NearestLine(to.y));
    const bool endNorthSouth = besideStartWay <= kBesideRoad ? startNorthSouth : NearerNorthSouthRoad(roads, to);
    const Vec3 start = OnRoad(roads, from, startNorthSouth);
    const Vec3 end = OnRoad(roads, to, endNorthSouth);
    std::vector<Vec3> line{start};
    if (startNorthSouth && endNorthSouth) {
        if (std::fabs(start.x - end.x) > kSamePoint) {
            const float across = roads.NearestLine(to.y);
            line.push_back({start.x, across, from.z});
            line.push_back({end.x, across, to.z});
        }
    } else if (!startNorthSouth && !endNorthSouth) {
        if (std::fabs(start.y - end.y) > kSamePoint) {
            const float across = roads.NearestLine(to.x);
            line.push_back({across, start.y, from.z});
            line.push_back({across, end.y, to.z});
        }
    } else if (startNorthSouth) {
        line.push_back({start.x, end.y, to.z});
    } else {
        line.push_back({end.x, start.y, to.z});
    }
    line.push_back(end);
    return line;
}

// Each stretch of the centre line moved into the lane on its right. Stretches of a few metres
// (where the point lies at a crossing) are left to the last straight move to the point.
std::vector<Vec3> InRightLane(const std::vector<Vec3>& centre) {
    std::vector<Vec3> lane;
    for (size_t i = 0; i + 1 < centre.size(); ++i) {
        const Vec3 a = centre[i];
        const Vec3 b = centre[i + 1];
        const float length = Distance2D(a, b);
        if (length < kShortStretch) continue;
        const float rightX = (b.y - a.y) / length * PathNetwork::kLaneOffset;
        const float rightY = -(b.x - a.x) / length * PathNetwork::kLaneOffset;
        lane.push_back({a.x + rightX, a.y + rightY, a.z});
        lane.push_back({b.x + rightX, b.y + rightY, b.z});
    }
    return lane;
}

template <typename Points>
float LengthFrom(const Points& points, size_t first, Vec3 position) {
    if (first >= points.size()) return 0.0f;
    float length = Distance2D(position, points[first]);
    for (size_t i = first; i + 1 < points.size(); ++i) length += Distance2D(points[i], points[i + 1]);
    return length;
}

// Moves toward `target` by up to `distance`; true when it got there (the rest stays in `distance`).
bool StepTowards(Vec3& position, Vec3 target, float& distance, float& heading) {
    const float gap = Distance2D(position, target);
    if (gap > kSamePoint) heading = HeadingTowards(position, target);
    if (gap <= distance) {
        distance -= gap;
        position = {target.x, target.y, position.z};
        return true;
    }
    position.x += (target.x - position.x) / gap * distance;
    position.y += (target.y - position.y) / gap * distance;
    distance = 0.0f;
    return false;
}

}  // namespace

float HeadingTowards(Vec3 from, Vec3 to) {
    return NormalizeHeading(std::atan2(-(to.x - from.x), to.y - from.y) * 180.0f / 3.14159265f);
}

// A point on the road is driven to; one beside it (on the pavement, in a yard) is not: the car
// stops in its lane beside the point, as the game's car AI does.
RoadRoute PlanRoadRoute(Vec3 from, float headingDegrees, Vec3 to, bool offRoad) {
    RoadRoute route;
    const std::vector<Vec3> centre = CentreLine(from, headingDegrees, to);
    route.points = InRightLane(centre);
    const GridRoute roads = PathNetwork::Roads();
    const bool onRoad = std::fmin(std::fabs(to.x - roads.NearestLine(to.x)),
                                  std::fabs(to.y - roads.NearestLine(to.y))) <= kRoadHalfWidth;
    if (onRoad || offRoad) {
        route.points.push_back(to);
    } else if (route.points.empty()) {
        route.points.push_back(centre.back());
    }
    return route;
}

float RemainingLength(const std::vector<Vec3>& points, size_t next, Vec3 position) {
    return LengthFrom(points, next, position);
}

float RemainingLength(const std::deque<Vec3>& points, Vec3 position) { return LengthFrom(points, 0, position); }

Vec3 DriveAlong(std::vector<Vec3>& points, size_t& next, Vec3 position, float distance, float& heading) {
    while (next < points.size() && distance > 0.0f && StepTowards(position, points[next], distance, heading)) ++next;
    return position;
}

Vec3 DriveAlong(std::deque<Vec3>& points, Vec3 position, float distance, float& heading) {
    while (!points.empty() && distance > 0.0f && StepTowards(position, points.front(), distance, heading))
        points.pop_front();
    return position;
}

}  // namespace emu::game
