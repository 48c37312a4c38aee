#include "world_watcher.h"

#include <string>

#include "text_util.h"

namespace emu::sim {

namespace {

// Measured on the timeline's clock, the same one that stamps m_lastSummaryMs.
constexpr uint64_t kSummaryIntervalMs = 1000;

std::string Where(emu::game::Vec3 position) {
    return FormatNumber(position.x) + "," + FormatNumber(position.y) + "," + FormatNumber(position.z);
}

// Only exactly 1 takes the singular: 1 gives "1 ped", 0 gives "0 peds".
std::string Plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void WorldWatcher::OnEvent(const emu::game::WorldEvent& event) {
    using emu::game::WorldEventKind;
    const bool ped = event.kind == WorldEventKind::PedCreated || event.kind == WorldEventKind::PedRemoved ||
                     event.kind == WorldEventKind::PedDied || event.kind == WorldEventKind::AnimationRefused ||
                     event.kind == WorldEventKind::PlayerRespawned;
    const bool object = event.kind == WorldEventKind::ObjectCreated || event.kind == WorldEventKind::ObjectRemoved;
    std::string what = std::string(ped      ? "ped "
                                   : object ? "object "
                                            : "vehicle ") +
                       std::to_string(event.handle) + " (model " + std::to_string(event.model) + ")";
    std::vector<TraceField> fields = {
        TraceField::Number("handle", event.handle),    TraceField::Number("model", event.model),
        TraceField::Flag("script", event.scriptOwned), TraceField::Number("x", event.position.x),
        TraceField::Number("y", event.position.y),     TraceField::Number("z", event.position.z)};
    switch (event.kind) {
        case WorldEventKind::PedDied:
            m_timeline.Event("world", what + " died at " + Where(event.position), fields);
            return;
        case WorldEventKind::AnimationRefused:
            // The game plays nothing from a block that is not in memory; a script must wait for it.
            m_timeline.Problem("world", what + " did not play " + event.detail + ": the block is not loaded", fields);
            return;
        case WorldEventKind::PlayerRespawned:
            m_timeline.Event("world", "the player woke up at the hospital at " + Where(event.position), fields);
            return;
        case WorldEventKind::ObjectCreated:
            m_timeline.Event("world", what + " created at " + Where(event.position), fields);
            return;
        case WorldEventKind::ObjectRemoved: m_timeline.Event("world", what + " deleted", fields); return;
        case WorldEventKind::PedCreated:
        case WorldEventKind::VehicleCreated:
            if (event.scriptOwned) {
                m_timeline.Event(
                    "world",
                    what + (m_scenarioSpawning ? " spawned" : " created by the mod") + " at " + Where(event.position),
                    fields);
            } else {
                m_timeline.Detail("world", what + " appeared at " + Where(event.position), fields);
                (ped ? m_pedsAppeared : m_vehiclesAppeared) += 1;
            }
            return;
        case WorldEventKind::PedRemoved:
        case WorldEventKind::VehicleRemoved:
            if (event.scriptOwned) {
                m_timeline.Event("world", what + " deleted", fields);
            } else {
                m_timeline.Detail("world", what + " gone", fields);
                (ped ? m_pedsGone : m_vehiclesGone) += 1;
            }
            return;
    }
}

void WorldWatcher::Poll() {
    // The first summary does not wait for the interval. After one at 5000 ms, calls return early
    // until the clock reads 6000.
    if (m_summaryPrinted && m_timeline.TimeMs() < m_lastSummaryMs + kSummaryIntervalMs) return;
    PrintSummary();
}

void WorldWatcher::Flush() { PrintSummary(); }

void WorldWatcher::PrintSummary() {
    // With no changes there is no line and the time stamp stays as it was, so the first change
    // after a quiet spell is reported at the next Poll.
    if (m_pedsAppeared + m_pedsGone + m_vehiclesAppeared + m_vehiclesGone == 0) return;
    const emu::game::Game& game = emu::game::Game::Instance();
    // The "now" totals are counted afresh from the game, not worked out from the counters. The
    // player and everything script-owned are left out, as is a handle whose state cannot be read.
    int peds = 0, vehicles = 0;
    for (int handle : game.Peds()) {
        emu::game::PedState state;
        if (handle != game.PlayerPed() && game.GetPedState(handle, state) && !state.scriptOwned) ++peds;
    }
    for (int handle : game.Vehicles()) {
        emu::game::VehicleState state;
        if (game.GetVehicleState(handle, state) && !state.scriptOwned) ++vehicles;
    }
    std::string text = "population: " + Plural(m_pedsAppeared, "ped", "peds") + " and " +
                       Plural(m_vehiclesAppeared, "vehicle", "vehicles") + " appeared, " +
                       Plural(m_pedsGone, "ped", "peds") + " and " + Plural(m_vehiclesGone, "vehicle", "vehicles") +
                       " gone; now " + Plural(peds, "ped", "peds") + " and " + Plural(vehicles, "vehicle", "vehicles");
    m_timeline.Event("world", text,
                     {TraceField::Number("peds_appeared", m_pedsAppeared), TraceField::Number("peds_gone", m_pedsGone),
                      TraceField::Number("vehicles_appeared", m_vehiclesAppeared),
                      TraceField::Number("vehicles_gone", m_vehiclesGone), TraceField::Number("peds", peds),
                      TraceField::Number("vehicles", vehicles)});
    // Cleared only after the line is written, so each change is in exactly one summary.
    m_pedsAppeared = m_pedsGone = m_vehiclesAppeared = m_vehiclesGone = 0;
    m_lastSummaryMs = m_timeline.TimeMs();
    m_summaryPrinted = true;
}

}  // namespace emu::sim
