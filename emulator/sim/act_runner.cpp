/*
 * Runs a list of acts and reduces their results to one exit status. With several acts, the parent
 * forks for each one, the child plays it and exits with its status, and the parent waits before
 * starting the next. That status is the only result passed back in memory terms; printed output
 * and logs are written by the child itself. The parent then prints a table and returns the highest
 * status, so the exit constants must grow with severity.
 */
#include "act_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "crash_guard.h"
#include "simulation.h"

namespace emu::sim {

namespace {

int RunOneAct(const Options& options, const Scenario& act) {
    Simulation simulation(options, act);
    return simulation.Run();
}

// Runs in the child: the act, then the child's exit (which also lets the sanitizers check it).
[[noreturn]] void PlayActAndExit(const Options& options, const Scenario& act) {
    // Stays in force if the act throws before returning a status, so a failed setup counts as not
    // run.
    int status = kExitCannotRun;
    try {
        status = RunOneAct(options, act);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane-sim: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "corvane-sim: unexpected failure\n");
    }
    std::fflush(nullptr);
    // The child carries a copy of RunActs' stack, so returning would make it go on with the
    // parent's loop. Leaving by std::exit still runs the exit handlers and static destructors.
    std::exit(status);
}

int WaitForAct(pid_t child) {
    int waitStatus = 0;
    // A signal handled by this process can interrupt the wait; the child is still running then, so
    // EINTR just waits again.
    while (waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "corvane-sim: lost the act's process: %s\n", std::strerror(errno));
            return kExitCannotRun;
        }
    }
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    std::printf("\nthe act's process ended by signal %d\n", WTERMSIG(waitStatus));
    // A child killed by a signal has no exit status of its own, so it is given the one for a
    // crash.
    return kCrashExitStatus;
}

std::string ResultWord(int status) {
    switch (status) {
        case kExitPassed: return "PASSED";
        case kExitFailed: return "FAILED";
        case kCrashExitStatus: return "CRASHED";
        default: return "NOT RUN";
    }
}

}  // namespace

int RunActs(const Options& options, const std::vector<Scenario>& acts) {
    // A lone act gets no heading or table, and its crash or exception is not contained by a child
    // process.
    if (acts.size() == 1) return RunOneAct(options, acts.front());

    std::vector<int> statuses;
    for (size_t index = 0; index < acts.size(); ++index) {
        const Scenario& act = acts[index];
        std::printf("%sact %zu of %zu: %s\n\n", index == 0 ? "" : "\n", index + 1, acts.size(), act.actTitle.c_str());
        Options actOptions = options;
        // The command log and the trace hold the acts one after the other.
        actOptions.appendOutputs = index > 0;
        // Text still buffered at the fork would be copied into the child and printed by both
        // processes.
        std::fflush(nullptr);
        pid_t child = fork();
        if (child < 0) {
            std::fprintf(stderr, "corvane-sim: cannot start act %zu: %s\n", index + 1, std::strerror(errno));
            statuses.push_back(kExitCannotRun);
            // Later acts are not tried. They have no entry in statuses, and the table shows them
            // as NOT RUN.
            break;
        }
        if (child == 0) PlayActAndExit(actOptions, act);
        // Waiting here keeps the acts from overlapping, which the shared output files depend on.
        statuses.push_back(WaitForAct(child));
    }

    int titleWidth = 0;
    for (const Scenario& act : acts) titleWidth = std::max(titleWidth, int(act.actTitle.size()));
    std::printf("\nacts\n");
    for (size_t index = 0; index < acts.size(); ++index) {
        int status = index < statuses.size() ? statuses[index] : kExitCannotRun;
        std::printf("  %zu. %-*s  %s\n", index + 1, titleWidth, acts[index].actTitle.c_str(),
                    ResultWord(status).c_str());
    }
    // Fewer statuses than acts means the loop broke off, so the result can't be better than
    // "cannot run". If act 2 of 3 can't start, there are two statuses for three acts.
    int worst = statuses.size() < acts.size() ? kExitCannotRun : kExitPassed;
    for (int status : statuses) worst = std::max(worst, status);
    std::printf("result: %s\n", worst == kExitPassed ? "PASSED" : "FAILED");
    return worst;
}

}  // namespace emu::sim
