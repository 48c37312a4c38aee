// Puts what happens in the world on the timeline: every ped and vehicle a script creates or
// deletes and every death, one line each; the game's own population, which comes and goes all the
// time, as one summary line at most once a second.
#pragma once

#include <cstdint>

#include "emulator/game/game.h"
#include "timeline.h"

namespace emu::sim {

class WorldWatcher {
public:
    explicit WorldWatcher(Timeline& timeline) : m_timeline(timeline) {}

    void OnEvent(const emu::game::WorldEvent& event);
    // While set, what scripts create is the scenario's own; otherwise the mod's.
    void SetScenarioSpawning(bool spawning) { m_scenarioSpawning = spawning; }
    bool ScenarioSpawning() const { return m_scenarioSpawning; }
    // Prints the population summary when a second has passed since the last one.
    void Poll();
    // Prints what is still waiting for its summary.
    void Flush();

private:
    void PrintSummary();

    Timeline& m_timeline;
    int m_pedsAppeared = 0;
    int m_pedsGone = 0;
    int m_vehiclesAppeared = 0;
    int m_vehiclesGone = 0;
    uint64_t m_lastSummaryMs = 0;
    bool m_summaryPrinted = false;
    bool m_scenarioSpawning = false;
};

}  // namespace emu::sim
