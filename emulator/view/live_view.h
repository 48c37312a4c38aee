// The browser view's side of a live run, on the simulation's thread: paces the frames (paused,
// one frame at a time, 1x, 4x or as fast as possible), publishes the screen and the world to the
// page, plays the page's actions as scenario steps and keeps the session's recording.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/sim/live_session.h"
#include "emulator/sim/simulation.h"
#include "recording.h"
#include "view_hub.h"
#include "world_json.h"

namespace emu::view {

// Thrown out of the frames when the simulator is told to stop (Ctrl-C, SIGTERM), so that the run
// unwinds and its temporary data root goes. It never passes through the mod: frames end in it.
struct ViewStopped {};

// Set from the signal handlers of corvane-sim --serve.
void RequestStop();
bool StopRequested();

// How the frames are paced; kept from one act to the next.
struct Pace {
    bool paused = false;
    double speed = 1;         // 0.5, 1, 2, 4, or 0 for as fast as possible
    bool untilEvent = false;  // as fast as possible until a window, a message line or a failure
};

class LiveView final : public emu::sim::LiveSession {
public:
    // keepPlaying: once the scenario's steps are over the run goes on, driven by the page, until
    // the process is stopped (the last act, or free play); otherwise the act ends with its steps.
    LiveView(ViewHub& hub, std::string title, bool keepPlaying, uint32_t frameMs, Pace& pace);

    void Started(emu::sim::Simulation& simulation) override;
    void StepRan(const emu::sim::Step& step) override;
    void FrameDone() override;
    void StepsDone() override;
    // A line of the timeline: with "run until the next event" set, a window, a message line or
    // a failed check pauses the run.
    void LineAdded(const std::string& event);

private:
    using Clock = std::chrono::steady_clock;

    void Publish(bool now);
    nlohmann::json State() const;
    void ServeRequests(std::chrono::milliseconds wait);
    Reply Handle(const Request& request);
    Reply Act(const nlohmann::json& body);
    Reply Control(const nlohmann::json& body);
    void WaitForNextFrame();
    void NoteWhatTheScreenTells();
    void NoteTappedOwner(const std::vector<std::string>& lines);

    ViewHub& m_hub;
    std::string m_title;
    bool m_keepPlaying;
    uint32_t m_frameMs;
    emu::sim::Simulation* m_simulation = nullptr;
    WorldLegend m_legend;
    std::string m_modFolder;
    Recording m_recording;
    bool m_stepsDone = false;
    Pace& m_pace;
    bool m_stepWanted = false;
    double m_speedBeforeUntil = 1;
    Clock::time_point m_nextFrame;
    Clock::time_point m_lastPublished;
    // What the mod has shown of the peds and vehicles, by handle: the cards that name their ped
    // (an RG's, a CNH's) and the windows opened from a ped's or vehicle's button.
    nlohmann::json m_records = nlohmann::json::object();
    int m_tappedOwner = 0;  // the ped or vehicle whose button the page tapped last
    int m_newestWindow = 0;
};

}  // namespace emu::view
