// Replays the trace of an earlier run in the browser view: the timeline with a time slider, and
// at the slider's time the screen and the world as far as the trace tells them (message lines,
// windows and their rows, widgets, the peds and vehicles where they appeared, and the player and
// his path up to then where the trace tells his place). A trace of a
// scenario with acts holds them one after the other, each starting again at 0: each is a chapter
// of its own, with its own length. The replay plays forward at 1x, 4x or as fast as possible.
#pragma once

#include <chrono>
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

    // The view's state at a time of an act of the trace.
    nlohmann::json StateAt(size_t act, uint64_t timeMs) const;
    size_t ActCount() const { return m_acts.size(); }
    uint64_t Duration(size_t act) const { return act < m_acts.size() ? m_acts[act].durationMs : 0; }

    // What the page asks: a seek ({"act", "timeMs"}) or a control ({"command": play, pause, speed}).
    Reply Handle(const Request& request);
    // Moves a playing replay on by the time that passed; true when the position changed.
    bool Advance(std::chrono::milliseconds elapsed);

private:
    struct Act {
        size_t begin = 0;  // its events: [begin, end)
        size_t end = 0;
        uint64_t durationMs = 0;
        nlohmann::json marks = nlohmann::json::array();  // [{timeMs, kind, text}]
    };

    void SplitIntoActs();
    nlohmann::json ActsJson() const;
    std::string AssetFor(const std::string& texture) const;

    std::string m_path;
    std::vector<nlohmann::json> m_events;
    std::vector<Act> m_acts;
    size_t m_act = 0;
    uint64_t m_position = 0;
    bool m_playing = false;
    int m_speed = 1;  // 1, 4, or 0 for as fast as possible
};

}  // namespace emu::view
