// Which peds and vehicles the mod looked at lately: the handles of its exists and death tests in
// the frames of the latest 100 ms of game time. The mod looks at every ped and vehicle it keeps a
// record of at least that often, so this is how a scenario sees the mod's records from outside.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/game/game.h"

namespace emu::sim {

class FrameCommands {
public:
    static constexpr uint64_t kWindowMs = 100;

    // The command was run at the game time nowMs.
    void Record(const emu::game::CommandRecord& command, uint64_t nowMs);

    // The mod asked about the handle in a frame less than 100 ms before nowMs (or in it).
    bool PedLookedAt(int ped, uint64_t nowMs) const;
    bool VehicleLookedAt(int vehicle, uint64_t nowMs) const;

private:
    // One frame's handles; the buckets are reused in turn and keep their room, so recording a
    // command allocates nothing. Enough of them for 100 ms of frames of 7 ms and longer.
    struct Bucket {
        uint32_t frame = 0;
        uint64_t timeMs = 0;
        bool used = false;
        std::vector<int> peds, vehicles;
    };
    std::array<Bucket, 16> m_buckets;
    size_t m_current = 0;

    bool LookedAt(int handle, uint64_t nowMs, bool vehicle) const;
};

// The first argument of a decoded command ("ped=1024 dx=..." gives 1024); false without one.
bool FirstIntegerArgument(const std::string& arguments, int& value);

}  // namespace emu::sim
