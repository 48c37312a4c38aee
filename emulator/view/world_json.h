// The game's world as the browser view's map draws it: the player, peds and vehicles (told apart:
// the mod's own, those it keeps a record of, police units, the game's population), blips, spheres,
// the police bases of the mod folder and the road grid.
#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/sim/frame_commands.h"

namespace emu::view {

// What the mod folder says about the world, read once: police bases and police models.
struct WorldLegend {
    nlohmann::json bases = nlohmann::json::array();  // [{name, x, y}]
    std::set<int> policeVehicleModels;
    std::set<int> policePedModels;
};
WorldLegend ReadWorldLegend(const std::string& modFolder);

nlohmann::json WorldJson(const WorldLegend& legend, const emu::sim::FrameCommands& frameCommands,
                         const std::string& modFolder);

}  // namespace emu::view
