/*
 * Rebuilds the view's state from a recorded trace, with no simulation running. Load reads the
 * file, one JSON object per line, into m_events; Serve sends them all to the page as timeline
 * lines, then answers requests until a stop. A seek moves m_position, and StateAt works out the
 * state afresh by applying the events from the first up to that time. This rests on the file being
 * in time order, as does Duration, which takes the last event's time.
 */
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
        // With exceptions turned off, a malformed line yields a discarded value, which the check
        // below turns into an error naming the line. Blank lines are skipped but counted, so the
        // number matches the file.
        json event = json::parse(line, nullptr, false);
        if (event.is_discarded() || !event.is_object() || !event.contains("time_ms") || !event.contains("event")) {
            error = path + ":" + std::to_string(number) + ": not a trace line of corvane-sim";
            return false;
        }
        m_events.push_back(std::move(event));
    }
    if (m_events.empty()) {
        error = "the trace file " + path + " holds no event";
        return false;
    }
    m_path = path;
    return true;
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

// Events are applied in turn, keyed by id or handle: a newer window or widget event replaces the
// whole entry, and a closing or removal erases it. Starting from the first event each time lets
// the slider move backwards as well as forwards.
json TraceReplay::StateAt(uint64_t timeMs) const {
    std::string top, bottom;
    std::map<int, json> windows;
    std::map<int, json> widgets;
    std::map<int, json> peds, vehicles;
    for (const json& event : m_events) {
        // Events at exactly timeMs still count; the first later one ends the loop.
        if (event.value("time_ms", uint64_t(0)) > timeMs) break;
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
            // An event that says nothing of visibility counts as visible; a hidden widget is
            // dropped just like a removed one.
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
        } else if (kind == "world" && event.contains("handle")) {
            const int handle = int(Number(event, "handle"));
            const bool isVehicle = text.find("vehicle") != std::string::npos;
            auto& list = isVehicle ? vehicles : peds;
            // Disappearance is tested before death, and both before the general case, which writes
            // the entry anew. A death of something already listed changes just its dead flag,
            // keeping the last known position.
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
    json windowList = values(windows);
    // The maps are sorted by key, so the open window with the highest id is marked as top: 7 when
    // 3 and 7 are open.
    if (!windowList.empty()) windowList.back()["top"] = true;
    // What is not rebuilt from the events goes out as null or an empty list, so that the keys are
    // present all the same.
    json screen = {{"widgets", values(widgets)},
                   {"windows", windowList},
                   {"tree", nullptr},
                   {"sprites", json::array()},
                   {"radarSprites", json::array()},
                   {"radarIcons", json::array()},
                   {"notices", json::array()},
                   {"lines", {{"top", top}, {"bottom", bottom}}}};
    json world = {
        {"player", nullptr},
        {"peds", values(peds)},
        {"vehicles", values(vehicles)},
        {"blips", json::array()},
        {"spheres", json::array()},
        {"radar", json::array()},
        {"bases", json::array()},
        {"roads", {{"spacing", emu::game::PathNetwork::kRoadSpacing}, {"extent", emu::game::PathNetwork::kExtent}}}};
    // Frame, paused, speed and stepsDone are fixed values, as no run is being paced here.
    json run = {{"mode", "replay"}, {"title", "replay of " + m_path},
                {"timeMs", timeMs}, {"durationMs", Duration()},
                {"frame", 0},       {"paused", true},
                {"speed", "1x"},    {"stepsDone", true},
                {"menu", true}};
    return {{"run", run}, {"screen", screen}, {"world", world}};
}

Reply TraceReplay::Handle(const Request& request) {
    if (request.route != "seek")
        return {409, {{"error", "this is the replay of a trace: move the time slider to look at another moment"}}};
    const auto time = request.body.find("timeMs");
    // A negative time is refused before the conversion below, since casting it to an unsigned
    // integer would be undefined.
    if (time == request.body.end() || !time->is_number() || time->get<double>() < 0)
        return {400, {{"error", "a seek needs \"timeMs\", a time of the trace in milliseconds"}}};
    // Fractions are cut off and times past the end are held at the last event: in a trace of 60000
    // ms, 1500.9 gives 1500 and 75000 gives 60000.
    m_position = std::min<uint64_t>(uint64_t(time->get<double>()), Duration());
    return {200, {{"timeMs", m_position}}};
}

void TraceReplay::Serve(ViewHub& hub) {
    hub.SetAssetRoot(CORVANE_DATA_SOURCE_DIR);
    for (const json& event : m_events) {
        const uint64_t timeMs = event.value("time_ms", uint64_t(0));
        char head[64];
        std::snprintf(head, sizeof head, "%s %6u  %-10s ", emu::sim::FormatTime(timeMs).c_str(),
                      unsigned(event.value("frame", 0)), Field(event, "event").c_str());
        // The mod's log lines below warning are behind the page's switch, as in a live run.
        hub.AddLine({{"timeMs", timeMs},
                     {"frame", event.value("frame", 0)},
                     {"event", Field(event, "event")},
                     {"text", head + Field(event, "text")},
                     {"printed", Field(event, "event") != "log"}});
    }
    hub.Publish(StateAt(m_position));
    while (!StopRequested()) {
        Request request;
        // The timeout bounds the wait, so that a stop is noticed within about a second even when
        // the page asks for nothing.
        if (!hub.TakeRequest(request, std::chrono::milliseconds(1000))) continue;
        request.reply.set_value(Handle(request));
        hub.Publish(StateAt(m_position));
    }
}

}  // namespace emu::view
