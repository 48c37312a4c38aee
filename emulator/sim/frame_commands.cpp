/*
 * Keeps, for one frame at a time, the handles named by four opcodes: an exists test and a position
 * query for peds, and the same pair for vehicles. Recording a command from another frame empties
 * the lists first, so a question about a frame other than the last recorded one is answered with
 * false.
 */
#include "frame_commands.h"

#include <algorithm>
#include <cstdlib>

namespace emu::sim {

namespace {

constexpr uint16_t kDoesCharExist = 0x056D;
constexpr uint16_t kOffsetFromChar = 0x04C4;
constexpr uint16_t kDoesVehicleExist = 0x056E;
constexpr uint16_t kOffsetFromCar = 0x0407;

}  // namespace

// The name before the first '=' is not checked, and parsing stops where the decimal integer ends:
// "dx=1.5" gives 1. When no number follows, value is left as it was.
bool FirstIntegerArgument(const std::string& arguments, int& value) {
    const size_t equals = arguments.find('=');
    if (equals == std::string::npos) return false;
    const char* start = arguments.c_str() + equals + 1;
    char* end = nullptr;
    const long parsed = std::strtol(start, &end, 10);
    if (end == start) return false;
    value = int(parsed);
    return true;
}

void FrameCommands::Record(const emu::game::CommandRecord& command) {
    // This runs before the opcode is looked at, so a command that is not listed below still starts
    // the new frame.
    if (command.frame != m_frame) {
        m_frame = command.frame;
        m_pedsTested.clear();
        m_pedsLocated.clear();
        m_vehiclesTested.clear();
        m_vehiclesLocated.clear();
    }
    std::vector<int>* handles = nullptr;
    switch (command.opcode) {
        case kDoesCharExist: handles = &m_pedsTested; break;
        case kOffsetFromChar: handles = &m_pedsLocated; break;
        case kDoesVehicleExist: handles = &m_vehiclesTested; break;
        case kOffsetFromCar: handles = &m_vehiclesLocated; break;
        default: return;
    }
    if (command.hasFirstInteger) handles->push_back(command.firstInteger);
}

namespace {

bool Holds(const std::vector<int>& handles, int handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

}  // namespace

bool FrameCommands::PedLookedAt(int ped, uint32_t frame) const {
    return frame == m_frame && Holds(m_pedsTested, ped) && Holds(m_pedsLocated, ped);
}

bool FrameCommands::VehicleLookedAt(int vehicle, uint32_t frame) const {
    return frame == m_frame && Holds(m_vehiclesTested, vehicle) && Holds(m_vehiclesLocated, vehicle);
}

}  // namespace emu::sim
