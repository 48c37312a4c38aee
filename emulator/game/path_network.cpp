/*
 * Describes the road grid and its pavements in two matching ways: as GridRoute objects for
 * followers to move along, and as nearest-node lookups for placing something on them. Both use the
 * same spacing, pavement offset and extent, so a node found here lies on a line that the matching
 * route follows. Nothing is stored; each call computes its answer.
 */
#include "emulator/game/path_network.h"

#include <algorithm>
#include <cmath>

namespace emu::game {
namespace {

// NaN and infinity become 0, the middle of the map, rather than the limit.
float Clamp(float value, float limit) {
    if (!std::isfinite(value)) return 0.0f;
    return std::min(limit, std::max(-limit, value));
}

float Snap(float value, float spacing, float limit) {
    // The inner clamp removes non-finite and far-off values before rounding; the outer one is
    // needed because rounding can step past a limit that is no multiple of the spacing.
    return Clamp(std::round(Clamp(value, limit) / spacing) * spacing, limit);
}

float DistanceSquared2D(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The pavement of a road line at `road` on the side the point is on; the outermost roads have
// theirs on the inner side only.
float PavementLine(float road, float coordinate) {
    // A point exactly on the centre line gets the positive side.
    float side = coordinate >= road ? PathNetwork::kPavementOffset : -PathNetwork::kPavementOffset;
    if (std::fabs(road + side) > PathNetwork::kExtent) side = -side;
    return road + side;
}

Vec3 Nearer(Vec3 point, Vec3 first, Vec3 second) {
    // On a tie the first point wins, which both callers make the north-south candidate.
    return DistanceSquared2D(point, second) < DistanceSquared2D(point, first) ? second : first;
}

}  // namespace

float PathNetwork::GroundHeight(float, float) { return kGroundHeight; }

GridRoute PathNetwork::Roads() {
    GridLines lines;
    lines.spacing = kRoadSpacing;
    lines.offsets[0] = 0.0f;
    lines.offsetCount = 1;
    lines.extent = kExtent;
    return GridRoute(lines, kLaneOffset);
}

GridRoute PathNetwork::Pavements() {
    GridLines lines;
    lines.spacing = kRoadSpacing;
    // Each road contributes a line on either side. These lines are the pavements themselves, hence
    // the lane offset of 0.
    lines.offsets[0] = -kPavementOffset;
    lines.offsets[1] = kPavementOffset;
    lines.offsetCount = 2;
    lines.extent = kExtent;
    return GridRoute(lines, 0.0f);
}

Vec3 PathNetwork::NearestCarNode(Vec3 point) {
    // Roads running north-south lie on x = k * 100, those running east-west on y = k * 100.
    const Vec3 onNorthSouth{Snap(point.x, kRoadSpacing, kExtent), Snap(point.y, kNodeSpacing, kExtent), 0.0f};
    const Vec3 onEastWest{Snap(point.x, kNodeSpacing, kExtent), Snap(point.y, kRoadSpacing, kExtent), 0.0f};
    Vec3 node = Nearer(point, onNorthSouth, onEastWest);
    // Distances ignore height, and the z of the given point is replaced by the ground's.
    node.z = GroundHeight(node.x, node.y);
    return node;
}

Vec3 PathNetwork::NearestPedNode(Vec3 point) {
    // The nearest road is found first and then shifted to the pavement on the point's side.
    const float roadX = Snap(point.x, kRoadSpacing, kExtent);
    const float roadY = Snap(point.y, kRoadSpacing, kExtent);
    const Vec3 besideNorthSouth{PavementLine(roadX, point.x), Snap(point.y, kNodeSpacing, kExtent), 0.0f};
    const Vec3 besideEastWest{Snap(point.x, kNodeSpacing, kExtent), PavementLine(roadY, point.y), 0.0f};
    Vec3 node = Nearer(point, besideNorthSouth, besideEastWest);
    node.z = GroundHeight(node.x, node.y);
    return node;
}

}  // namespace emu::game
