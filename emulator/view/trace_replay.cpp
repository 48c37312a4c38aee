#include "trace_replay.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "emulator/game/path_network.h"
#include "emulator/sim/text_util.h"
#include "live_view.h"

#ifndef CORVANE_DATA_SOURCE_DIR
#define CORVANE_DATA_SOURCE_DIR ""
#endif

namespace emu::view {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The trace names a window's rows but not where it stood: it is shown in the middle.
constexpr float kWindowCentreX = 960.0f;
constexpr float kWindowCentreY = 540.0f;
constexpr float kWindowWidth = 800.0f;

// A missing key and a value of another type both give an empty string, as they give 0 in Number,
// so events that lack a field can still be shown.
std::string Field(const json& event, const char* key) {
    const auto found = event.find(key);
    return found != event.end() && found->is_string() ? found->get<std::string>() : "";
}

double Number(const json& event, const char* key) {
    const auto found = event.find(key);
    return found != event.end() && found->is_number() ? found->get<double>() : 0.0;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

uint64_t TimeOf(const json& event) { return event.value("time_ms", uint64_t(0)); }

// As fast as possible, a replay runs this many times faster than the run did.
constexpr int kFastestSpeed = 50;

// What the slider marks: steps, windows opening, failures and radio clips.
std::string MarkKind(const json& event) {
    const std::string kind = Field(event, "event");
    if (kind == "step") return "step";
    if (kind == "window" && StartsWith(Field(event, "text"), "opened")) return "window";
    if (kind == "FAILED" || kind == "ERROR" || kind == "STOP") return "failure";
    if (kind == "radio") return "radio";
    return "";
}

bool IsPlayerPlace(const json& event) {
    for (const char* key : {"x", "y", "heading"}) {
        const auto found = event.find(key);
        if (found == event.end() || !found->is_number()) return false;
    }
    return true;
}

// The player as the map draws him, from a line that traced his place.
json PlayerAt(const json& event) {
    const int vehicle = int(Number(event, "vehicle"));
    return {{"x", Number(event, "x")},
            {"y", Number(event, "y")},
            {"z", Number(event, "z")},
            {"heading", Number(event, "heading")},
            {"vehicle", vehicle},
            {"driving", vehicle != 0 && Number(event, "seat") == 0},
            {"target", 0}};
}

}  // namespace

bool TraceReplay::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the trace file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        json event = json::parse(line, nullptr, false);
        if (event.is_discarded() || !event.is_object() || !event.contains("time_ms") || !event.contains("event")) {
            error = path + ":" + std::to_string(number) + ": not a trace line of corvane-sim";
            return false;
        }
        if (Field(event, "event") == "player" && !IsPlayerPlace(event)) {
            error = path + ":" + std::to_string(number) + ": a player line needs the numbers x, y and heading";
            return false;
        }
        m_events.push_back(std::move(event));
    }
    if (m_events.empty()) {
        error = "the trace file " + path + " holds no event";
        return false;
    }
    m_path = path;
    SplitIntoActs();
    return true;
}

// A new act begins where the time or the frame count starts again.
void TraceReplay::SplitIntoActs() {
    m_acts.clear();
    Act act;
    uint64_t lastTime = 0;
    int lastFrame = 0;
    for (size_t i = 0; i < m_events.size(); ++i) {
        const json& event = m_events[i];
        const uint64_t time = TimeOf(event);
        const int frame = event.value("frame", 0);
        if (i > act.begin && (time < lastTime || frame < lastFrame)) {
            act.end = i;
            m_acts.push_back(act);
            act = Act{};
            act.begin = i;
        }
        act.durationMs = std::max(act.durationMs, time);
        const std::string kind = MarkKind(event);
        if (!kind.empty()) act.marks.push_back({{"timeMs", time}, {"kind", kind}, {"text", Field(event, "text")}});
        lastTime = time;
        lastFrame = frame;
    }
    act.end = m_events.size();
    m_acts.push_back(act);
}

json TraceReplay::ActsJson() const {
    json acts = json::array();
    for (const Act& act : m_acts) acts.push_back({{"durationMs", act.durationMs}, {"marks", act.marks}});
    return acts;
}

// Searches the whole assets folder for a file of this name and takes the first it meets. The
// result starts with "assets/" because Serve sets the asset root one level above. A folder that
// cannot be opened gives an empty walk and so an empty name.
std::string TraceReplay::AssetFor(const std::string& texture) const {
    const fs::path assets = fs::path(CORVANE_DATA_SOURCE_DIR) / "assets";
    std::error_code code;
    for (const auto& entry : fs::recursive_directory_iterator(assets, code))
        if (entry.path().filename() == texture) return "assets/" + fs::relative(entry.path(), assets, code).string();
    return "";
}

json TraceReplay::StateAt(size_t actIndex, uint64_t timeMs) const {
    const Act& act = m_acts.at(actIndex);
    int frame = 0;
    std::string top, bottom;
    std::map<int, json> windows;
    std::map<int, json> widgets;
    std::map<int, json> peds, vehicles;
    // Older traces hold no player lines: the map then shows neither him nor his path.
    json player = nullptr;
    json path = json::array();
    for (size_t i = act.begin; i < act.end; ++i) {
        const json& event = m_events[i];
        if (TimeOf(event) > timeMs) break;
        frame = event.value("frame", 0);
        const std::string kind = Field(event, "event");
        const std::string text = Field(event, "text");
        if (kind == "top line")
            top = Field(event, "line_text");
        else if (kind == "bottom line")
            bottom = Field(event, "line_text");
        else if (kind == "window") {
            const int id = int(Number(event, "window_id"));
            if (StartsWith(text, "closed"))
                windows.erase(id);
            else
                windows[id] = {{"id", id},
                               {"title", Field(event, "title")},
                               {"name", Field(event, "name")},
                               {"x", kWindowCentreX},
                               {"y", kWindowCentreY},
                               {"width", kWindowWidth},
                               {"header", {40, 60, 120, 255}},
                               {"closable", false},
                               {"top", false},
                               {"rows", json::array({{{"kind", "text"}, {"text", Field(event, "rows")}}})}};
        } else if (kind == "widget") {
            const int id = int(Number(event, "widget_id"));
            const bool visible = event.value("visible", true);
            if (StartsWith(text, "removed") || !visible)
                widgets.erase(id);
            else
                widgets[id] = {{"id", id},
                               {"texture", AssetFor(Field(event, "texture"))},
                               {"x", Number(event, "x")},
                               {"y", Number(event, "y")},
                               {"size", Number(event, "size")},
                               {"touch", false}};
        } else if (kind == "player") {
            player = PlayerAt(event);
            path.push_back({player["x"], player["y"]});
        } else if (kind == "world" && event.contains("handle")) {
            const int handle = int(Number(event, "handle"));
            const bool isVehicle = text.find("vehicle") != std::string::npos;
            auto& list = isVehicle ? vehicles : peds;
            if (text.find(" gone") != std::string::npos || text.find(" deleted") != std::string::npos)
                list.erase(handle);
            else if (text.find(" died") != std::string::npos && list.count(handle))
                list[handle]["dead"] = true;
            else
                list[handle] = {{"handle", handle},
                                {"model", Number(event, "model")},
                                {"x", Number(event, "x")},
                                {"y", Number(event, "y")},
                                {"heading", 0},
                                {"dead", false},
                                {"vehicle", 0},
                                {"kind", event.value("script", false) ? "mod" : "ambient"},
                                {"occupants", 0},
                                {"speed", 0},
                                {"siren", false},
                                {"player", false}};
        }
    }
    auto values = [](const std::map<int, json>& items) {
        json list = json::array();
        for (const auto& [id, item] : items) list.push_back(item);
        return list;
    };
    if (player.is_object()) {
        const auto vehicle = vehicles.find(player["vehicle"].get<int>());
        if (vehicle != vehicles.end()) vehicle->second["player"] = true;
    }
    json windowList = values(windows);
    if (!windowList.empty()) windowList.back()["top"] = true;
    json screen = {{"widgets", values(widgets)},
                   {"windows", windowList},
                   {"tree", nullptr},
                   {"sprites", json::array()},
                   {"radarSprites", json::array()},
                   {"radarIcons", json::array()},
                   {"notices", json::array()},
                   {"lines", {{"top", top}, {"bottom", bottom}}}};
    json world = {
        {"player", player},
        {"path", path},
        {"peds", values(peds)},
        {"vehicles", values(vehicles)},
        {"blips", json::array()},
        {"spheres", json::array()},
        {"radar", json::array()},
        {"bases", json::array()},
        {"roads", {{"spacing", emu::game::PathNetwork::kRoadSpacing}, {"extent", emu::game::PathNetwork::kExtent}}}};
    const std::string title =
        "replay of " + m_path +
        (m_acts.size() > 1 ? ", act " + std::to_string(actIndex + 1) + " of " + std::to_string(m_acts.size()) : "");
    json run = {
        {"mode", "replay"},   {"title", title},       {"act", actIndex},
        {"acts", ActsJson()}, {"timeMs", timeMs},     {"durationMs", act.durationMs},
        {"frame", frame},     {"paused", !m_playing}, {"speed", m_speed == 0 ? "max" : std::to_string(m_speed) + "x"},
        {"stepsDone", true},  {"menu", true}};
    return {{"run", run}, {"screen", screen}, {"world", world}};
}

Reply TraceReplay::Handle(const Request& request) {
    const json& body = request.body;
    if (request.route == "control") {
        const std::string command = body.is_object() ? body.value("command", std::string()) : "";
        if (command == "play") {
            // At the end of an act, playing starts it again.
            if (m_position >= Duration(m_act)) m_position = 0;
            m_playing = true;
        } else if (command == "pause") {
            m_playing = false;
        } else if (command == "speed") {
            const std::string speed = body.value("speed", std::string());
            if (speed == "1x")
                m_speed = 1;
            else if (speed == "4x")
                m_speed = 4;
            else if (speed == "max")
                m_speed = 0;
            else
                return {400, {{"error", "a replay plays at 1x, 4x or max, not \"" + speed + "\""}}};
        } else {
            return {400, {{"error", "a replay knows the controls play, pause and speed, not \"" + command + "\""}}};
        }
        return {200, {{"playing", m_playing}}};
    }
    if (request.route != "seek")
        return {409, {{"error", "this is the replay of a trace: move the time slider to look at another moment"}}};
    const auto time = body.find("timeMs");
    if (time == body.end() || !time->is_number() || time->get<double>() < 0)
        return {400, {{"error", "a seek needs \"timeMs\", a time of the trace in milliseconds"}}};
    const auto act = body.find("act");
    if (act != body.end()) {
        if (!act->is_number_integer() || act->get<int64_t>() < 0 || act->get<uint64_t>() >= m_acts.size())
            return {400, {{"error", "the trace has acts 0 to " + std::to_string(m_acts.size() - 1)}}};
        m_act = act->get<size_t>();
    }
    m_position = std::min<uint64_t>(uint64_t(time->get<double>()), Duration(m_act));
    return {200, {{"act", m_act}, {"timeMs", m_position}}};
}

bool TraceReplay::Advance(std::chrono::milliseconds elapsed) {
    if (!m_playing) return false;
    const uint64_t speed = m_speed == 0 ? kFastestSpeed : m_speed;
    m_position = std::min<uint64_t>(m_position + uint64_t(elapsed.count()) * speed, Duration(m_act));
    // A chapter ends at its act's end; the next is chosen on the page.
    if (m_position >= Duration(m_act)) m_playing = false;
    return true;
}

void TraceReplay::Serve(ViewHub& hub) {
    hub.SetAssetRoot(CORVANE_DATA_SOURCE_DIR);
    for (size_t act = 0; act < m_acts.size(); ++act) {
        for (size_t i = m_acts[act].begin; i < m_acts[act].end; ++i) {
            const json& event = m_events[i];
            // The player's place, traced once a second, is drawn on the map, not listed.
            if (Field(event, "event") == "player") continue;
            const uint64_t timeMs = TimeOf(event);
            char head[64];
            std::snprintf(head, sizeof head, "%s %6u  %-10s ", emu::sim::FormatTime(timeMs).c_str(),
                          unsigned(event.value("frame", 0)), Field(event, "event").c_str());
            // The mod's log lines below warning are behind the page's switch, as in a live run.
            hub.AddLine({{"timeMs", timeMs},
                         {"act", act},
                         {"frame", event.value("frame", 0)},
                         {"event", Field(event, "event")},
                         {"text", head + Field(event, "text")},
                         {"printed", Field(event, "event") != "log"}});
        }
    }
    hub.Publish(StateAt(m_act, m_position));
    constexpr std::chrono::milliseconds kTick{50};
    auto last = std::chrono::steady_clock::now();
    while (!StopRequested()) {
        Request request;
        const bool asked = hub.TakeRequest(request, m_playing ? kTick : std::chrono::milliseconds(1000));
        if (asked) request.reply.set_value(Handle(request));
        const auto now = std::chrono::steady_clock::now();
        Advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
        last = now;
        hub.Publish(StateAt(m_act, m_position));
    }
}

}  // namespace emu::view
