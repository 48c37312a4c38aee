// The stand-in Android log (liblog.so). Every line written through __android_log_write is kept
// with its priority and tag so that the simulator and the tests can read what the mod logged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "src/host/android_log.h"

namespace emu::log {

struct LogLine {
    int priority = 0;
    std::string tag;
    std::string text;
};

const std::vector<LogLine>& Lines();
void ClearLines();
// Whether Lines() keeps every line (the default); without, the listener and the echo still see each.
void SetKeepLines(bool keep);
// Called for every new line after it was stored (the simulator's timeline); empty to remove.
void SetListener(std::function<void(const LogLine&)> listener);
// Also print each line to stderr (off by default).
void SetEcho(bool toStderr);

}  // namespace emu::log
