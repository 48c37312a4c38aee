// One run of the simulator: boots the platform and the mod as the device's loader would, plays the
// scenario's steps frame by frame, reports the timeline and a summary, and decides the exit status.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "command_recorder.h"
#include "condition_checker.h"
#include "data_root.h"
#include "frame_commands.h"
#include "live_session.h"
#include "mod_library.h"
#include "options.h"
#include "player_tracker.h"
#include "scenario.h"
#include "screen_watcher.h"
#include "timeline.h"
#include "world_watcher.h"

namespace emu::sim {

constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;
constexpr int kExitCannotRun = 2;

class Simulation {
public:
    Simulation(Options options, Scenario scenario);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    int Run();

    // Plays one step now, as the scenario's own steps are played (an action and the frames it
    // lets run, or a check); false when the run cannot go on (a wait until that timed out).
    bool RunStep(const Step& step);

    // ---- for a live view (see live_session.h) ----
    void SetLiveSession(LiveSession* session) { m_live = session; }
    void RunFrame();
    // Plays one action step from the view as a scenario step; false, with the reason, when it
    // found nothing to act on (which is then no failure of the run).
    bool RunLiveStep(const Step& step, std::string& error);
    Timeline& GetTimeline() { return m_timeline; }
    const Scenario& GetScenario() const { return m_scenario; }
    uint32_t Seed() const { return m_seed; }
    const FrameCommands& GetFrameCommands() const { return m_frameCommands; }
    std::string ModFolder() const { return m_dataRoot.ModFolder(); }
    ConditionChecker Checker() const;
    const SceneNames& Names() const { return m_names; }

private:
    bool PrepareOutputs(std::string& error);
    bool PrepareDataRoot(std::string& error);
    bool Boot(std::string& error);
    void WatchPlatform();
    void AfterChange();

    void RunSteps();
    void RunFramesFor(uint32_t durationMs);
    bool WaitUntil(const Step& step);
    void Expect(const Step& step);
    void Act(const Step& step, bool done, const std::string& failure);
    void SpawnVehicle(const Step& step);
    void SpawnPed(const Step& step);
    void SeatPassengers(const Step& step, int vehicle);
    void WalkTo(const Step& step);
    void Kill(const Step& step);
    void Stall(const Step& step);
    bool FindNamed(const Step& step, int& handle, bool& isVehicle);
    void Remove(const Step& step);
    // The radio's button opens the call on offer; the accept window's button answers it.
    void AnswerCallout(const Step& step);
    void Release(const Step& step);
    void Damage(const Step& step, int amount);
    // Names what a finder found when the step says "as NAME"; the text the timeline adds.
    std::string Bind(const Step& step, const CheckOutcome& outcome);
    int NamedPed(const std::string& name) const;  // 0 when unknown
    void PutPlayerIntoVehicle(const Step& step);
    void Fail(const Step& step, const std::string& message);
    std::string NameOnScreenAt(float x, float y) const;

    int PrintSummary();
    std::string SpeedText(uint64_t gameMs) const;
    // A line of the heap log once a minute of game time, and at the end.
    void LogHeap(bool final);

    Options m_options;
    Scenario m_scenario;
    bool m_withMenu = true;
    // The mod probes every ped handle for the targeted ped three times a second; those commands
    // are recorded only when the command log or a scenario step can see them.
    bool m_recordTargetingProbes = true;
    bool m_allCommandTextsSeen = true;
    std::chrono::steady_clock::time_point m_startedAt;
    uint32_t m_seed = 1;
    Timeline m_timeline;
    CommandRecorder m_commands;
    FrameCommands m_frameCommands;
    WorldWatcher m_worldWatcher{m_timeline};
    PlayerTracker m_playerTracker{m_timeline};
    DataRoot m_dataRoot;
    ModLibrary m_mod;
    std::unique_ptr<ScreenWatcher> m_watcher;
    SceneNames m_names;
    std::vector<std::string> m_failures;
    uint64_t m_framesRun = 0;
    uint64_t m_logLines = 0;
    int m_currentLine = 0;  // the scenario line being run, for the crash report
    std::unique_ptr<std::ofstream> m_heapLog;
    uint64_t m_nextHeapLogMs = 0;
    LiveSession* m_live = nullptr;
    std::string* m_liveError = nullptr;  // set while a view's step runs: where its failure goes
};

}  // namespace emu::sim
