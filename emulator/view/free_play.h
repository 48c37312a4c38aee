// Free play in the browser view: the officer starts at the Los Santos police base, beside a patrol
// car he can get into, with the streets peopled; the page drives everything after that.
#pragma once

#include "emulator/sim/scenario.h"

namespace emu::view {

emu::sim::Scenario FreePlayScenario();

}  // namespace emu::view
