/*
 * Moves a follower over a grid of straight lines. Join turns a free position and heading into a
 * RouteState, Advance steps that state from crossing to crossing, and Position turns it back into
 * world coordinates with the lane offset added. NextLine finds the coming crossing and also tells
 * CanGo whether a way leads anywhere before the map ends. The route holds only the grid and the
 * lane offset, so one GridRoute can serve many followers, each with its own state.
 */
#include "emulator/game/grid_route.h"

#include <cmath>

#include "emulator/game/entity_object.h"

namespace emu::game {
namespace {

// Tolerance in metres for coordinates that float rounding leaves a hair off a line or past the
// extent.
constexpr float kEpsilon = 1e-3f;
// Joining a line across the grain costs as much as being this far from it.
constexpr float kAcrossPenalty = 20.0f;
// With all three ways open the weights sum to 4: straight on half the time, left and right a
// quarter each.
constexpr int kStraightWeight = 2;
constexpr int kTurnWeight = 1;
// A frame never crosses more lines than this; it guards against a degenerate grid.
constexpr int kMaxCrossingsPerAdvance = 64;

bool RunsNorthSouth(Direction direction) { return direction == Direction::North || direction == Direction::South; }

// North and East raise the coordinate followed (y or x), South and West lower it.
int SignOf(Direction direction) { return direction == Direction::North || direction == Direction::East ? 1 : -1; }

// Adding 4 keeps the remainder from going negative: North turned by -1 gives 3, East.
Direction Turned(Direction direction, int quarterTurnsLeft) {
    return static_cast<Direction>((static_cast<int>(direction) + quarterTurnsLeft + 4) % 4);
}

// Takes the shorter way round: 350 and 10 differ by 340, which becomes 20.
float AngleBetween(float a, float b) {
    const float difference = std::fabs(NormalizeHeading(a) - NormalizeHeading(b));
    return difference > 180.0f ? 360.0f - difference : difference;
}

}  // namespace

float HeadingOf(Direction direction) { return 90.0f * static_cast<float>(static_cast<int>(direction)); }

float GridRoute::NearestLine(float value) const {
    float best = 0.0f;
    float bestDistance = -1.0f;
    for (int i = 0; i < m_lines.offsetCount; ++i) {
        const float offset = m_lines.offsets[i];
        float line = std::round((value - offset) / m_lines.spacing) * m_lines.spacing + offset;
        // Rounding can pick a line just off the map: with spacing 100 and extent 3000, 3060 rounds
        // to 3100 and is pulled back to 3000.
        if (line > m_lines.extent + kEpsilon) line -= m_lines.spacing;
        if (line < -m_lines.extent - kEpsilon) line += m_lines.spacing;
        const float distance = std::fabs(line - value);
        if (bestDistance < 0.0f || distance < bestDistance) {
            best = line;
            bestDistance = distance;
        }
    }
    return best;
}

// Takes the closest candidate among the offsets; `line` is left untouched when the result is
// false.
bool GridRoute::NextLine(float from, int sign, float& line) const {
    bool found = false;
    for (int i = 0; i < m_lines.offsetCount; ++i) {
        const float offset = m_lines.offsets[i];
        const float steps = (from - offset) / m_lines.spacing;
        float candidate = sign > 0 ? (std::floor(steps) + 1.0f) * m_lines.spacing + offset
                                   : (std::ceil(steps) - 1.0f) * m_lines.spacing + offset;
        // From 299.9995 the floor gives 300, which is within the tolerance and counts as already
        // reached, so 400 is taken. Otherwise a follower standing on a crossing could meet it
        // again.
        if (sign > 0 && candidate <= from + kEpsilon) candidate += m_lines.spacing;
        if (sign < 0 && candidate >= from - kEpsilon) candidate -= m_lines.spacing;
        if (std::fabs(candidate) > m_lines.extent + kEpsilon) continue;
        if (!found || std::fabs(candidate - from) < std::fabs(line - from)) {
            line = candidate;
            found = true;
        }
    }
    return found;
}

RouteState GridRoute::Join(Vec3 position, float headingDegrees) const {
    const float lineX = NearestLine(position.x);
    const float lineY = NearestLine(position.y);
    const bool facesNorthSouth =
        std::fmin(AngleBetween(headingDegrees, 0.0f), AngleBetween(headingDegrees, 180.0f)) <= 45.0f;
    // Heading 0, 15 m from the north-south line and 2 m from the other: 15 against 22, so it joins
    // north-south. At 25 m it would be 25 against 22, and it joins east-west despite its heading.
    const float costNorthSouth = std::fabs(position.x - lineX) + (facesNorthSouth ? 0.0f : kAcrossPenalty);
    const float costEastWest = std::fabs(position.y - lineY) + (facesNorthSouth ? kAcrossPenalty : 0.0f);

    RouteState state;
    if (costNorthSouth <= costEastWest) {
        state.line = lineX;
        state.along = std::fmax(-m_lines.extent, std::fmin(m_lines.extent, position.y));
        state.direction = AngleBetween(headingDegrees, 0.0f) <= 90.0f ? Direction::North : Direction::South;
    } else {
        state.line = lineY;
        state.along = std::fmax(-m_lines.extent, std::fmin(m_lines.extent, position.x));
        state.direction = AngleBetween(headingDegrees, 270.0f) <= 90.0f ? Direction::East : Direction::West;
    }
    return state;
}

Vec3 GridRoute::Position(const RouteState& state, float z) const {
    switch (state.direction) {
        case Direction::North: return {state.line + m_laneOffset, state.along, z};
        case Direction::West: return {state.along, state.line + m_laneOffset, z};
        case Direction::South: return {state.line - m_laneOffset, state.along, z};
        case Direction::East: return {state.along, state.line - m_laneOffset, z};
    }
    return {state.line, state.along, z};
}

bool GridRoute::CanGo(Direction direction, float along) const {
    float next = 0.0f;
    return NextLine(along, SignOf(direction), next);
}

Direction GridRoute::ChooseAtCrossing(const RouteState& state, float crossing, std::mt19937& random) const {
    struct Option {
        Direction direction;
        int weight;
    };
    Option options[3];
    int count = 0;
    int total = 0;
    if (CanGo(state.direction, crossing)) options[count++] = {state.direction, kStraightWeight};
    for (int quarterTurns : {1, -1}) {
        const Direction turned = Turned(state.direction, quarterTurns);
        // After a turn the follower runs along the crossing line, and its coordinate there is the
        // line it is leaving, so the search starts from state.line.
        if (CanGo(turned, state.line)) options[count++] = {turned, kTurnWeight};
    }
    for (int i = 0; i < count; ++i) total += options[i].weight;
    // Turning back is the last resort, when neither straight on nor a turn has a further line.
    if (total == 0) return Turned(state.direction, 2);
    int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
    // Walks the weights: with all ways open, picks 0 and 1 go straight, 2 left, 3 right.
    for (int i = 0; i < count; ++i) {
        if (pick < options[i].weight) return options[i].direction;
        pick -= options[i].weight;
    }
    return options[0].direction;
}

void GridRoute::Advance(RouteState& state, float distance, std::mt19937& random) const {
    for (int crossings = 0; distance > 0.0f && crossings < kMaxCrossingsPerAdvance; ++crossings) {
        const int sign = SignOf(state.direction);
        float crossing = 0.0f;
        if (!NextLine(state.along, sign, crossing)) {
            // The map ends here: back the way it came.
            state.direction = Turned(state.direction, 2);
            continue;
        }
        const float gap = std::fabs(crossing - state.along);
        // A gap equal to the distance counts as reaching the crossing, so the way on is chosen in
        // this call.
        if (gap > distance) {
            state.along += static_cast<float>(sign) * distance;
            return;
        }
        distance -= gap;
        const Direction chosen = ChooseAtCrossing(state, crossing, random);
        if (RunsNorthSouth(chosen) == RunsNorthSouth(state.direction)) {
            state.along = crossing;
        } else {
            state.along = state.line;
            state.line = crossing;
        }
        state.direction = chosen;
    }
}

}  // namespace emu::game
