// Turns what the page asks for (a tap on a widget, a window's button, a click on the map) into the
// scenario line that does it, so that the view's input plays through the same path as a scenario
// and a session can be saved as a scenario file. Reads the screen model as it is now: a widget or
// button that is no longer on the screen is refused with the reason.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/sim/simulation.h"

namespace emu::view {

struct ActionLine {
    // The scenario lines that do it, when the action can be played: one, or for a button over a
    // ped or vehicle the scenario has not named, a line that names it first.
    std::vector<std::string> lines;
    std::string error;  // why not, otherwise
};

// body: {"action": "tap" | "press" | "close" | "field" | "choose" | "click" | "go" | "enter" | "leave" |
// "aim", ...}
ActionLine ScenarioLineFor(const nlohmann::json& body, const emu::sim::Simulation& simulation);

}  // namespace emu::view
