// Command-line options of corvane-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu::sim {

// Which of the mod's log lines the printed timeline shows; the trace and the log conditions keep
// every line whatever it shows.
enum class LogLines { All, Warnings, None };

struct Options {
    std::optional<uint32_t> seed;  // unset: the scenario's seed, else 1
    std::string modPath;           // empty: libCorvaneTrell_64.so next to the simulator
    std::string dataRoot;          // empty: a fresh temporary data root for this run
    std::string commandLogPath;
    std::string tracePath;
    std::string heapLogPath;   // empty: no heap log
    std::string scenarioPath;  // empty: the bundled demo
    std::string language;      // empty: the menu library's default
    // --clock: the device's clock (seconds since 1970, UTC) for a scenario without a clock line;
    // unset: the real clock.
    std::optional<int64_t> clock;
    uint32_t frameMs = 33;
    LogLines logLines = LogLines::Warnings;
    bool noMenu = false;
    bool quiet = false;
    bool echoLog = false;
    bool keepData = false;
    bool help = false;
    bool printDemo = false;
    bool listConditions = false;
    bool appendOutputs = false;  // set by the act runner: later acts add to the command log and trace
    // The browser view: --serve [PORT] (0: a free port); with --trace FILE it replays that trace.
    bool serve = false;
    bool demo = false;  // --demo: the bundled demo, also in the browser view
    uint16_t servePort = 0;
    std::string listenAddress = "127.0.0.1";
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);
// Sets options.clock from "2031-06-15[ 08:30]"; returns the error to print (naming `source`), or "".
std::string ApplyClock(Options& options, const std::string& value, const std::string& source);
std::string UsageText();

}  // namespace emu::sim
