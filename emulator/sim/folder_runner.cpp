/*
 * Plays one scenario in the current process, or a folder of them one after another with a fork for
 * each file. The child sends its output into a temporary file and ends with the run's status; the
 * parent waits, turns the status into a word and picks the lines that tell of trouble out of that
 * file. A crash thus ends one file's run while the folder's loop goes on. Statuses are compared as
 * numbers, and the highest becomes the folder's own.
 */
#include "folder_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

#include "act_runner.h"
#include "crash_guard.h"
#include "demo.h"
#include "scenario.h"
#include "simulation.h"

namespace emu::sim {

namespace {

// Statuses without a case here, such as kExitCannotRun, read as NOT RUN.
std::string ResultWord(int status) {
    switch (status) {
        case kExitPassed: return "PASSED";
        case kExitFailed: return "FAILED";
        case kCrashExitStatus: return "CRASHED";
        default: return "NOT RUN";
    }
}

// The lines of a run's output that say what went wrong: its failed expectations, its errors.
std::vector<std::string> ProblemLines(std::FILE* output) {
    std::vector<std::string> problems;
    std::rewind(output);
    // A line longer than 4095 characters arrives in pieces, and a later piece is tested as if it
    // were a line of its own.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, output)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        const bool failure = line.rfind("    line ", 0) == 0;
        // A line holding this text is exempt from the error tests below, so a ".scn:" in it does
        // not make it a problem; the failure test still applies.
        const bool header = line.find(", seed ") != std::string::npos;
        const bool error =
            !header && (line.find(": cannot ") != std::string::npos || line.rfind("corvane-sim: ", 0) == 0 ||
                        line.find(".scn:") != std::string::npos || line.find("the mod crashed") != std::string::npos);
        if (failure || error) problems.push_back(line);
    }
    return problems;
}

int PlayFileInChild(const Options& options, const std::string& path, std::vector<std::string>& problems) {
    std::FILE* output = std::tmpfile();
    if (!output) {
        problems.push_back("cannot make a file for the run's output: " + std::string(std::strerror(errno)));
        return kExitCannotRun;
    }
    // Text still buffered at the fork would be copied into the child and written a second time
    // when the child flushes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        problems.push_back("cannot start the run: " + std::string(std::strerror(errno)));
        std::fclose(output);
        return kExitCannotRun;
    }
    if (child == 0) {
        // Both processes share the open file, so the parent can rewind its own handle and read
        // what the child wrote.
        dup2(fileno(output), STDOUT_FILENO);
        dup2(fileno(output), STDERR_FILENO);
        Options fileOptions = options;
        fileOptions.scenarioPath = path;
        int status = kExitCannotRun;
        try {
            status = RunScenario(fileOptions);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "corvane-sim: %s\n", error.what());
        }
        // _Exit neither flushes stdio nor runs exit handlers, so without this flush the end of the
        // child's output would be lost.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    int waitStatus = 0;
    // A signal handled by the parent can interrupt the wait; the child is still running then, so
    // wait again.
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {}
    // A child ended by a signal has no exit status of its own and counts as crashed.
    const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kCrashExitStatus;
    problems = ProblemLines(output);
    std::fclose(output);
    return status;
}

}  // namespace

int RunScenario(const Options& options) {
    ParseResult scenario = options.scenarioPath.empty() ? ParseScenario("demo", DemoScenarioText(!options.noMenu))
                                                        : LoadScenarioFile(options.scenarioPath);
    // One error is enough to keep the whole scenario from being played, its valid steps included.
    if (!scenario.errors.empty()) {
        for (const std::string& error : scenario.errors) std::fprintf(stderr, "%s\n", error.c_str());
        std::fprintf(stderr, "corvane-sim: the scenario has %zu error(s); nothing was run\n", scenario.errors.size());
        return kExitCannotRun;
    }
    return RunActs(options, scenario.acts);
}

int RunFolder(const Options& options, const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".scn" && entry.is_regular_file(error)) files.push_back(entry.path().string());
    if (error) {
        std::fprintf(stderr, "corvane-sim: cannot read the folder %s: %s\n", folder.c_str(), error.message().c_str());
        return kExitCannotRun;
    }
    if (files.empty()) {
        std::fprintf(stderr, "corvane-sim: the folder %s holds no .scn file\n", folder.c_str());
        return kExitCannotRun;
    }
    // The directory iterator gives no particular order; sorting keeps the report the same from run
    // to run.
    std::sort(files.begin(), files.end());
    std::printf("corvane-sim: %zu scenarios in %s\n", files.size(), folder.c_str());
    int worst = kExitPassed;
    size_t passed = 0;
    for (const std::string& path : files) {
        std::vector<std::string> problems;
        const int status = PlayFileInChild(options, path, problems);
        std::printf("  %-8s %s\n", ResultWord(status).c_str(), std::filesystem::path(path).filename().c_str());
        if (status != kExitPassed)
            for (const std::string& problem : problems) std::printf("             %s\n", problem.c_str());
        std::fflush(stdout);
        worst = std::max(worst, status);
        passed += status == kExitPassed ? 1 : 0;
    }
    std::printf("result: %s (%zu of %zu passed)\n", worst == kExitPassed ? "PASSED" : "FAILED", passed, files.size());
    return worst;
}

}  // namespace emu::sim
