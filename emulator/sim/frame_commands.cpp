#include "frame_commands.h"

#include <algorithm>
#include <cstdlib>

namespace emu::sim {

namespace {

constexpr uint16_t kIsCharDead = 0x0118;
constexpr uint16_t kDoesCharExist = 0x056D;
constexpr uint16_t kDoesVehicleExist = 0x056E;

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

void FrameCommands::Record(const emu::game::CommandRecord& command, uint64_t nowMs) {
    const bool ped = command.opcode == kIsCharDead || command.opcode == kDoesCharExist;
    if (!command.hasFirstInteger || (!ped && command.opcode != kDoesVehicleExist)) return;
    Bucket* bucket = &m_buckets[m_current];
    if (!bucket->used || bucket->frame != command.frame) {
        m_current = (m_current + 1) % m_buckets.size();
        bucket = &m_buckets[m_current];
        bucket->used = true;
        bucket->frame = command.frame;
        bucket->timeMs = nowMs;
        bucket->peds.clear();
        bucket->vehicles.clear();
    }
    (ped ? bucket->peds : bucket->vehicles).push_back(command.firstInteger);
}

bool FrameCommands::LookedAt(int handle, uint64_t nowMs, bool vehicle) const {
    for (const Bucket& bucket : m_buckets) {
        if (!bucket.used || bucket.timeMs > nowMs || nowMs - bucket.timeMs >= kWindowMs) continue;
        const std::vector<int>& handles = vehicle ? bucket.vehicles : bucket.peds;
        if (std::find(handles.begin(), handles.end(), handle) != handles.end()) return true;
    }
    return false;
}

bool FrameCommands::PedLookedAt(int ped, uint64_t nowMs) const { return LookedAt(ped, nowMs, false); }

bool FrameCommands::VehicleLookedAt(int vehicle, uint64_t nowMs) const { return LookedAt(vehicle, nowMs, true); }

}  // namespace emu::sim
