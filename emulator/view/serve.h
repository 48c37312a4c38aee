// corvane-sim --serve: the run in a browser view.
#pragma once

#include <vector>

#include "emulator/sim/options.h"
#include "emulator/sim/scenario.h"

namespace emu::view {

// corvane-sim --serve: the trace replay with --trace, else the scenario file, the demo (--demo)
// or free play (neither) in the live view. The exit status as without the view.
int Serve(const emu::sim::Options& options);

// Plays the acts with the view attached, one after the other, each in a process of its own as
// without the view; the last one (or free play) goes on until the simulator is stopped.
int ServeActs(const emu::sim::Options& options, const std::vector<emu::sim::Scenario>& acts);
// Replays the trace file of an earlier run (options.tracePath) with a time slider.
int ServeTraceReplay(const emu::sim::Options& options);

}  // namespace emu::view
