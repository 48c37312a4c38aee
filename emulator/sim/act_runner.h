// Plays a scenario's acts. A single act runs in this process; several acts each run in a child
// process of their own, one after the other, so that every act starts from a freshly loaded mod
// and a fresh game, as a new session on the device would.
#pragma once

#include <vector>

#include "options.h"
#include "scenario.h"

namespace emu::sim {

// The exit status of the run: the worst of the acts' (0 passed, 1 failed, 2 cannot run, 3 crashed).
int RunActs(const Options& options, const std::vector<Scenario>& acts);

}  // namespace emu::sim
