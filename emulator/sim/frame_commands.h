// Which peds and vehicles the mod looked at in the latest frame: the handles of its exists tests
// and position queries. A ped the mod keeps a record of is tested and located every frame, so
// this is how a scenario sees the mod's records from outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/game/game.h"

namespace emu::sim {

class FrameCommands {
public:
    void Record(const emu::game::CommandRecord& command);

    // Both the exists test and the position query ran for the handle in the given frame.
    bool PedLookedAt(int ped, uint32_t frame) const;
    bool VehicleLookedAt(int vehicle, uint32_t frame) const;

private:
    uint32_t m_frame = 0;
    // Filled anew every frame, their room kept: recording a command allocates nothing.
    std::vector<int> m_pedsTested, m_pedsLocated, m_vehiclesTested, m_vehiclesLocated;
};

// The first argument of a decoded command ("ped=1024 dx=..." gives 1024); false without one.
bool FirstIntegerArgument(const std::string& arguments, int& value);

}  // namespace emu::sim
