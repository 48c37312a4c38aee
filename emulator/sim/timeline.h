// The run's timeline: readable lines on stdout and, when asked, the same events as JSON lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace emu::sim {

struct TraceField {
    std::string key;
    std::string value;
    bool isNumber = false;

    static TraceField Text(std::string key, std::string value) { return {std::move(key), std::move(value), false}; }
    static TraceField Number(std::string key, double value);
    static TraceField Flag(std::string key, bool value) { return {std::move(key), value ? "true" : "false", true}; }
};

std::string JsonEscape(const std::string& text);

class Timeline {
public:
    Timeline() = default;
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    void SetQuiet(bool quiet) { m_quiet = quiet; }
    // Hears every line as the terminal shows it, even when quiet: the event kind ("" for plain
    // text), the line, and whether it is printed (false: traced only, such as the mod's log lines
    // below warning).
    using LineListener = std::function<void(const std::string& event, const std::string& line, bool printed)>;
    void SetLineListener(LineListener listener) { m_lineListener = std::move(listener); }
    bool OpenTrace(const std::string& path, bool append, std::string& error);
    bool Tracing() const { return m_trace != nullptr; }

    void SetPosition(uint32_t frame, uint64_t timeMs) {
        m_frame = frame;
        m_timeMs = timeMs;
    }
    uint32_t Frame() const { return m_frame; }
    uint64_t TimeMs() const { return m_timeMs; }
    std::string Position() const;  // "00:03.300 frame 100"

    // An event: printed unless quiet, and traced. `event` is a short kind such as "log" or "widget".
    void Event(const std::string& event, const std::string& text, const std::vector<TraceField>& fields = {});
    // Printed unless quiet, not traced: a line that sums up events traced one by one.
    void Print(const std::string& event, const std::string& text);
    // Traced only: detail that would flood the printed timeline.
    void Detail(const std::string& event, const std::string& text, const std::vector<TraceField>& fields = {});
    // Failures and errors are printed even when quiet.
    void Problem(const std::string& event, const std::string& text, const std::vector<TraceField>& fields = {});
    // Plain text for the header and the summary (not traced, always printed).
    void Plain(const std::string& text);

private:
    void Trace(const std::string& event, const std::string& text, const std::vector<TraceField>& fields);
    std::string Line(const std::string& event, const std::string& text) const;  // as the terminal shows it
    void Write(bool always, const std::string& event, const std::string& text, const std::vector<TraceField>& fields);

    bool m_quiet = false;
    LineListener m_lineListener;
    std::FILE* m_trace = nullptr;
    uint32_t m_frame = 0;
    uint64_t m_timeMs = 0;
};

}  // namespace emu::sim
