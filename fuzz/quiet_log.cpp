// Linked into every fuzz target. The stand-in log keeps every line for the simulator's checks; a
// fuzz run logs millions, and kept they would grow the process until libFuzzer's memory limit took
// the growth for a finding of the mod's. So nothing is kept, and a run that ends with lines kept
// anyway (a target or a library turned keeping back on) fails.
#include <cstdio>
#include <cstdlib>

#include "emulator/log/log.h"

namespace {

void FailIfLinesWereKept() {
    const size_t kept = emu::log::Lines().size();
    if (kept == 0) return;
    std::fprintf(stderr, "fuzz: the stand-in log kept %zu lines; nothing may keep them in a fuzz run\n", kept);
    std::_Exit(1);
}

struct QuietLog {
    QuietLog() {
        emu::log::SetKeepLines(false);
        std::atexit(FailIfLinesWereKept);
    }
};

const QuietLog s_quietLog;

}  // namespace
