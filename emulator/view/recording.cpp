#include "recording.h"

#include <cmath>
#include <ctime>
#include <map>

#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "emulator/sim/text_util.h"

namespace emu::view {

namespace {

std::string WaitLine(uint32_t frames) {
    return "wait " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

bool IsWait(emu::sim::StepKind kind) {
    using emu::sim::StepKind;
    return kind == StepKind::WaitTime || kind == StepKind::WaitFrames || kind == StepKind::WaitUntil;
}

bool Quotable(const std::string& text) { return !text.empty() && text.find_first_of("\"\r\n") == std::string::npos; }

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// "clock 2026-03-15 08:30": a scenario's clock is given to the minute.
std::string ClockLine(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r reads the seconds as UTC, whatever the host's time zone, and the format drops odd
    // seconds: 90 becomes "clock 1970-01-01 00:01".
    gmtime_r(&time, &parts);
    char text[40];
    std::strftime(text, sizeof text, "clock %Y-%m-%d %H:%M", &parts);
    return text;
}

}  // namespace

void Recording::Start(const emu::sim::Scenario& scenario, uint32_t seed, const std::string& language,
                      int64_t clockSeconds) {
    m_header = "# Recorded in the browser view of corvane-sim, from " + scenario.name +
               (scenario.actTitle.empty() ? "" : " (act \"" + scenario.actTitle + "\")") +
               ".\n# Play it back with: corvane-sim FILE\nseed " + std::to_string(seed) + "\n";
    if (scenario.noMenu) m_header += "no-menu\n";
    if (!language.empty()) m_header += "language " + language + "\n";
    // The scenario's own clock wins; clockSeconds fills in when it sets none.
    m_header += ClockLine(scenario.clock.value_or(clockSeconds)) + "\n";
    for (const auto& setting : scenario.settings)
        m_header += "setting " + setting.section + " " + setting.key + " " + setting.value + "\n";
    m_entries.clear();
}

void Recording::Add(const emu::sim::Step& step, uint32_t frame) {
    if (IsWait(step.kind)) return;
    m_entries.push_back({frame, step.source});
}

std::string Recording::Steps() const {
    std::string text = m_header;
    uint32_t frame = 0;
    for (const Entry& entry : m_entries) {
        // Steps at frames 5, 5 and 12 give "wait 5 frames", two steps, "wait 7 frames" and the
        // third step; steps sharing a frame get no wait between them.
        if (entry.frame > frame) text += WaitLine(entry.frame - frame) + "\n";
        frame = entry.frame;
        text += entry.line + "\n";
    }
    return text;
}

std::string Recording::File(uint32_t frame, const emu::sim::SceneNames& names) const {
    std::string text = Steps();
    const uint32_t last = m_entries.empty() ? 0 : m_entries.back().frame;
    if (frame > last) text += WaitLine(frame - last) + "\n";
    std::vector<std::string> expectations = ScreenExpectations();
    for (std::string& line : MessageAndRadioExpectations()) expectations.push_back(std::move(line));
    if (!expectations.empty()) text += "# What the screen showed when the session was saved.\n";
    for (const std::string& line : expectations) text += line + "\n";
    const std::vector<std::string> places = PlaceExpectations(names);
    if (!places.empty()) text += "# Where the named peds and vehicles were.\n";
    for (const std::string& line : places) text += line + "\n";
    return text;
}

std::vector<std::string> ScreenExpectations() {
    std::vector<std::string> lines;
    if (!emu::menu::IsInstalled()) return lines;
    const emu::menu::Menu& menu = emu::menu::Instance();
    std::map<std::string, int> shown;  // picture -> visible widgets showing it
    // The map sorts by name, so this list keeps the order in which the pictures were first met.
    std::vector<std::string> order;
    for (const auto& widget : menu.Widgets()) {
        if (widget.removed || !widget.visible) continue;
        const std::string texture = BaseName(widget.texturePath);
        if (shown[texture]++ == 0) order.push_back(texture);
    }
    // A picture shown twice would not tell which widget is meant, and the name goes unquoted into
    // the line, so a space or quote in it rules it out.
    for (const std::string& texture : order)
        if (shown[texture] == 1 && texture.find_first_of(" \"") == std::string::npos)
            lines.push_back("expect widget " + texture + " visible");
    const auto windows = menu.Windows();
    // The title goes between quotes on one line, so one holding a quote or a line break is left
    // out.
    if (!windows.empty() && Quotable(windows.back().title))
        lines.push_back("expect window \"" + windows.back().title + "\" open");
    return lines;
}

std::vector<std::string> MessageAndRadioExpectations() {
    std::vector<std::string> lines;
    if (!emu::menu::IsInstalled()) return lines;
    const emu::menu::Menu& menu = emu::menu::Instance();
    for (const auto& [element, words] :
         {std::pair{"bottomMessage", "bottom line"}, std::pair{"topMessage", "top line"}}) {
        const emu::menu::Element* line = menu.FindElement(element);
        if (!line) continue;
        const std::string text = line->IsShown() ? line->text : "";
        if (text.find_first_of("\"\r\n") == std::string::npos)
            lines.push_back(std::string("expect ") + words + " \"" + text + "\"");
    }
    const emu::menu::Element* radio = menu.FindElement("radio");
    const emu::menu::Element* display = menu.FindElement("radio_image");
    if (radio && !radio->IsShown()) lines.push_back("expect radio closed");
    if (radio && radio->IsShown()) {
        const std::string picture = display ? BaseName(display->imagePath) : "";
        const std::string screen = picture.substr(0, picture.rfind('.'));
        if (!screen.empty() && screen.find_first_of(" \"") == std::string::npos)
            lines.push_back("expect radio screen " + screen);
        else
            lines.push_back("expect radio open");
    }
    return lines;
}

std::vector<std::string> PlaceExpectations(const emu::sim::SceneNames& names) {
    std::vector<std::string> lines;
    const emu::game::Game& game = emu::game::Game::Instance();
    auto number = [](float value) { return emu::sim::FormatNumber(std::round(value * 10.0) / 10.0); };
    auto place = [&](const std::string& name, bool exists, const emu::game::Vec3& at) {
        lines.push_back(exists ? "expect " + name + " at " + number(at.x) + " " + number(at.y) + " " + number(at.z) +
                                     " within 1"
                               : "expect " + name + " gone");
    };
    place("player", true, game.PedPosition(game.PlayerPed()));
    for (const auto& [name, handle] : names.peds) {
        emu::game::PedState state;
        const bool exists = game.GetPedState(handle, state);
        place(name, exists, state.position);
    }
    for (const auto& [name, handle] : names.vehicles) {
        emu::game::VehicleState state;
        const bool exists = game.GetVehicleState(handle, state);
        place(name, exists, state.position);
    }
    return lines;
}

}  // namespace emu::view
