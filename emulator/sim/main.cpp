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
    ParseResult scenario = parsed.options.scenarioPath.empty()
                               ? ParseScenario("demo", DemoScenarioText(!parsed.options.noMenu))
                               : LoadScenarioFile(parsed.options.scenarioPath);
    if (!scenario.errors.empty()) {
        for (const std::string& error : scenario.errors) std::fprintf(stderr, "%s\n", error.c_str());
        std::fprintf(stderr, "corvane-sim: the scenario has %zu error(s); nothing was run\n", scenario.errors.size());
        return kExitCannotRun;
    }
    return RunActs(parsed.options, scenario.acts);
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
