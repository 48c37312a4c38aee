// Traces where the player is, for a replay to draw him and his path on the map: his place and
// heading once a second of game time, and at once when he gets into or out of a vehicle. Traced
// only, never printed: a line a second would flood the timeline.
#pragma once

#include <cstdint>

#include "timeline.h"

namespace emu::sim {

class PlayerTracker {
public:
    explicit PlayerTracker(Timeline& timeline) : m_timeline(timeline) {}

    // Traces the player's place when a second has passed since the last line or his vehicle changed.
    void Poll();

private:
    Timeline& m_timeline;
    bool m_traced = false;
    uint64_t m_lastTracedMs = 0;
    int m_vehicle = 0;
};

}  // namespace emu::sim
