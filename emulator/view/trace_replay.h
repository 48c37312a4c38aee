// Replays the trace of an earlier run in the browser view: the timeline with a time slider, and
// at the slider's time the screen and the world as far as the trace tells them (message lines,
// windows and their rows, widgets, and the peds and vehicles where they appeared).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "view_hub.h"

namespace emu::view {

class TraceReplay {
public:
    // False, with the reason, when the file cannot be read or holds no event.
    bool Load(const std::string& path, std::string& error);
    // Answers the page until the simulator is told to stop.
    void Serve(ViewHub& hub);

    // The view's state at a time of the trace.
    nlohmann::json StateAt(uint64_t timeMs) const;
    uint64_t Duration() const { return m_events.empty() ? 0 : m_events.back().value("time_ms", uint64_t(0)); }

private:
    Reply Handle(const Request& request);
    std::string AssetFor(const std::string& texture) const;

    std::string m_path;
    std::vector<nlohmann::json> m_events;
    uint64_t m_position = 0;
};

}  // namespace emu::view
