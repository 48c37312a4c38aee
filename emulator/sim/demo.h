// The bundled demo, played when corvane-sim is started without a scenario file.
#pragma once

#include <string>

namespace emu::sim {

// Scenario text of the demo; without the menu library the demo shows the mod staying inert.
std::string DemoScenarioText(bool withMenu);

}  // namespace emu::sim
