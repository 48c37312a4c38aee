#include "serve.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "emulator/sim/crash_guard.h"
#include "emulator/sim/demo.h"
#include "emulator/sim/simulation.h"
#include "free_play.h"
#include "live_view.h"
#include "trace_replay.h"
#include "view_hub.h"
#include "view_server.h"

namespace emu::view {

namespace {

using emu::sim::kExitCannotRun;

void OnStopSignal(int) { RequestStop(); }

// Ctrl-C and SIGTERM end the run cleanly; waits they interrupt return, so that the parent of
// several acts can pass the stop on.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART an interrupted waitpid returns with EINTR, which the loop in ServeActs
    // relies on to notice a stop.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool BindServer(ViewServer& server, const emu::sim::Options& options) {
    std::string error;
    if (!server.Bind(options.listenAddress, options.servePort, error)) {
        std::fprintf(stderr, "corvane-sim: %s\n", error.c_str());
        return false;
    }
    std::printf("corvane-sim: the browser view is at http://%s:%u/\n", options.listenAddress.c_str(),
                unsigned(server.Port()));
    std::fflush(stdout);
    return true;
}

// The second of three acts of "demo", titled "Night", becomes "demo, act 2 of 3: Night"; a lone
// act gets no count.
std::string ActTitle(const emu::sim::Scenario& act, size_t index, size_t count) {
    std::string title = act.name;
    if (count > 1) title += ", act " + std::to_string(index + 1) + " of " + std::to_string(count);
    if (!act.actTitle.empty()) title += ": " + act.actTitle;
    return title;
}

// In a child process (one act of several) the act ends with the process, without stopping the
// server: its listening socket is the parent's, kept for the next act.
int PlayAct(ViewServer& server, const emu::sim::Options& options, const emu::sim::Scenario& act,
            const std::string& title, bool last, Pace& pace, bool inChild) {
    ViewHub hub(std::to_string(getpid()));
    int status = kExitCannotRun;
    {
        emu::sim::Simulation simulation(options, act);
        LiveView view(hub, title, last, options.frameMs, pace);
        simulation.GetTimeline().SetLineListener(
            [&hub, &simulation, &view](const std::string& event, const std::string& line, bool printed) {
                view.LineAdded(event);
                // Of what the terminal does not print, the page offers the mod's log lines.
                if (!printed && event.compare(0, 3, "log") != 0) return;
                const emu::sim::Timeline& timeline = simulation.GetTimeline();
                hub.AddLine({{"timeMs", timeline.TimeMs()},
                             {"frame", timeline.Frame()},
                             {"event", event},
                             {"text", line},
                             {"printed", printed}});
            });
        simulation.SetLiveSession(&view);
        server.Start(hub);
        try {
            status = simulation.Run();
        } catch (const ViewStopped&) {
            std::printf("corvane-sim: stopped\n");
            status = emu::sim::kExitPassed;
        }
    }
    // The run and its data root are gone; the server's threads may still be reading the hub.
    if (inChild) {
        // The pages' event streams end cleanly, so that they reconnect to the next act.
        hub.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::fflush(nullptr);
        _exit(status);
    }
    server.Stop();
    return status;
}

// A child must end here rather than return into the loop of ServeActs, where it would go on to
// fork acts itself. With inChild set, PlayAct exits the process on its own, so the lines after the
// try are reached when it threw.
[[noreturn]] void PlayActInChild(ViewServer& server, const emu::sim::Options& options, const emu::sim::Scenario& act,
                                 const std::string& title, bool last, Pace& pace) {
    try {
        PlayAct(server, options, act, title, last, pace, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane-sim: %s\n", error.what());
    }
    std::fflush(nullptr);
    _exit(kExitCannotRun);
}

}  // namespace

int ServeActs(const emu::sim::Options& options, const std::vector<emu::sim::Scenario>& acts) {
    ViewServer server;
    if (!BindServer(server, options)) return kExitCannotRun;
    CatchStopSignals();
    if (acts.size() == 1) {
        Pace pace;
        return PlayAct(server, options, acts.front(), ActTitle(acts.front(), 0, 1), true, pace, false);
    }
    // The acts' processes share the pace, so that a run played as fast as possible stays so.
    void* shared = mmap(nullptr, sizeof(Pace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::fprintf(stderr, "corvane-sim: cannot share the pace between the acts: %s\n", std::strerror(errno));
        return kExitCannotRun;
    }
    // A default Pace runs at 1x, not paused. Because the mapping is shared, what one child writes
    // is there for the next; ordinary memory would become a private copy at the fork.
    Pace& pace = *new (shared) Pace;

    int worst = emu::sim::kExitPassed;
    for (size_t index = 0; index < acts.size(); ++index) {
        emu::sim::Options actOptions = options;
        actOptions.appendOutputs = index > 0;
        // Text still in the stdio buffers would be copied by fork and could come out twice.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::fprintf(stderr, "corvane-sim: cannot start act %zu: %s\n", index + 1, std::strerror(errno));
            return kExitCannotRun;
        }
        if (child == 0)
            PlayActInChild(server, actOptions, acts[index], ActTitle(acts[index], index, acts.size()),
                           index + 1 == acts.size(), pace);
        int waitStatus = 0;
        bool stopPassedOn = false;
        // A signal breaks off waitpid and the loop resumes it, so the child is still waited for
        // after a stop. The flag keeps further interrupts from sending SIGTERM again.
        while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
            if (StopRequested() && !stopPassedOn) {
                kill(child, SIGTERM);
                stopPassedOn = true;
            }
        }
        // A child killed by a signal has no exit status of its own and counts as a crash. The
        // highest status over the acts is returned: 0, 2 and 1 give 2.
        const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : emu::sim::kCrashExitStatus;
        if (status > worst) worst = status;
        if (StopRequested()) break;
    }
    munmap(shared, sizeof(Pace));
    return worst;
}

int Serve(const emu::sim::Options& options) {
    if (!options.tracePath.empty()) {
        if (!options.scenarioPath.empty() || options.demo) {
            std::fprintf(stderr, "corvane-sim: --serve --trace replays a trace; it plays no scenario besides\n");
            return kExitCannotRun;
        }
        return ServeTraceReplay(options);
    }
    std::vector<emu::sim::Scenario> acts;
    if (!options.demo && options.scenarioPath.empty()) {
        // Free play: the page drives the officer, on patrol in peopled streets.
        acts.push_back(FreePlayScenario());
    } else {
        emu::sim::ParseResult parsed =
            options.demo ? emu::sim::ParseScenario("demo", emu::sim::DemoScenarioText(!options.noMenu))
                         : emu::sim::LoadScenarioFile(options.scenarioPath);
        if (!parsed.errors.empty()) {
            for (const std::string& error : parsed.errors) std::fprintf(stderr, "%s\n", error.c_str());
            std::fprintf(stderr, "corvane-sim: the scenario has %zu error(s); nothing was run\n", parsed.errors.size());
            return kExitCannotRun;
        }
        acts = std::move(parsed.acts);
    }
    return ServeActs(options, acts);
}

int ServeTraceReplay(const emu::sim::Options& options) {
    TraceReplay replay;
    std::string error;
    // Loading comes first, so that an unreadable trace is reported before a port is taken.
    if (!replay.Load(options.tracePath, error)) {
        std::fprintf(stderr, "corvane-sim: %s\n", error.c_str());
        return kExitCannotRun;
    }
    ViewServer server;
    if (!BindServer(server, options)) return kExitCannotRun;
    CatchStopSignals();
    ViewHub hub("replay");
    server.Start(hub);
    replay.Serve(hub);
    server.Stop();
    return emu::sim::kExitPassed;
}

}  // namespace emu::view
