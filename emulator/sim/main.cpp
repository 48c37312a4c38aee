// corvane-sim: plays the mod library on the stand-in platform, from a scenario file or the demo.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "act_runner.h"
#include "demo.h"
#include "options.h"
#include "scenario.h"
#include "simulation.h"   // exit statuses
#ifdef CORVANE_WITH_VIEW
#include "emulator/view/serve.h"
#endif

namespace {

int RunSimulator(const std::vector<std::string>& arguments) {
    using namespace emu::sim;
    ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "corvane-sim: %s\n\n%s", parsed.error.c_str(), UsageText().c_str());
        return kExitCannotRun;
    }
    if (parsed.options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitPassed;
    }
    const Options& options = parsed.options;
    if (options.demo && !options.scenarioPath.empty()) {
        std::fprintf(stderr, "corvane-sim: --demo and a scenario file cannot be played at once\n");
        return kExitCannotRun;
    }
#ifndef CORVANE_WITH_VIEW
    if (options.serve) {
        std::fprintf(stderr, "corvane-sim: this build has no browser view (it needs cpp-httplib and nlohmann-json)\n");
        return kExitCannotRun;
    }
#else
    if (options.serve && !options.tracePath.empty()) {
        if (!options.scenarioPath.empty() || options.demo) {
            std::fprintf(stderr, "corvane-sim: --serve --trace replays a trace; it plays no scenario besides\n");
            return kExitCannotRun;
        }
        return emu::view::ServeTraceReplay(options);
    }
#endif
    // With the view and no file, the officer goes on free patrol: no steps, the page drives him.
    const bool freePlay = options.serve && !options.demo && options.scenarioPath.empty();
    ParseResult scenario = freePlay                         ? ParseScenario("free play", "")
                           : options.scenarioPath.empty() ? ParseScenario("demo", DemoScenarioText(!options.noMenu))
                                                          : LoadScenarioFile(options.scenarioPath);
    if (!scenario.errors.empty()) {
        for (const std::string& error : scenario.errors) std::fprintf(stderr, "%s\n", error.c_str());
        std::fprintf(stderr, "corvane-sim: the scenario has %zu error(s); nothing was run\n", scenario.errors.size());
        return kExitCannotRun;
    }
#ifdef CORVANE_WITH_VIEW
    if (options.serve) return emu::view::ServeActs(options, scenario.acts);
#endif
    return RunActs(options, scenario.acts);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        return RunSimulator(arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane-sim: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "corvane-sim: unexpected failure\n");
    }
    return emu::sim::kExitCannotRun;
}
