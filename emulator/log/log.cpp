// Keeps every line the processes' libraries log, and optionally echoes it to stderr.
#include "emulator/log/log.h"

#include <cstdio>
#include <utility>

namespace emu::log {
namespace {

struct LogState {
    std::vector<LogLine> lines;
    std::function<void(const LogLine&)> listener;
    bool echo = false;
    bool keep = true;
    bool inListener = false;
};

// The one log of the process: __android_log_write has no context argument to carry it.
LogState& State() {
    static LogState state;
    return state;
}

const char* PriorityLetter(int priority) {
    switch (priority) {
        case ANDROID_LOG_VERBOSE: return "V";
        case ANDROID_LOG_DEBUG: return "D";
        case ANDROID_LOG_INFO: return "I";
        case ANDROID_LOG_WARN: return "W";
        case ANDROID_LOG_ERROR: return "E";
        case ANDROID_LOG_FATAL: return "F";
        default: return "?";
    }
}

}  // namespace

const std::vector<LogLine>& Lines() { return State().lines; }

void ClearLines() { State().lines.clear(); }

void SetListener(std::function<void(const LogLine&)> listener) { State().listener = std::move(listener); }

void SetEcho(bool toStderr) { State().echo = toStderr; }

void SetKeepLines(bool keep) {
    State().keep = keep;
    if (!keep) State().lines.clear();
}

namespace {

int Write(int priority, const char* tag, const char* text) {
    LogState& state = State();
    LogLine line{priority, tag ? tag : "", text ? text : ""};
    if (state.keep) state.lines.push_back(line);
    if (state.echo) {
        std::fprintf(stderr, "%s/%s: %s\n", PriorityLetter(priority), line.tag.c_str(), line.text.c_str());
    }
    // A listener that logs itself would otherwise recurse without end; its lines are kept only.
    if (state.listener && !state.inListener) {
        state.inListener = true;
        // The logging library must not throw into a C caller, whatever the listener does.
        try {
            state.listener(line);
        } catch (...) {
            std::fprintf(stderr, "log listener threw\n");
        }
        state.inListener = false;
    }
    return 1;
}

}  // namespace
}  // namespace emu::log

extern "C" __attribute__((visibility("default"))) int __android_log_write(int priority, const char* tag,
                                                                          const char* text) {
    try {
        return emu::log::Write(priority, tag, text);
    } catch (...) {
        return -1;  // out of memory: the line is lost, the caller goes on
    }
}
