// corvane-sim: plays the mod library on the stand-in platform, from a scenario file or the demo.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "condition_table.h"
#include "demo.h"
#include "folder_runner.h"
#include "options.h"
#include "simulation.h"  // exit statuses
#ifdef CORVANE_WITH_VIEW
#include "emulator/view/serve.h"
#endif

namespace {

// The demo as --print-demo shows it: numbered as the reports number its lines.
std::string NumberedLines(const std::string& text) {
    // Lines are counted from 1. A newline at the very end opens no further line, so "a\nb" and
    // "a\nb\n" both give two numbered lines, while an empty line in the middle keeps its number.
    std::string numbered;
    int line = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Without a final newline the last line ends with the text; start then moves past the size
        // and ends the loop.
        if (end == std::string::npos) end = text.size();
        char number[16];
        std::snprintf(number, sizeof number, "%4d  ", ++line);
        numbered += number + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return numbered;
}

int RunSimulator(const std::vector<std::string>& arguments) {
    using namespace emu::sim;
    ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "corvane-sim: %s\n\n%s", parsed.error.c_str(), UsageText().c_str());
        return kExitCannotRun;
    }
    // The clock from the environment, so that a whole test suite can be played on another date.
    const char* clockFromEnvironment = std::getenv("CORVANE_SIM_CLOCK");
    if (!parsed.options.clock && clockFromEnvironment && *clockFromEnvironment) {
        const std::string error = ApplyClock(parsed.options, clockFromEnvironment, "CORVANE_SIM_CLOCK");
        if (!error.empty()) {
            std::fprintf(stderr, "corvane-sim: %s\n", error.c_str());
            return kExitCannotRun;
        }
    }
    if (parsed.options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitPassed;
    }
    if (parsed.options.listConditions) {
        std::fputs(ConditionUsages().c_str(), stdout);
        return kExitPassed;
    }
    if (parsed.options.printDemo) {
        std::fputs(NumberedLines(DemoScenarioText(!parsed.options.noMenu)).c_str(), stdout);
        return kExitPassed;
    }
    if (parsed.options.demo && !parsed.options.scenarioPath.empty()) {
        std::fprintf(stderr, "corvane-sim: --demo and a scenario file cannot be played at once\n");
        return kExitCannotRun;
    }
    if (parsed.options.serve) {
#ifdef CORVANE_WITH_VIEW
        return emu::view::Serve(parsed.options);
#else
        std::fprintf(stderr, "corvane-sim: this build has no browser view (it needs cpp-httplib and nlohmann-json)\n");
        return kExitCannotRun;
#endif
    }
    std::error_code error;
    const std::string& path = parsed.options.scenarioPath;
    if (!path.empty() && std::filesystem::is_directory(path, error)) return RunFolder(parsed.options, path);
    return RunScenario(parsed.options);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // An exception that gets this far ends as the status for a run that could not be made, not as
    // a failed expectation.
    try {
        return RunSimulator(arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane-sim: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "corvane-sim: unexpected failure\n");
    }
    return emu::sim::kExitCannotRun;
}
