// Following the lines of a grid: cars along the road centre lines (keeping to a lane on the right)
// and pedestrians along the pavements. At every crossing line the follower goes straight on or
// turns left or right at random; at the edge of the map it has to turn, or turns back.
#pragma once

#include <random>

#include "emulator/game/game.h"

namespace emu::game {

// The grid lines along one axis: every `spacing` metres, shifted by each of the offsets. The same
// lines run along x and along y.
struct GridLines {
    float spacing = 100.0f;
    float offsets[2] = {0.0f, 0.0f};
    int offsetCount = 1;
    float extent = 3000.0f;
};

// Cardinal directions, in the order the game's headings turn (counter-clockwise).
enum class Direction : int { North = 0, West = 1, South = 2, East = 3 };

float HeadingOf(Direction direction);  // degrees, 0 = north

struct RouteState {
    Direction direction = Direction::North;
    float line = 0.0f;   // the grid line followed: x for north/south, y for east/west
    float along = 0.0f;  // the coordinate along that line
};

class GridRoute {
public:
    GridRoute(const GridLines& lines, float laneOffset) : m_lines(lines), m_laneOffset(laneOffset) {}

    // Onto the nearest line, facing the way along it that is closest to the heading.
    RouteState Join(Vec3 position, float headingDegrees) const;
    // The point of the route, with the lane offset to the right of the direction.
    Vec3 Position(const RouteState& state, float z) const;
    // Moves `distance` metres on, turning at crossings as the engine decides.
    void Advance(RouteState& state, float distance, std::mt19937& random) const;

    // The nearest grid line coordinate to a value.
    float NearestLine(float value) const;
    // The next line strictly beyond `from` in the direction of `sign` (+1 or -1); false when the
    // map ends first.
    bool NextLine(float from, int sign, float& line) const;

private:
    bool CanGo(Direction direction, float along) const;
    Direction ChooseAtCrossing(const RouteState& state, float crossing, std::mt19937& random) const;

    GridLines m_lines;
    float m_laneOffset;
};

}  // namespace emu::game
