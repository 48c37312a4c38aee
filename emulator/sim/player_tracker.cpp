#include "player_tracker.h"

#include <string>

#include "emulator/game/game.h"
#include "text_util.h"

namespace emu::sim {

namespace {

constexpr uint64_t kTraceIntervalMs = 1000;

}  // namespace

void PlayerTracker::Poll() {
    if (!m_timeline.Tracing()) return;
    const emu::game::Game& game = emu::game::Game::Instance();
    const int player = game.PlayerPed();
    if (player == 0) return;
    const int vehicle = game.VehicleOfPed(player);
    const bool changedVehicle = m_traced && vehicle != m_vehicle;
    if (m_traced && !changedVehicle && m_timeline.TimeMs() < m_lastTracedMs + kTraceIntervalMs) return;

    const emu::game::Vec3 at = game.PedPosition(player);
    const float heading = game.PedHeading(player);
    const int seat = game.SeatOfPed(player);
    std::string text = "at " + FormatNumber(at.x) + "," + FormatNumber(at.y) + "," + FormatNumber(at.z) + " heading " +
                       FormatNumber(heading);
    if (changedVehicle)
        text += vehicle != 0 ? ", got into vehicle " + std::to_string(vehicle)
                             : ", got out of vehicle " + std::to_string(m_vehicle);
    else if (vehicle != 0)
        text += ", in vehicle " + std::to_string(vehicle);
    m_timeline.Detail("player", text,
                      {TraceField::Number("x", at.x), TraceField::Number("y", at.y), TraceField::Number("z", at.z),
                       TraceField::Number("heading", heading), TraceField::Number("vehicle", vehicle),
                       TraceField::Number("seat", seat)});
    m_traced = true;
    m_lastTracedMs = m_timeline.TimeMs();
    m_vehicle = vehicle;
}

}  // namespace emu::sim
