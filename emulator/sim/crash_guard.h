// Turns a crash inside the run (a fault in the mod, most likely) into a clear report with the
// timeline position and a non-zero exit, instead of a bare "Segmentation fault".
#pragma once

#include <cstdint>

namespace emu::sim {

constexpr int kCrashExitStatus = 3;

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (on an alternate stack,
// so a stack overflow is reported too).
void InstallCrashGuard();
// The position the report names; kept up to date by the run.
void SetCrashPosition(uint32_t frame, uint64_t timeMs, int scenarioLine);
// The run is over and the process is ending: a crash now (in a library's exit-time clean-up, or a
// sanitizer's exit report) is reported as such.
void SetCrashPhaseEnding();

}  // namespace emu::sim
