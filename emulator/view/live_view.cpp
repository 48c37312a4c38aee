#include "live_view.h"

#include <cctype>
#include <csignal>
#include <ctime>
#include <thread>

#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "emulator/sim/card_text.h"
#include "screen_json.h"
#include "view_actions.h"

namespace emu::view {

namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// The page is sent at most this many pictures of the run a second while it plays.
constexpr milliseconds kPublishInterval{50};
// Falling further behind than this (a slow frame) is not made up for with a burst of frames.
constexpr milliseconds kMostLate{250};
// Wait for each round while paused; the stop flag is looked at again between rounds.
constexpr milliseconds kAnswerWait{100};

// This is the type the language allows a signal handler to write, so RequestStop does nothing but
// set it.
volatile std::sig_atomic_t g_stopRequested = 0;

struct SpeedChoice {
    const char* name;
    double speed;
};
constexpr SpeedChoice kSpeeds[] = {{"0.5x", 0.5}, {"1x", 1}, {"2x", 2}, {"4x", 4}, {"max", 0}};

std::string SpeedName(const Pace& pace) {
    if (pace.untilEvent) return "until";
    for (const SpeedChoice& choice : kSpeeds)
        if (choice.speed == pace.speed) return choice.name;
    return "1x";
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A person's name on a card: words of letters only, at least two of them.
bool LooksLikeAName(const std::string& text) {
    if (text.find(' ') == std::string::npos) return false;
    for (unsigned char c : text)
        if (!std::isalpha(c) && c != ' ' && c < 0x80) return false;
    return true;
}

bool StopsTheRun(const std::string& event) {
    return event == "window" || event == "bottom line" || event == "top line" || event == "FAILED" ||
           event == "ERROR" || event == "STOP";
}

Reply Error(int status, const std::string& message) { return {status, {{"error", message}}}; }

}  // namespace

void RequestStop() { g_stopRequested = 1; }

bool StopRequested() { return g_stopRequested != 0; }

LiveView::LiveView(ViewHub& hub, std::string title, bool keepPlaying, uint32_t frameMs, Pace& pace)
    : m_hub(hub), m_title(std::move(title)), m_keepPlaying(keepPlaying), m_frameMs(frameMs), m_pace(pace) {}

// The pointer and the legend must be set before Publish, since State reads both.
void LiveView::Started(emu::sim::Simulation& simulation) {
    m_simulation = &simulation;
    m_modFolder = simulation.ModFolder();
    m_hub.SetAssetRoot(m_modFolder);
    m_legend = ReadWorldLegend(m_modFolder);
    const std::string language = emu::menu::IsInstalled() ? emu::menu::Instance().Language() : "";
    m_recording.Start(simulation.GetScenario(), simulation.Seed(), language, static_cast<int64_t>(std::time(nullptr)));
    m_nextFrame = Clock::now();
    Publish(true);
}

void LiveView::StepRan(const emu::sim::Step& step) {
    m_recording.Add(step, emu::game::Game::Instance().Frame());
    Publish(true);
}

void LiveView::FrameDone() {
    // While paused the picture is sent regardless of the publish interval, so the result of a
    // single step shows at once.
    Publish(m_pace.paused);
    // A zero wait still answers the page at full speed, where WaitForNextFrame returns
    // immediately.
    ServeRequests(milliseconds(0));
    while (m_pace.paused && !m_stepWanted && !StopRequested()) ServeRequests(kAnswerWait);
    if (StopRequested()) throw ViewStopped{};
    // Cleared after one use, so a step lets one frame run and the next FrameDone holds again.
    m_stepWanted = false;
    WaitForNextFrame();
}

void LiveView::LineAdded(const std::string& event) {
    if (!m_pace.untilEvent || !StopsTheRun(event)) return;
    m_pace.untilEvent = false;
    m_pace.speed = m_speedBeforeUntil;
    m_pace.paused = true;
}

void LiveView::StepsDone() {
    m_stepsDone = true;
    Publish(true);
    // With m_keepPlaying set this method never returns normally; the loop below ends only by an
    // exception.
    if (!m_keepPlaying) return;
    // Free play from here on: the page's clicks drive the officer, frame after frame.
    for (;;) m_simulation->RunFrame();
}

// Waits until the next frame is due at the chosen speed, answering the page meanwhile.
void LiveView::WaitForNextFrame() {
    if (m_pace.speed == 0) return;
    const auto frameLength = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(m_frameMs / m_pace.speed));
    m_nextFrame += frameLength;
    const auto now = Clock::now();
    if (m_nextFrame + kMostLate < now) m_nextFrame = now;
    while (Clock::now() < m_nextFrame && !m_pace.paused && !StopRequested()) {
        const auto left = std::chrono::duration_cast<milliseconds>(m_nextFrame - Clock::now());
        ServeRequests(std::max(left, milliseconds(1)));
    }
}

void LiveView::ServeRequests(milliseconds wait) {
    Request request;
    while (m_hub.TakeRequest(request, wait)) {
        request.reply.set_value(Handle(request));
        Publish(true);
        // Only the first request is waited for; the rest of the queue is drained without delay.
        wait = milliseconds(0);
    }
}

Reply LiveView::Handle(const Request& request) {
    if (request.route == "action") return Act(request.body);
    if (request.route == "control") return Control(request.body);
    if (request.route == "recording")
        return {200, {{"scenario", m_recording.File(emu::game::Game::Instance().Frame(), m_simulation->Names())}}};
    return Error(404, "no such request: " + request.route);
}

Reply LiveView::Act(const json& body) {
    const ActionLine action = ScenarioLineFor(body, *m_simulation);
    if (!action.error.empty()) return Error(409, action.error);
    // Parsed after the session's own lines, so that the names they gave are known.
    std::string text = m_recording.Steps();
    for (const std::string& line : action.lines) text += line + "\n";
    emu::sim::ParseResult parsed = emu::sim::ParseScenario("view", text);
    if (!parsed.errors.empty()) return Error(409, parsed.errors.back());
    const std::vector<emu::sim::Step>& steps = parsed.acts.back().steps;
    if (steps.size() < action.lines.size()) return Error(409, "\"" + action.lines.back() + "\" is no step");
    for (size_t i = steps.size() - action.lines.size(); i < steps.size(); ++i) {
        std::string error;
        if (!m_simulation->RunLiveStep(steps[i], error)) return Error(409, error);
    }
    NoteTappedOwner(action.lines);
    json lines = action.lines;
    return {200, {{"line", action.lines.back()}, {"lines", lines}}};
}

Reply LiveView::Control(const json& body) {
    const auto command = body.is_object() ? body.find("command") : body.end();
    if (!body.is_object() || command == body.end() || !command->is_string())
        return Error(400, "a control needs a \"command\": pause, play, step, speed or until");
    const std::string name = command->get<std::string>();
    if (name == "pause") {
        m_pace.paused = true;
    } else if (name == "play") {
        m_pace.paused = false;
        m_nextFrame = Clock::now();
    } else if (name == "until") {
        if (!m_pace.untilEvent) m_speedBeforeUntil = m_pace.speed;
        m_pace.untilEvent = true;
        m_pace.paused = false;
        m_pace.speed = 0;
    } else if (name == "step") {
        if (!m_pace.paused) return Error(409, "step one frame works while paused");
        m_stepWanted = true;
    } else if (name == "speed") {
        const auto speed = body.find("speed");
        const std::string wanted = speed != body.end() && speed->is_string() ? speed->get<std::string>() : "";
        const SpeedChoice* chosen = nullptr;
        for (const SpeedChoice& choice : kSpeeds)
            if (wanted == choice.name) chosen = &choice;
        if (!chosen) return Error(400, "the speed is 0.5x, 1x, 2x, 4x or max, not \"" + wanted + "\"");
        m_pace.speed = chosen->speed;
        m_pace.untilEvent = false;
        m_nextFrame = Clock::now();
    } else {
        return Error(400, "there is no control \"" + name + "\" (pause, play, step, speed, until)");
    }
    return {200, {{"paused", m_pace.paused}, {"speed", SpeedName(m_pace)}}};
}

void LiveView::NoteTappedOwner(const std::vector<std::string>& lines) {
    const std::string tap = "tap button over ";
    // What a press in the owner's window opens still tells of the owner; other actions end that.
    if (lines.back().compare(0, 6, "press ") == 0) return;
    m_tappedOwner = 0;
    if (lines.back().compare(0, tap.size(), tap) != 0) return;
    const std::string name = lines.back().substr(tap.size());
    for (const auto* names : {&m_simulation->Names().peds, &m_simulation->Names().vehicles}) {
        const auto found = names->find(name);
        if (found != names->end()) m_tappedOwner = found->second;
    }
}

// Cards name the ped they belong to by its handle (their last label); the text rows of a window
// opened after a ped's or vehicle's button was tapped are what the mod told of that one.
void LiveView::NoteWhatTheScreenTells() {
    if (!emu::menu::IsInstalled()) return;
    for (const auto& window : emu::menu::Instance().Windows()) {
        std::string texts;
        for (const auto& row : window.rows) {
            if (row.kind == emu::menu::RowKind::Text) texts += (texts.empty() ? "" : "\n") + row.text;
            if (row.kind != emu::menu::RowKind::Item || !row.content) continue;
            const std::vector<std::string> card = emu::sim::CardTexts(row.content);
            if (card.empty() || !AllDigits(card.back())) continue;
            json& record = m_records[card.back()];
            record["cards"][window.title] = json(std::vector<std::string>(card.begin(), card.end() - 1));
            for (const std::string& text : card)
                if (LooksLikeAName(text)) record["name"] = text;
        }
        if (window.id > m_newestWindow && m_tappedOwner != 0 && !texts.empty())
            m_records[std::to_string(m_tappedOwner)]["windows"][window.title] = texts;
        m_newestWindow = std::max(m_newestWindow, window.id);
    }
}

void LiveView::Publish(bool now) {
    const auto time = Clock::now();
    if (!now && time - m_lastPublished < kPublishInterval) return;
    m_lastPublished = time;
    NoteWhatTheScreenTells();
    m_hub.Publish(State());
}

json LiveView::State() const {
    const emu::game::Game& game = emu::game::Game::Instance();
    json run = {{"mode", "live"},           {"title", m_title},
                {"frame", game.Frame()},    {"timeMs", game.TimeMs()},
                {"paused", m_pace.paused},  {"speed", SpeedName(m_pace)},
                {"stepsDone", m_stepsDone}, {"menu", emu::menu::IsInstalled()}};
    json state = {{"run", run},
                  {"world", WorldJson(m_legend, m_simulation->GetFrameCommands(), m_modFolder)},
                  {"records", m_records}};
    state["screen"] = emu::menu::IsInstalled() ? ScreenJson(m_modFolder) : json(nullptr);
    return state;
}

}  // namespace emu::view
