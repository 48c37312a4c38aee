/*
 * Stamps events with the current frame and time and sends them to up to three places: stdout, the
 * line listener and a JSON trace file. Event and Problem go through Write, which decides about
 * printing and then hands over to Trace, while Detail skips stdout and Print skips the trace.
 * SetPosition has to run before an event is reported, since the stamp comes from the stored
 * position. The trace stays off until OpenTrace succeeds.
 */
#include "timeline.h"

#include <cerrno>
#include <cstring>

#include "text_util.h"

namespace emu::sim {

// The number is turned into text here, so the trace carries at most three decimals. The true flag
// makes Trace write it without quotes.
TraceField TraceField::Number(std::string key, double value) { return {std::move(key), FormatNumber(value), true}; }

std::string JsonEscape(const std::string& text) {
    std::string result;
    result.reserve(text.size() + 2);
    // Unsigned matters: with a signed char, UTF-8 bytes from 0x80 up would be negative and pass
    // the test for control characters below.
    for (unsigned char c : text) {
        switch (c) {
            case '"': result += "\\\""; break;
            case '\\': result += "\\\\"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '\t': result += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    result += buffer;
                } else {
                    result += char(c);  // UTF-8 passes through as it is
                }
        }
    }
    return result;
}

Timeline::~Timeline() {
    if (m_trace) std::fclose(m_trace);
}

bool Timeline::OpenTrace(const std::string& path, bool append, std::string& error) {
    // Append mode keeps the lines of an earlier run, write mode empties the file. On failure
    // m_trace stays null, which turns Trace into a no-op.
    m_trace = std::fopen(path.c_str(), append ? "a" : "w");
    if (!m_trace) {
        error = "cannot write the trace file " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string Timeline::Position() const { return FormatTime(m_timeMs) + " frame " + std::to_string(m_frame); }

void Timeline::Event(const std::string& event, const std::string& text, const std::vector<TraceField>& fields) {
    Write(false, event, text, fields);
}

void Timeline::Print(const std::string& event, const std::string& text) {
    // The listener is served before the quiet test, so quiet silences only stdout.
    if (m_lineListener) m_lineListener(event, Line(event, text), true);
    if (m_quiet) return;
    std::fprintf(stdout, "%s %6u  %-10s %s\n", FormatTime(m_timeMs).c_str(), m_frame, event.c_str(), text.c_str());
    std::fflush(stdout);
}

std::string Timeline::Line(const std::string& event, const std::string& text) const {
    char head[64];
    // Only the head passes through the fixed buffer. The text is appended afterwards, so its
    // length is not limited by it.
    std::snprintf(head, sizeof head, "%s %6u  %-10s ", FormatTime(m_timeMs).c_str(), m_frame, event.c_str());
    return head + text;
}

void Timeline::Detail(const std::string& event, const std::string& text, const std::vector<TraceField>& fields) {
    if (m_lineListener) m_lineListener(event, Line(event, text), false);
    Trace(event, text, fields);
}

void Timeline::Problem(const std::string& event, const std::string& text, const std::vector<TraceField>& fields) {
    Write(true, event, text, fields);
}

void Timeline::Plain(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (m_lineListener) m_lineListener("", text, true);
}

void Timeline::Write(bool always, const std::string& event, const std::string& text,
                     const std::vector<TraceField>& fields) {
    // The line is formatted only when stdout or the listener will take it. A quiet run without a
    // listener goes straight to the trace.
    if (always || !m_quiet || m_lineListener) {
        const std::string line = Line(event, text);
        if (always || !m_quiet) {
            std::fprintf(stdout, "%s\n", line.c_str());
            // Flushed line by line so that the timeline is complete up to a crash of the mod.
            std::fflush(stdout);
        }
        // The flag stays true in a quiet run as well: it tells this kind of line from those of
        // Detail.
        if (m_lineListener) m_lineListener(event, line, true);
    }
    Trace(event, text, fields);
}

void Timeline::Trace(const std::string& event, const std::string& text, const std::vector<TraceField>& fields) {
    if (!m_trace) return;
    std::string line = "{\"time_ms\":" + std::to_string(m_timeMs) + ",\"frame\":" + std::to_string(m_frame) +
                       ",\"event\":\"" + JsonEscape(event) + "\",\"text\":\"" + JsonEscape(text) + "\"";
    for (const TraceField& field : fields) {
        line += ",\"" + JsonEscape(field.key) + "\":";
        // Numbers and flags go in raw, giving "x":12.5 or "on":true. Texts are quoted and escaped.
        line += field.isNumber ? field.value : "\"" + JsonEscape(field.value) + "\"";
    }
    line += "}\n";
    // Written through the stream's buffer without a flush. The destructor's fclose writes out what
    // is left.
    std::fputs(line.c_str(), m_trace);
}

}  // namespace emu::sim
