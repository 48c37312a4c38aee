#include "simulation.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "condition_checker.h"
#include "condition_table.h"
#include "crash_guard.h"
#include "device_clock.h"
#include "emulator/game/game.h"
#include "emulator/game/world.h"
#include "emulator/loader/loader.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "heap_counter.h"
#include "text_util.h"

#ifndef CORVANE_DATA_SOURCE_DIR
#define CORVANE_DATA_SOURCE_DIR ""
#endif

namespace emu::sim {

namespace {

constexpr int kLogPriorityWarning = 5;
constexpr int kLogPriorityError = 6;
constexpr int kLogPriorityFatal = 7;
constexpr float kPlayerFollowingSpeed = 20.0f;  // metres per second at most, unless the leader is faster

// Tested from the highest priority down, so a priority above fatal is still named FATAL and one
// below a warning is plain "log".
std::string LogEventName(int priority) {
    if (priority >= kLogPriorityFatal) return "log FATAL";
    if (priority >= kLogPriorityError) return "log ERROR";
    if (priority >= kLogPriorityWarning) return "log WARN";
    return "log";
}

// The reason a "close window" step found nothing to close.
std::string WhyWindowStaysOpen(const std::string& windowName) {
    // The list is searched from its end, so when several windows match, the last one listed is the
    // one named in the reason. An empty name matches the first window looked at.
    std::vector<emu::menu::WindowView> windows = emu::menu::Instance().Windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!windowName.empty() && it->name != windowName) continue;
        return "the window \"" + it->title + "\" has no close control; press one of its buttons";
    }
    return windowName.empty() ? "no window is open" : "no open window is named \"" + windowName + "\"";
}

// Rounds up, so a wait is never shorter than asked. With 33 ms frames, 100 ms gives (100 + 32) /
// 33 = 4 frames, or 132 ms; 0 ms gives no frame. frameMs must not be 0.
uint32_t FramesFor(uint32_t durationMs, uint32_t frameMs) { return (durationMs + frameMs - 1) / frameMs; }

std::string LogLinesNote(LogLines shown) {
    switch (shown) {
        case LogLines::All: return "";
        case LogLines::Warnings: return " (warnings and errors printed; --log all prints every line)";
        case LogLines::None: return " (none printed; --log all prints every line)";
    }
    return "";
}

std::string Seconds(uint64_t ms) { return FormatNumber(double(ms) / 1000.0) + "s"; }

}  // namespace

Simulation::Simulation(Options options, Scenario scenario)
    : m_options(std::move(options)), m_scenario(std::move(scenario)) {
    // The menu library is left out if either the command line or the scenario asks for that. The
    // members are read here, not the parameters, which were moved from above.
    m_withMenu = !(m_options.noMenu || m_scenario.noMenu);
    // A seed from the options wins over the scenario's, and 1 is used when neither gives one, so a
    // run without a seed is repeatable too.
    m_seed = m_options.seed ? *m_options.seed : m_scenario.seed ? *m_scenario.seed : 1;
    m_timeline.SetQuiet(m_options.quiet);
}

Simulation::~Simulation() {
    // The platform outlives this object (it is process-wide); nothing may call back into it.
    emu::log::SetListener(nullptr);
    emu::game::Game::Instance().SetCommandListener(nullptr);
    emu::game::Game::Instance().SetWorldEventListener(nullptr);
}

int Simulation::Run() {
    // Taken before any preparation, because SpeedText measures the whole run.
    m_startedAt = std::chrono::steady_clock::now();
    std::string error;
    // Each stage runs only if the one before it succeeded, and error holds the message of the
    // stage that stopped. Boot needs the data root, since the screen watcher is built with its
    // folder.
    if (!PrepareOutputs(error) || !PrepareDataRoot(error) || !Boot(error)) {
        m_timeline.Problem("ERROR", error);
        return kExitCannotRun;
    }
    if (m_live) m_live->Started(*this);
    RunSteps();
    if (m_withMenu) {
        // The last frame's operations are checked like every other frame's.
        emu::menu::Instance().EndFrame();
    }
    // Reports what closing the last frame brought up, so that those errors are counted before the
    // summary is printed.
    AfterChange();
    m_worldWatcher.Flush();
    LogHeap(true);
    // Free play in a live view has no steps to sum up.
    const bool freePlay = m_live && m_scenario.steps.empty();
    int status = freePlay ? kExitPassed : PrintSummary();
    // A live view may go on playing after the scenario's summary; the run's status stays its.
    if (m_live) m_live->StepsDone();
    SetCrashPhaseEnding();
    return status;
}

namespace {

const uint16_t kTargetingProbe = 0x0457;

// A pattern names a command by opcode or by name, and both forms have to be recognised. The cast
// to unsigned char is needed because toupper is undefined for negative char values.
bool PatternNamesTargetingProbe(const CommandPattern& pattern) {
    if (pattern.opcode == kTargetingProbe) return true;
    std::string name = pattern.text;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name == "IS_PLAYER_TARGETTING_CHAR";
}

// Whether a step looks at commands in a way the targeting probes could change.
bool StepsSeeTargetingProbes(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.kind != StepKind::Expect && step.kind != StepKind::WaitUntil) continue;
        const Condition& condition = step.condition;
        // A condition that reads all commands settles the answer at once. One that reads matching
        // commands matters only if its own pattern, or its "after" pattern, names the probe.
        if (condition.row->reads == CommandsRead::All) return true;
        if (condition.row->reads != CommandsRead::Matching) continue;
        if (PatternNamesTargetingProbe(condition.command)) return true;
        if (condition.after && PatternNamesTargetingProbe(*condition.after)) return true;
    }
    return false;
}

// Compares in place, without building upper-case copies, since AddNamedOpcode calls it for each
// entry of the command table.
bool SameNameIgnoringCase(const char* name, const std::string& text) {
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(text[i])))
            return false;
    }
    // The loop ends with the name, so this rejects a text that goes on: "GET" against "GETX" stops
    // at 3 while the size is 4.
    return i == text.size();
}

void AddNamedOpcode(const CommandPattern& pattern, std::set<uint16_t>& opcodes) {
    // A negative opcode means that the pattern gives a name instead of a number.
    if (pattern.opcode >= 0) {
        opcodes.insert(static_cast<uint16_t>(pattern.opcode));
        return;
    }
    // The search does not stop at the first match, so if several table entries share a name, all
    // their opcodes are kept. A name found nowhere adds nothing.
    for (const emu::game::CommandInfo& command : emu::game::Game::Commands()) {
        if (SameNameIgnoringCase(command.name, pattern.text)) opcodes.insert(command.opcode);
    }
}

// The opcodes the steps from `first` on look for.
std::set<uint16_t> OpcodesNamedBySteps(const std::vector<Step>& steps, size_t first) {
    std::set<uint16_t> opcodes;
    for (size_t i = first; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.kind != StepKind::Expect && step.kind != StepKind::WaitUntil) continue;
        if (step.condition.row->reads != CommandsRead::Matching) continue;
        AddNamedOpcode(step.condition.command, opcodes);
        if (step.condition.after) AddNamedOpcode(*step.condition.after, opcodes);
    }
    return opcodes;
}

}  // namespace

bool Simulation::PrepareOutputs(std::string& error) {
    // A command's texts are read by the command log, by the steps whose patterns name its opcode,
    // and for the first command by a step that asks whether any ran.
    m_allCommandTextsSeen = !m_options.commandLogPath.empty();
    m_commands.KeepOnly(OpcodesNamedBySteps(m_scenario.steps, 0));
    m_recordTargetingProbes = !m_options.commandLogPath.empty() || StepsSeeTargetingProbes(m_scenario.steps);
    if (!m_options.tracePath.empty() && !m_timeline.OpenTrace(m_options.tracePath, m_options.appendOutputs, error))
        return false;
    if (!m_options.commandLogPath.empty() &&
        !m_commands.OpenLog(m_options.commandLogPath, m_options.appendOutputs, error))
        return false;
    // The log's lines are kept only for a scenario that asks about them.
    bool asksAboutLog = false;
    for (const Step& step : m_scenario.steps)
        if ((step.kind == StepKind::Expect || step.kind == StepKind::WaitUntil) && step.condition.row != nullptr &&
            std::string(step.condition.row->words) == "log")
            asksAboutLog = true;
    emu::log::SetKeepLines(asksAboutLog);
    if (!m_options.heapLogPath.empty()) {
        m_heapLog = std::make_unique<std::ofstream>(m_options.heapLogPath,
                                                    m_options.appendOutputs ? std::ios::app : std::ios::trunc);
        if (!*m_heapLog) {
            error = "cannot write the heap log " + m_options.heapLogPath;
            return false;
        }
        *m_heapLog << "# game_s mod_live_bytes mod_live_blocks sim_resident_kb tracked_peds game_peds "
                      "tracked_vehicles game_vehicles\n";
    }
    return true;
}

bool Simulation::PrepareDataRoot(std::string& error) {
    if (!m_options.dataRoot.empty()) {
        // Refused before the folder is touched: settings are written only into a data root made
        // for this run.
        if (!m_scenario.settings.empty()) {
            error = "the scenario changes settings, which would rewrite settings.ini in " + m_options.dataRoot +
                    "; run it without --data (a fresh data root is made for every run)";
            return false;
        }
        if (!m_dataRoot.UseExisting(m_options.dataRoot, error)) return false;
    } else {
        if (!m_dataRoot.CreateFresh(CORVANE_DATA_SOURCE_DIR, error)) return false;
        // Settings have to be in place before the mod loads, as it may read them only once.
        if (!m_dataRoot.ApplySettings(m_scenario.settings, error)) return false;
        if (m_options.keepData) m_dataRoot.Keep();
    }
    // Set after the root is complete and before Boot loads the library.
    emu::loader::SetDataPath(m_dataRoot.Path());
    return true;
}

void Simulation::WatchPlatform() {
    emu::log::SetEcho(m_options.echoLog);
    emu::log::SetListener([this](const emu::log::LogLine& line) {
        const SimulatorScope simulator;
        const std::vector<TraceField> fields = {TraceField::Number("priority", line.priority),
                                                TraceField::Text("tag", line.tag)};
        const bool shown = m_options.logLines == LogLines::All ||
                           (m_options.logLines == LogLines::Warnings && line.priority >= kLogPriorityWarning);
        ++m_logLines;
        if (shown)
            m_timeline.Event(LogEventName(line.priority), line.text, fields);
        else
            m_timeline.Detail(LogEventName(line.priority), line.text, fields);
    });
    emu::game::Game::Instance().SetCommandListener(
        [this](const emu::game::CommandRecord& command) {
            const SimulatorScope simulator;
            m_commands.Record(command);
            m_frameCommands.Record(command, emu::game::Game::Instance().TimeMs());
        },
        [this](uint16_t opcode) { return opcode != kTargetingProbe || m_recordTargetingProbes; },
        [this](uint16_t opcode) {
            return m_allCommandTextsSeen || m_commands.Count() == 0 || m_commands.Keeps(opcode);
        });
    m_watcher = std::make_unique<ScreenWatcher>(m_timeline, m_dataRoot.ModFolder() + "/assets");
    m_watcher->SetOwnerNamer([this](float x, float y) { return NameOnScreenAt(x, y); });
}

bool Simulation::Boot(std::string& error) {
    std::string modPath = m_options.modPath.empty() ? DefaultModPath() : m_options.modPath;
    m_timeline.Plain("corvane-sim: " + m_scenario.name + ", seed " + std::to_string(m_seed) + ", frame " +
                     std::to_string(m_options.frameMs) + " ms, menu library " + (m_withMenu ? "installed" : "absent"));
    m_timeline.Plain("data root: " + m_dataRoot.Path() +
                     (m_dataRoot.IsTemporary() && !m_options.keepData ? " (temporary)" : ""));
    m_timeline.Plain("mod library: " + modPath);
    WatchPlatform();

    // The mod's own random draws use the platform rand(); seeding it before the library's
    // initialisers run makes the whole run repeatable.
    std::srand(m_seed);
    // A scenario's own clock line wins over --clock; with neither the device keeps the real time.
    SetDeviceClock(m_scenario.clock ? m_scenario.clock : m_options.clock);
    emu::game::Game::Instance().Reset(m_seed);
    // The streets are peopled unless the scenario clears them (population off).
    emu::game::Game::Instance().SetPopulation(true);
    emu::game::Game::Instance().SetWorldEventListener([this](const emu::game::WorldEvent& event) {
        const SimulatorScope simulator;
        m_worldWatcher.OnEvent(event);
        if (event.scriptOwned && !m_worldWatcher.ScenarioSpawning()) {
            if (event.kind == emu::game::WorldEventKind::PedCreated) m_names.modCreatedPeds.insert(event.handle);
            if (event.kind == emu::game::WorldEventKind::VehicleCreated)
                m_names.modCreatedVehicles.insert(event.handle);
        }
    });
    if (m_withMenu) {
        emu::menu::Install();
        // --language wins over the scenario's language line, as --seed does over its seed.
        const std::string& language = !m_options.language.empty() ? m_options.language : m_scenario.language;
        if (!language.empty()) emu::menu::SetLanguage(language);
    } else {
        emu::menu::Uninstall();
    }
    InstallCrashGuard();
    HeapCounter::Install();

    bool loaded = false;
    {
        const ModCallScope mod;
        loaded = m_mod.Load(modPath, error);
    }
    if (!loaded) return false;
    const ModInfo& info = m_mod.Info();
    m_timeline.Event("mod", info.name + " " + info.version + " (" + info.id + ", by " + info.author + ")",
                     {TraceField::Text("id", info.id), TraceField::Text("name", info.name),
                      TraceField::Text("version", info.version), TraceField::Text("author", info.author)});
    {
        const ModCallScope mod;
        m_mod.PreLoad();
        m_mod.OnLoad();
    }
    AfterChange();
    if (m_withMenu) {
        m_timeline.Event("game", "player ready");
        emu::menu::RaisePlayerReady();
        AfterChange();
    }
    return true;
}

// Advances the world by one frame and then raises the menu library's events for it, in a fixed
// order. All game time passes through here: wait steps call it as often as their length requires.
void Simulation::RunFrame() {
    emu::game::Game& game = emu::game::Game::Instance();
    if (m_withMenu) emu::menu::BeginFrame();
    // What the world raises while it advances belongs to the new frame.
    m_timeline.SetPosition(game.Frame() + 1, game.TimeMs() + m_options.frameMs);
    game.AdvanceFrame(m_options.frameMs);
    // Set again from the game itself, so the timeline follows its real figures for the rest of the
    // frame.
    m_timeline.SetPosition(game.Frame(), game.TimeMs());
    // Updated before the events are raised, so that a crash in one of their handlers is reported
    // with this frame and the current scenario line.
    SetCrashPosition(game.Frame(), game.TimeMs(), m_currentLine);
    if (m_withMenu) {
        emu::menu::RaiseGameUpdate(m_options.frameMs);
        emu::menu::RaiseDraw();
        emu::menu::RaisePostDrawRadar();
        emu::menu::RaiseWidgetsUpdate();
        emu::menu::AdvanceAudio(m_options.frameMs);
    }
    ++m_framesRun;
    // Polled once after all events of the frame, so what several handlers did shows as one
    // combined change.
    AfterChange();
    if (m_heapLog && game.TimeMs() >= m_nextHeapLogMs) LogHeap(false);
    if (m_live) m_live->FrameDone();
}

void Simulation::LogHeap(bool final) {
    if (!m_heapLog) return;
    const emu::game::Game& game = emu::game::Game::Instance();
    if (!final) m_nextHeapLogMs = (game.TimeMs() / 60000 + 1) * 60000;
    int trackedPeds = 0, gamePeds = 0, trackedVehicles = 0, gameVehicles = 0;
    for (int ped : game.Peds()) {
        if (ped == game.PlayerPed()) continue;
        ++gamePeds;
        trackedPeds += m_frameCommands.PedLookedAt(ped, game.TimeMs()) ? 1 : 0;
    }
    for (int vehicle : game.Vehicles()) {
        ++gameVehicles;
        trackedVehicles += m_frameCommands.VehicleLookedAt(vehicle, game.TimeMs()) ? 1 : 0;
    }
    const HeapFigures heap = HeapCounter::Mod();
    *m_heapLog << (final ? "" : "") << FormatNumber(double(game.TimeMs()) / 1000.0) << ' ' << heap.liveBytes << ' '
               << heap.liveBlocks << ' ' << HeapCounter::ResidentKilobytes() << ' ' << trackedPeds << ' ' << gamePeds
               << ' ' << trackedVehicles << ' ' << gameVehicles << (final ? " end" : "") << '\n';
    m_heapLog->flush();
}

void Simulation::AfterChange() {
    if (m_watcher) m_watcher->Poll();
    m_worldWatcher.Poll();
    m_playerTracker.Poll();
}

void Simulation::RunSteps() {
    const std::vector<Step>& steps = m_scenario.steps;
    for (size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        emu::game::Game& game = emu::game::Game::Instance();
        m_currentLine = step.line;
        SetCrashPosition(game.Frame(), game.TimeMs(), step.line);
        const bool goesOn = RunStep(step);
        // What no step to come asks about is no longer kept.
        if (step.kind == StepKind::Expect || step.kind == StepKind::WaitUntil)
            m_commands.KeepOnly(OpcodesNamedBySteps(steps, index + 1));
        if (m_live) m_live->StepRan(step);
        if (!goesOn) {
            m_timeline.Problem(
                "STOP", "the rest of the scenario relies on line " + std::to_string(step.line) + " and is not run");
            return;
        }
    }
}

bool Simulation::RunStep(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    bool isAction = step.kind != StepKind::WaitTime && step.kind != StepKind::WaitFrames &&
                    step.kind != StepKind::WaitUntil && step.kind != StepKind::Expect && step.kind != StepKind::Note;
    // Announced before it runs, so that what the mod does in response follows it on the timeline.
    if (isAction) m_timeline.Event("step", step.source, {TraceField::Number("line", step.line)});
    if (step.kind == StepKind::Note) m_timeline.Event("note", step.text, {TraceField::Number("line", step.line)});
    switch (step.kind) {
        case StepKind::PlayerAt: {
            int player = game.PlayerPed();
            game.SetPedPosition(player, {step.x, step.y, step.z});
            if (step.heading) game.SetPedHeading(player, *step.heading);
            Act(step, true, "");
            return true;
        }
        case StepKind::ModelLatency:
            if (step.number == 0) {
                game.SetModelLoadFrames(int(step.frames));
            } else {
                game.SetModelLoadFrames(step.number, step.on ? int(step.frames) : emu::game::Game::kModelNeverLoads);
            }
            Act(step, true, "");
            return true;
        case StepKind::SpawnVehicle: SpawnVehicle(step); return true;
        case StepKind::SpawnPed: SpawnPed(step); return true;
        case StepKind::WalkTo: WalkTo(step); return true;
        case StepKind::Kill: Kill(step); return true;
        case StepKind::Stall: Stall(step); return true;
        case StepKind::AimAt: {
            int ped = step.text.empty() ? 0 : NamedPed(step.text);
            game.SetPlayerTarget(ped);
            if (!step.text.empty() && game.PedExists(ped) && game.PlayerTarget() != ped) {
                Act(step, false,
                    step.text + " is beyond the aim's reach of " + FormatNumber(emu::game::kLockOnRange) + " m");
                return true;
            }
            Act(step, step.text.empty() || game.PedExists(ped), step.text + " no longer exists");
            return true;
        }
        case StepKind::Population:
            game.SetPopulation(step.on);
            Act(step, true, "");
            return true;
        case StepKind::PlayerIntoVehicle: PutPlayerIntoVehicle(step); return true;
        case StepKind::PlayerDrivesTo: {
            const int vehicle = game.VehicleOfPed(game.PlayerPed());
            const bool driving = vehicle != 0 && game.SeatOfPed(game.PlayerPed()) == 0;
            if (driving) game.DriveVehicleTo(vehicle, {step.x, step.y, step.z}, static_cast<float>(step.amount));
            Act(step, driving, "the player is not at the wheel of a vehicle");
            return true;
        }
        case StepKind::PlayerFollows: {
            const int vehicle = game.VehicleOfPed(game.PlayerPed());
            const bool driving = vehicle != 0 && game.SeatOfPed(game.PlayerPed()) == 0;
            const auto named = m_names.vehicles.find(step.text);
            const int leader = named == m_names.vehicles.end() ? 0 : named->second;
            if (driving && game.VehicleExists(leader) && leader != vehicle) {
                game.FollowVehicle(vehicle, leader, step.x, kPlayerFollowingSpeed);
                Act(step, true, "");
            } else {
                Act(step, false,
                    !driving            ? "the player is not at the wheel of a vehicle"
                    : leader == vehicle ? "the player cannot follow his own vehicle"
                                        : step.text + " no longer exists");
            }
            return true;
        }
        case StepKind::PlayerGetsWeapon:
            game.GivePedWeapon(game.PlayerPed(), step.number, step.amount);
            Act(step, game.PedHasWeapon(game.PlayerPed(), step.number),
                "the game has no weapon " + std::to_string(step.number));
            return true;
        case StepKind::WaitTime: RunFramesFor(step.durationMs); return true;
        case StepKind::WaitFrames:
            for (uint32_t i = 0; i < step.frames; ++i) RunFrame();
            return true;
        case StepKind::WaitUntil: return WaitUntil(step);
        case StepKind::TapWidget:
            Act(step, emu::menu::TapWidgetByTexture(step.text), "no visible widget shows " + step.text);
            return true;
        case StepKind::Press:
            Act(step, emu::menu::PressButton(step.text), "the top-most window has no button \"" + step.text + "\"");
            return true;
        case StepKind::AnswerCallout: AnswerCallout(step); return true;
        case StepKind::CloseWindow:
            Act(step, emu::menu::CloseWindow(step.text), WhyWindowStaysOpen(step.text));
            return true;
        case StepKind::SetField:
            Act(step, emu::menu::SetNumberField(step.text, step.x),
                "the top-most window has no number field \"" + step.text + "\"");
            return true;
        case StepKind::ChooseOption:
            Act(step, emu::menu::ChooseOption(step.text, step.option),
                "the top-most window has no selector \"" + step.text + "\" with an option \"" + step.option + "\"");
            return true;
        case StepKind::ClickElement:
            Act(step, emu::menu::ClickElement(step.text), "no element is named " + step.text);
            return true;
        case StepKind::Expect: Expect(step); return true;
        case StepKind::Remove: Remove(step); return true;
        case StepKind::Release: Release(step); return true;
        case StepKind::Damage: Damage(step, step.amount); return true;
        case StepKind::PlayerShoots: Damage(step, 0); return true;
        case StepKind::PlayerLeavesVehicle: {
            const bool inVehicle = game.VehicleOfPed(game.PlayerPed()) != 0;
            if (inVehicle) game.RemovePedFromVehicle(game.PlayerPed());
            Act(step, inVehicle, "the player is on foot");
            return true;
        }
        case StepKind::RandomSeed:
            std::srand(static_cast<unsigned>(step.number));
            Act(step, true, "");
            return true;
        case StepKind::Note: return true;
        case StepKind::Keep: {
            std::string value, why;
            const bool read = ReadValue(Checker(), step.condition.value, value, why);
            if (read) m_names.kept[step.text] = value;
            Act(step, read, why);
            return true;
        }
        case StepKind::TapButtonOver: {
            const int widget = Checker().VisibleWidgetOver(step.text);
            Act(step, widget != 0 && emu::menu::TapWidget(widget), "no visible button floats over " + step.text);
            return true;
        }
    }
    return true;
}

void Simulation::RunFramesFor(uint32_t durationMs) {
    uint32_t frames = FramesFor(durationMs, m_options.frameMs);
    for (uint32_t i = 0; i < frames; ++i) RunFrame();
}

// Runs frames until the condition holds or the limit is reached. A timeout is recorded as a
// failure and also returns false, which ends the scenario.
bool Simulation::WaitUntil(const Step& step) {
    const ConditionChecker checker = Checker();
    uint64_t started = emu::game::Game::Instance().TimeMs();
    // The limit counts whole frames, rounded up: 1000 ms at 33 ms a frame allows 31 frames, or
    // 1023 ms.
    uint32_t limit = FramesFor(step.durationMs, m_options.frameMs);
    // Checked once before any frame runs, so a condition that already holds costs no game time.
    // After that it is checked after each frame.
    CheckOutcome outcome = checker.Check(step.condition);
    for (uint32_t frame = 0; !outcome.holds && frame < limit; ++frame) {
        RunFrame();
        outcome = checker.Check(step.condition);
    }
    uint64_t waited = emu::game::Game::Instance().TimeMs() - started;
    if (!outcome.holds) {
        Fail(step,
             "timed out after " + Seconds(waited) + " waiting until " + step.condition.source + "; " + outcome.found);
        return false;
    }
    // Bind is called while the text is built, so the name is bound by the same expression that
    // prints it.
    m_timeline.Event("until", step.condition.source + " (after " + Seconds(waited) + ")" + Bind(step, outcome),
                     {TraceField::Number("line", step.line), TraceField::Number("waited_ms", double(waited))});
    return true;
}

// Looks at the present state without running a frame. A failed expectation is recorded, but the
// steps after it still run.
void Simulation::Expect(const Step& step) {
    const ConditionChecker checker = Checker();
    CheckOutcome outcome = checker.Check(step.condition);
    if (!outcome.holds) {
        Fail(step, "expected " + step.condition.source + "; " + outcome.found);
        return;
    }
    m_timeline.Event("ok", step.condition.source + Bind(step, outcome), {TraceField::Number("line", step.line)});
}

// Gives the ped or vehicle a condition found a name for later steps, and returns the text to
// append. A negated condition holds when nothing was found, so it has no handle to bind. A name
// used before is bound to the new entity.
std::string Simulation::Bind(const Step& step, const CheckOutcome& outcome) {
    if (step.bindAs.empty() || step.condition.negated) return "";
    (outcome.isVehicle ? m_names.vehicles : m_names.peds)[step.bindAs] = outcome.handle;
    return ": " + outcome.found + ", named " + step.bindAs;
}

namespace {

// Finds the entity behind a name and says whether it still exists. "player" comes before any bound
// name, and peds before vehicles: if a ped has the name but is gone, the answer is false even when
// a vehicle has the same name.
bool NamedHandle(const SceneNames& names, const std::string& name, int& handle, bool& isVehicle) {
    const emu::game::Game& game = emu::game::Game::Instance();
    if (name == "player") {
        handle = game.PlayerPed();
        isVehicle = false;
        return true;
    }
    if (auto ped = names.peds.find(name); ped != names.peds.end()) {
        handle = ped->second;
        isVehicle = false;
        return EntityExists(handle, false);
    }
    if (auto vehicle = names.vehicles.find(name); vehicle != names.vehicles.end()) {
        handle = vehicle->second;
        isVehicle = true;
        return EntityExists(handle, true);
    }
    return false;
}

// What one shot of the player's takes: a tenth of a ped's health, a twenty-fifth of a vehicle's.
constexpr int kShotDamageToPed = 10;
constexpr int kShotDamageToVehicle = 40;

}  // namespace

// Taps the radio button, expects the accept window and presses a button in it, all without running
// a frame. The mod therefore has to open the window while it handles the tap.
void Simulation::AnswerCallout(const Step& step) {
    if (!emu::menu::TapWidgetByTexture("widget_radio")) {
        Act(step, false, "no visible widget shows widget_radio");
        return;
    }
    emu::menu::WindowView window;
    // The window is looked up only to learn whether it is open, which gives a clearer failure than
    // a missing button would.
    if (!emu::menu::Instance().FindWindow("Callout", window)) {
        Act(step, false, "the radio's button opened no accept window: no call is on offer");
        return;
    }
    Act(step, emu::menu::PressButton(step.text), "the accept window has no button \"" + step.text + "\"");
}

// The ped or vehicle the step names; a name whose entity is gone fails the step.
bool Simulation::FindNamed(const Step& step, int& handle, bool& isVehicle) {
    // The failure is recorded here, so callers only have to return.
    if (NamedHandle(m_names, step.text, handle, isVehicle)) return true;
    Fail(step, step.source + ": " + step.text + " no longer exists");
    return false;
}

void Simulation::Remove(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    int handle = 0;
    bool isVehicle = false;
    if (!FindNamed(step, handle, isVehicle)) return;
    if (isVehicle)
        game.DeleteVehicle(handle);
    else
        game.DeletePed(handle);
    // Judged by whether the entity still exists after the call, since the game may decline to
    // delete it.
    Act(step, !EntityExists(handle, isVehicle), "the game kept it");
}

// Handed back as MARK_CHAR_AS_NO_LONGER_NEEDED and MARK_CAR_AS_NO_LONGER_NEEDED would: the game's
// population may take it away once the player is far enough.
void Simulation::Release(const Step& step) {
    emu::game::World& world = emu::game::Game::Instance().GetWorld();
    int handle = 0;
    bool isVehicle = false;
    if (!FindNamed(step, handle, isVehicle)) return;
    // FindNamed has just confirmed that the entity exists, so its record is used without a null
    // test. Only the ownership flag changes; the entity stays where it is.
    if (isVehicle)
        world.Vehicle(handle)->scriptOwned = false;
    else
        world.Ped(handle)->scriptOwned = false;
    Act(step, true, "");
}

// damage NAME by N, or the player's shots (amount 0: step.amount shots).
void Simulation::Damage(const Step& step, int amount) {
    emu::game::Game& game = emu::game::Game::Instance();
    int handle = 0;
    bool isVehicle = false;
    if (!FindNamed(step, handle, isVehicle)) return;
    if (amount == 0) {
        // A shot carries as far as the aim locks on.
        const emu::game::Vec3 at = isVehicle ? game.VehiclePosition(handle) : game.PedPosition(handle);
        if (!game.WithinPlayersAim(at)) {
            Act(step, false,
                step.text + " is beyond a shot's reach of " + FormatNumber(emu::game::kLockOnRange) + " m");
            return;
        }
        amount = step.amount * (isVehicle ? kShotDamageToVehicle : kShotDamageToPed);
    }
    if (isVehicle) {
        emu::game::VehicleRecord* vehicle = game.GetWorld().Vehicle(handle);
        vehicle->health = std::max(0, vehicle->health - amount);
    } else {
        game.SetPedHealth(handle, std::max(0, game.PedHealth(handle) - amount));
    }
    Act(step, true, "");
}

// Ends an action step. The poll comes first, so the changes the action caused stand on the
// timeline before its failure, if there is one.
void Simulation::Act(const Step& step, bool done, const std::string& failure) {
    AfterChange();
    if (!done) Fail(step, step.source + ": " + failure);
}

void Simulation::SpawnVehicle(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    // Tested before creation, so an unknown model gets its own message, apart from the game
    // failing to create a known one.
    if (!game.IsKnownModel(step.number)) {
        Fail(step, step.source + ": " + std::to_string(step.number) + " is not a vehicle model the game knows");
        return;
    }
    // The flag has to surround the call closely: the creation event arrives while CreateVehicle
    // runs, and with the flag down the vehicle would be listed as made by the mod.
    m_worldWatcher.SetScenarioSpawning(true);
    int vehicle = game.CreateVehicle(step.number, {step.x, step.y, step.z}, step.heading.value_or(0.0f));
    m_worldWatcher.SetScenarioSpawning(false);
    if (vehicle <= 0) {
        Fail(step, step.source + ": the game could not create the vehicle");
        return;
    }
    // The vehicle is named before its occupants are seated, and it keeps its place and name even
    // if seating fails.
    m_names.vehicles[step.text] = vehicle;
    m_names.spawnedVehicles.insert(vehicle);
    SeatPassengers(step, vehicle);
    Act(step, true, "");
}

// The driver and passengers a spawned vehicle comes with; one that cannot be seated is a failure.
void Simulation::SeatPassengers(const Step& step, int vehicle) {
    emu::game::Game& game = emu::game::Game::Instance();
    emu::game::VehicleState state;
    game.GetVehicleState(vehicle, state);
    // Compared before anybody is created, so a list that is too long leaves the vehicle empty
    // instead of partly filled. The size of the passenger list stands for the number of seats.
    if (step.passengerModels.size() > state.passengers.size()) {
        Fail(step, step.source + ": vehicle " + std::to_string(step.number) + " has " +
                       std::to_string(state.passengers.size()) + " passenger seats");
        return;
    }
    auto seat = [&](int model, int seatIndex, const std::string& name) {
        m_worldWatcher.SetScenarioSpawning(true);
        // The ped is created at the vehicle's position and then moved into the seat.
        int ped = game.CreatePed(4, model, game.VehiclePosition(vehicle), step.heading.value_or(0.0f), true);
        m_worldWatcher.SetScenarioSpawning(false);
        if (ped <= 0) {
            Fail(step, step.source + ": " + std::to_string(model) + " is not a ped model the game knows");
            return false;
        }
        game.PutPedInVehicle(ped, vehicle, seatIndex);
        m_names.peds[name] = ped;
        m_names.spawnedPeds.insert(ped);
        return true;
    };
    // The driver takes seat 0 as NAME.driver, and passengers follow from seat 1 as NAME.passenger1
    // and so on. The first one that cannot be created stops the rest, while those already seated
    // stay.
    if (step.driverModel && !seat(*step.driverModel, 0, step.text + ".driver")) return;
    for (size_t i = 0; i < step.passengerModels.size(); ++i)
        if (!seat(step.passengerModels[i], int(i) + 1, step.text + ".passenger" + std::to_string(i + 1))) return;
}

void Simulation::SpawnPed(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    // The scenario owns what it spawns, as a script would: the population never takes it away.
    m_worldWatcher.SetScenarioSpawning(true);
    // A result of 0 or less means that no ped was made, and then no name is bound.
    int ped = game.CreatePed(4, step.number, {step.x, step.y, step.z}, step.heading.value_or(0.0f), true);
    m_worldWatcher.SetScenarioSpawning(false);
    if (ped <= 0) {
        Fail(step, step.source + ": " + std::to_string(step.number) + " is not a ped model the game knows");
        return;
    }
    m_names.peds[step.text] = ped;
    m_names.spawnedPeds.insert(ped);
    Act(step, true, "");
}

// Gives 0 for a name that is not bound, vehicles' names included. The handle may belong to a ped
// that is gone by now, so callers ask PedExists themselves.
int Simulation::NamedPed(const std::string& name) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    if (name == "player") return game.PlayerPed();
    auto named = m_names.peds.find(name);
    return named == m_names.peds.end() ? 0 : named->second;
}

void Simulation::WalkTo(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    int ped = NamedPed(step.text);
    // Dead peds are refused as well, since they exist but cannot walk.
    if (ped == 0 || !game.PedExists(ped) || game.IsPedDead(ped)) {
        Fail(step, step.source + ": " + step.text + " is not a living ped");
        return;
    }
    if (game.VehicleOfPed(ped) != 0) {
        Fail(step, step.source + ": " + step.text + " sits in a vehicle");
        return;
    }
    emu::game::Vec3 target{step.x, step.y, step.z};
    // With a ped to stand behind, the coordinates of the step are replaced.
    if (!step.behind.empty()) {
        const int ahead = NamedPed(step.behind);
        if (ahead == 0 || !game.PedExists(ahead)) {
            Fail(step, step.source + ": " + step.behind + " is not a ped");
            return;
        }
        // Two metres behind the ped, along the way it faces.
        const float radians = game.PedHeading(ahead) * 3.14159265f / 180.0f;
        const emu::game::Vec3 at = game.PedPosition(ahead);
        // At heading 0 the ped faces along +y, so the target is (x, y - 2); at 90 degrees it faces
        // along -x and the target is (x + 2, y). The point is worked out once and does not follow
        // the ped if it moves on.
        target = {at.x + 2.0f * std::sin(radians), at.y - 2.0f * std::cos(radians), at.z};
    }
    game.PedGoTo(ped, target, step.run);
    Act(step, true, "");
}

void Simulation::Kill(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    int ped = NamedPed(step.text);
    if (ped == 0 || !game.PedExists(ped)) {
        Fail(step, step.source + ": " + step.text + " no longer exists");
        return;
    }
    // Health of 0 is set directly, without a shot or a source of damage.
    game.SetPedHealth(ped, 0);
    Act(step, game.IsPedDead(ped), "");
}

// The engine dies, as a car's does when it is hit or runs dry: the car rolls to a stop and stays
// until its driver is told to drive off again.
void Simulation::Stall(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    // Only vehicle names are searched, so the name of a ped fails like that of a vehicle that is
    // gone.
    auto named = m_names.vehicles.find(step.text);
    if (named == m_names.vehicles.end() || !game.VehicleExists(named->second)) {
        Fail(step, step.source + ": " + step.text + " no longer exists");
        return;
    }
    game.SetVehicleEngine(named->second, false);
    Act(step, true, "");
}

void Simulation::PutPlayerIntoVehicle(const Step& step) {
    emu::game::Game& game = emu::game::Game::Instance();
    auto named = m_names.vehicles.find(step.text);
    if (named == m_names.vehicles.end() || !game.VehicleExists(named->second)) {
        Fail(step, step.source + ": no vehicle " + step.text + " exists (spawn it first)");
        return;
    }
    game.PutPedInVehicle(game.PlayerPed(), named->second, step.number);
    // Checked by asking which vehicle the player is in now; the seat itself is not compared.
    Act(step, game.VehicleOfPed(game.PlayerPed()) == named->second, "the player could not take that seat");
}

// The named ped or vehicle whose position is on the screen at the point (a tap button's centre).
std::string Simulation::NameOnScreenAt(float x, float y) const {
    // Allows for rounding between the projected position and the widget's centre. An offset of (1,
    // 1) is about 1.4 and matches, while (2, 1) is about 2.2 and does not.
    constexpr float kTolerance = 2.0f;
    const emu::game::Game& game = emu::game::Game::Instance();
    // Existence is tested first, so no position is asked for an entity that is gone. A position
    // that cannot be projected onto the screen matches nothing.
    auto over = [&](int handle, bool isVehicle) {
        float px = 0, py = 0;
        return EntityExists(handle, isVehicle) && game.WorldToScreen(EntityPosition(handle, isVehicle), px, py) &&
               std::hypot(px - x, py - y) <= kTolerance;
    };
    // Peds are tried before vehicles, so when both lie at the point the ped's name is given.
    for (const auto& [name, handle] : m_names.peds)
        if (over(handle, false)) return name;
    for (const auto& [name, handle] : m_names.vehicles)
        if (over(handle, true)) return name;
    return "";
}

// Made anew for each step that needs one, from the command stores, the bound names and the mod's
// folder.
ConditionChecker Simulation::Checker() const {
    return ConditionChecker(m_commands, m_names, m_frameCommands, m_dataRoot.ModFolder());
}

// Plays one step on behalf of a live view. A failure comes back in error and is shown as a
// refusal, so it does not count against the scenario.
bool Simulation::RunLiveStep(const Step& step, std::string& error) {
    // An expectation may come along, to name what an action is about; time passes only by frames.
    const bool waits =
        step.kind == StepKind::WaitTime || step.kind == StepKind::WaitFrames || step.kind == StepKind::WaitUntil;
    if (waits) {
        error = "the view plays actions only, not \"" + step.source + "\"";
        return false;
    }
    error.clear();
    // While this is set, Fail writes to the caller's string and leaves m_failures alone. It is
    // cleared right after the step, because the string belongs to the caller.
    m_liveError = &error;
    RunStep(step);
    m_liveError = nullptr;
    if (!error.empty()) {
        m_timeline.Event("view", "refused: " + error);
        return false;
    }
    // Reached only by steps that succeeded; a refused one is not reported to the view as played.
    if (m_live) m_live->StepRan(step);
    return true;
}

void Simulation::Fail(const Step& step, const std::string& message) {
    // A step that fails more than once in the live view keeps only the last message.
    if (m_liveError) {
        *m_liveError = message;
        return;
    }
    std::string text = "line " + std::to_string(step.line) + ": " + message;
    m_failures.push_back(text);
    m_timeline.Problem("FAILED", text, {TraceField::Number("line", step.line)});
}

// Game time over the wall time of the whole run, the data root and the boot included.
std::string Simulation::SpeedText(uint64_t gameMs) const {
    // The steady clock is used because the system clock may be set while the run goes on.
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startedAt).count();
    char text[96];
    // 60000 ms of game time in 0.5 s of wall time gives 60 / 0.5 = 120, printed as "120x real time
    // (0.500s of wall time)". The test for 0 avoids a division by zero.
    std::snprintf(text, sizeof text, "%.0fx real time (%.3fs of wall time)",
                  wallSeconds > 0.0 ? double(gameMs) / 1000.0 / wallSeconds : 0.0, wallSeconds);
    return text;
}

int Simulation::PrintSummary() {
    const emu::game::Game& game = emu::game::Game::Instance();
    // Without a watcher there is nothing to count from, and the figure is 0.
    size_t protocolErrors = m_watcher ? m_watcher->ProtocolErrors() : 0;
    size_t diagnosticErrors = m_watcher ? m_watcher->DiagnosticErrors() : 0;
    const std::string withoutEffect = CommandsWithoutEffectText();

    m_timeline.Plain("");
    m_timeline.Plain("summary");
    m_timeline.Plain("  frames:                      " + std::to_string(m_framesRun) + " (" + Seconds(game.TimeMs()) +
                     " of game time)");
    m_timeline.Plain("  speed:                       " + SpeedText(game.TimeMs()));
    m_timeline.Plain("  commands executed:           " + std::to_string(game.CommandsExecuted()));
    m_timeline.Plain("  mod log lines:               " + std::to_string(m_logLines) + LogLinesNote(m_options.logLines));
    m_timeline.Plain("  protocol errors:             " + std::to_string(protocolErrors));
    m_timeline.Plain("  diagnostic errors:           " + std::to_string(diagnosticErrors));
    m_timeline.Plain("  commands without effect yet: " + (withoutEffect.empty() ? std::string("none") : withoutEffect));
    m_timeline.Plain("  failed expectations:         " + std::to_string(m_failures.size()));
    for (const std::string& failure : m_failures) m_timeline.Plain("    " + failure);
    if (!m_failures.empty() && m_scenario.name == "demo")
        m_timeline.Plain("    (the demo's lines are numbered by corvane-sim --print-demo)");

    // Protocol and diagnostic errors fail the run even if all expectations held. Missing texts and
    // assets, logged errors and commands without effect are reported but do not change the result.
    bool passed = m_failures.empty() && protocolErrors == 0 && diagnosticErrors == 0;
    m_timeline.Plain(passed ? "result: PASSED" : "result: FAILED");
    return passed ? kExitPassed : kExitFailed;
}

}  // namespace emu::sim
