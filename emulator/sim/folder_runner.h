// Plays every scenario file of a folder, each in a child process of its own, and prints one result
// line per file (with the failures of those that did not pass).
#pragma once

#include <string>

#include "options.h"

namespace emu::sim {

// Plays the scenario (or the bundled demo when options.scenarioPath is empty) in this process.
int RunScenario(const Options& options);
// The *.scn files directly in the folder, in name order; the exit status is the worst of theirs,
// 2 when the folder holds none.
int RunFolder(const Options& options, const std::string& folder);

}  // namespace emu::sim
