#include "view_actions.h"

#include <cmath>

#include "emulator/game/game.h"
#include "emulator/game/path_network.h"
#include "emulator/menu/menu.h"
#include "emulator/sim/text_util.h"

namespace emu::view {

namespace {

using nlohmann::json;

constexpr float kDrivingSpeed = 15.0f;  // metres per second when the map sends the player's car

constexpr float kScreenTolerance = 2.0f;  // screen units, as "tap button over NAME" allows

// Refused leaves lines empty and Line leaves error empty, so lines.empty() is enough to tell the
// two outcomes apart.
ActionLine Refused(std::string error) { return {{}, std::move(error)}; }
ActionLine Line(std::string line) { return {{std::move(line)}, ""}; }

// A missing key and a value of the wrong type both give false and leave the output untouched.
// Testing the type before get() keeps a malformed request from throwing.
bool Text(const json& body, const char* key, std::string& value) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return false;
    value = found->get<std::string>();
    return true;
}

// A number written with a fraction is refused, even 3.0, because the JSON library stores it as
// floating point.
bool Integer(const json& body, const char* key, int& value) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number_integer()) return false;
    value = found->get<int>();
    return true;
}

// Whole numbers pass too. The finite test matters to GoLine: comparisons with NaN are false, so a
// NaN would get past its map limits.
bool Real(const json& body, const char* key, double& value) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number() || !std::isfinite(found->get<double>())) return false;
    value = found->get<double>();
    return true;
}

// A quoted text of a scenario line cannot hold a double quote or a line break.
bool Quotable(const std::string& text) { return text.find_first_of("\"\r\n") == std::string::npos; }

// "icons/star.png" gives "star.png"; a path without a slash comes back whole.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The last entry of Windows() counts as the top-most one. When the id is not found, both outputs
// keep what the caller put in them.
bool OpenWindow(int id, emu::menu::WindowView& window, bool& isTop) {
    const auto windows = emu::menu::Instance().Windows();
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].id != id) continue;
        window = windows[i];
        isTop = i + 1 == windows.size();
        return true;
    }
    return false;
}

// Rounding to tenths moves each axis by 0.05 at most, well inside the "within 1" that the finder
// lines allow.
std::string Point(const emu::game::Vec3& at) {
    auto number = [](float value) { return emu::sim::FormatNumber(std::round(value * 10.0) / 10.0); };
    return number(at.x) + " " + number(at.y) + " " + number(at.z);
}

// A button floating over a ped or vehicle the scenario has no name for: a finder names it
// ("expect vehicle 405 at X Y Z within 1 as seen_vehicle_2049"), then its button is tapped.
ActionLine NameWhatItFloatsOver(const emu::menu::WidgetView& widget) {
    const emu::game::Game& game = emu::game::Game::Instance();
    const float centreX = widget.x + widget.size / 2, centreY = widget.y + widget.size / 2;
    auto over = [&](const emu::game::Vec3& at) {
        float x = 0, y = 0;
        return game.WorldToScreen(at, x, y) && std::hypot(x - centreX, y - centreY) <= kScreenTolerance;
    };
    for (int vehicle : game.Vehicles()) {
        emu::game::VehicleState state;
        if (!game.GetVehicleState(vehicle, state) || !over(state.position)) continue;
        const std::string name = "seen_vehicle_" + std::to_string(vehicle);
        return {
            {"expect vehicle " + std::to_string(state.model) + " at " + Point(state.position) + " within 1 as " + name,
             "tap button over " + name},
            ""};
    }
    for (int ped : game.Peds()) {
        emu::game::PedState state;
        if (ped == game.PlayerPed() || !game.GetPedState(ped, state) || state.vehicle != 0 || !over(state.position))
            continue;
        const std::string name = "seen_ped_" + std::to_string(ped);
        // A scenario names a ped on foot by its feet.
        const emu::game::Vec3 feet{state.position.x, state.position.y, state.position.z - emu::game::kPedBodyHeight};
        return {{"expect ped " + std::to_string(state.model) + " at " + Point(feet) + " within 1 as " + name,
                 "tap button over " + name},
                ""};
    }
    return {};
}

// The name a scenario line can use for this ped or vehicle: the one the session gave it, or a
// new one given by a finder line that comes first ("expect vehicle 596 at X Y Z within 1 as
// seen_vehicle_2049").
bool NameFor(int handle, bool isVehicle, const emu::sim::Simulation& simulation, ActionLine& naming,
             std::string& name) {
    const auto& names = isVehicle ? simulation.Names().vehicles : simulation.Names().peds;
    for (const auto& [known, knownHandle] : names)
        if (knownHandle == handle) {
            name = known;
            return true;
        }
    const emu::game::Game& game = emu::game::Game::Instance();
    int model = 0;
    emu::game::Vec3 at;
    if (isVehicle) {
        emu::game::VehicleState state;
        if (!game.GetVehicleState(handle, state)) return false;
        model = state.model;
        at = state.position;
    } else {
        emu::game::PedState state;
        if (handle == game.PlayerPed() || !game.GetPedState(handle, state)) return false;
        model = state.model;
        at = state.position;
    }
    const char* kind = isVehicle ? "vehicle" : "ped";
    name = std::string("seen_") + kind + "_" + std::to_string(handle);
    naming.lines.push_back(std::string("expect ") + kind + " " + std::to_string(model) + " at " + Point(at) +
                           " within 1 as " + name);
    return true;
}

// Into a vehicle: at the wheel (seat 0) or in a free passenger seat.
ActionLine EnterLine(const json& body, const emu::sim::Simulation& simulation) {
    int vehicle = 0;
    if (!Integer(body, "vehicle", vehicle)) return Refused("getting in needs the vehicle's handle (\"vehicle\")");
    int seat = 0;
    if (body.contains("seat") && (!Integer(body, "seat", seat) || seat < 0))
        return Refused("a seat is a whole number: 0 at the wheel, 1 and up the passengers'");
    const emu::game::Game& game = emu::game::Game::Instance();
    const int player = game.PlayerPed();
    if (game.IsPedDead(player)) return Refused("the player is dead");
    if (game.VehicleOfPed(player) != 0) return Refused("the player sits in a vehicle already: get out first");
    emu::game::VehicleState state;
    if (!game.GetVehicleState(vehicle, state)) return Refused("that vehicle is no longer there");
    if (seat > int(state.passengers.size())) return Refused("that vehicle has no seat " + std::to_string(seat));
    const int sitting = seat == 0 ? state.driver : state.passengers[size_t(seat - 1)];
    if (sitting != 0) return Refused("seat " + std::to_string(seat) + " of that vehicle is taken");
    ActionLine action;
    std::string name;
    if (!NameFor(vehicle, true, simulation, action, name)) return Refused("that vehicle is no longer there");
    action.lines.push_back("player enters " + name + (seat == 0 ? "" : " seat " + std::to_string(seat)));
    return action;
}

ActionLine LeaveLine() {
    if (emu::game::Game::Instance().VehicleOfPed(emu::game::Game::Instance().PlayerPed()) == 0)
        return Refused("the player is on foot");
    return Line("player leaves vehicle");
}

ActionLine AimLine(const json& body, const emu::sim::Simulation& simulation) {
    if (!body.contains("ped")) return Line("player stops aiming");
    int ped = 0;
    if (!Integer(body, "ped", ped)) return Refused("aiming needs the ped's handle (\"ped\")");
    const emu::game::Game& game = emu::game::Game::Instance();
    if (ped == game.PlayerPed()) return Refused("the player cannot aim at himself");
    if (game.IsPedDead(game.PlayerPed())) return Refused("the player is dead");
    ActionLine action;
    std::string name;
    if (!NameFor(ped, false, simulation, action, name)) return Refused("that ped is no longer there");
    action.lines.push_back("player aims at " + name);
    return action;
}

// The scenario words that tap exactly this widget: "tap button over NAME" for a button floating
// over something the scenario named, else "tap widget TEXTURE" when that finds this very widget.
ActionLine TapLine(const json& body, const emu::sim::Simulation& simulation) {
    int id = 0;
    if (!Integer(body, "widget", id)) return Refused("a tap needs the widget's id (\"widget\": a whole number)");
    // This is a local copy, and tapped points into it, so it has to live until the function
    // returns.
    const auto widgets = emu::menu::Instance().Widgets();
    const emu::menu::WidgetView* tapped = nullptr;
    for (const auto& widget : widgets)
        if (widget.id == id && !widget.removed && widget.visible) tapped = &widget;
    if (!tapped) return Refused("widget " + std::to_string(id) + " is no longer on the screen");
    // Three ways are tried in order: a name the scenario already has, the picture's file name, and
    // last a finder that makes up a new name. A name counts only when the widget found over it is
    // the very one tapped.
    const emu::sim::ConditionChecker checker = simulation.Checker();
    // A vehicle's button floats where its occupants sit, so vehicles are named first.
    for (const auto* names : {&simulation.Names().vehicles, &simulation.Names().peds})
        for (const auto& [name, handle] : *names)
            if (checker.VisibleWidgetOver(name) == id) return Line("tap button over " + name);
    const std::string texture = BaseName(tapped->texturePath);
    // Only the first visible widget with this picture is considered, and the loop ends there
    // either way. If widgets 7 and 9 both show star.png in that order, a tap on 7 becomes "tap
    // widget star.png", while a tap on 9 falls through to the finder. The texture is written
    // without quotes, so a space in it also rules this form out.
    for (const auto& widget : widgets) {
        if (widget.removed || !widget.visible || BaseName(widget.texturePath) != texture) continue;
        if (widget.id == id && Quotable(texture) && texture.find(' ') == std::string::npos)
            return Line("tap widget " + texture);
        break;
    }
    const ActionLine named = NameWhatItFloatsOver(*tapped);
    if (!named.lines.empty()) return named;
    return Refused("the widget showing " + texture +
                   " cannot be told apart from another visible widget showing the same picture");
}

ActionLine PressLine(const json& body) {
    int id = 0;
    std::string label;
    if (!Integer(body, "window", id) || !Text(body, "button", label))
        return Refused("a press needs the window's id (\"window\") and the button's text (\"button\")");
    emu::menu::WindowView window;
    bool isTop = false;
    if (!OpenWindow(id, window, isTop)) return Refused("that window is no longer open");
    if (!isTop) return Refused("only the top-most window takes input; \"" + window.title + "\" is behind another");
    // The first button row whose text equals the label exactly decides; rows of another kind with
    // the same text are skipped.
    for (const auto& row : window.rows) {
        if (row.kind != emu::menu::RowKind::Button || row.text != label) continue;
        if (!Quotable(label)) return Refused("the button \"" + label + "\" cannot be written in a scenario line");
        return Line("press \"" + label + "\"");
    }
    return Refused("the window \"" + window.title + "\" has no button \"" + label + "\" any more");
}

ActionLine CloseLine(const json& body) {
    int id = 0;
    if (!Integer(body, "window", id)) return Refused("closing needs the window's id (\"window\")");
    emu::menu::WindowView window;
    // Filled only because OpenWindow asks for it: unlike a press or a field, closing is allowed
    // for a window behind another.
    bool isTop = false;
    if (!OpenWindow(id, window, isTop)) return Refused("that window is no longer open");
    if (!window.showCloseButton) return Refused("the window \"" + window.title + "\" has no close control");
    // The line uses the window's name, not the title shown in the messages, so a window with an
    // empty name cannot be closed this way.
    if (!Quotable(window.name) || window.name.empty()) return Refused("the window has no name a scenario can use");
    return Line("close window \"" + window.name + "\"");
}

ActionLine FieldLine(const json& body) {
    int id = 0;
    std::string label;
    double value = 0;
    if (!Integer(body, "window", id) || !Text(body, "label", label) || !Real(body, "value", value))
        return Refused("a number field needs the window's id, the field's label and a number value");
    emu::menu::WindowView window;
    bool isTop = false;
    if (!OpenWindow(id, window, isTop)) return Refused("that window is no longer open");
    if (!isTop) return Refused("only the top-most window takes input");
    for (const auto& row : window.rows) {
        // Both kinds of number field are set by the same line. A label that cannot be quoted never
        // matches and ends in the same refusal as a missing field.
        const bool field = row.kind == emu::menu::RowKind::FloatField || row.kind == emu::menu::RowKind::IntField;
        if (field && row.text == label && Quotable(label))
            return Line("set field \"" + label + "\" to " + emu::sim::FormatNumber(value));
    }
    return Refused("the window \"" + window.title + "\" has no number field \"" + label + "\"");
}

ActionLine ChooseLine(const json& body) {
    int id = 0;
    std::string label, option;
    if (!Integer(body, "window", id) || !Text(body, "selector", label) || !Text(body, "option", option))
        return Refused("a choice needs the window's id, the selector's label and the option's text");
    emu::menu::WindowView window;
    bool isTop = false;
    if (!OpenWindow(id, window, isTop)) return Refused("that window is no longer open");
    if (!isTop) return Refused("only the top-most window takes input");
    for (const auto& row : window.rows) {
        if (row.kind != emu::menu::RowKind::Selector || row.text != label) continue;
        for (const auto& choice : row.options)
            if (choice.label == option && Quotable(option) && Quotable(label))
                return Line("choose \"" + option + "\" in \"" + label + "\"");
        return Refused("the selector \"" + label + "\" has no option \"" + option + "\"");
    }
    return Refused("the window \"" + window.title + "\" has no selector \"" + label + "\"");
}

ActionLine ClickLine(const json& body) {
    std::string name;
    if (!Text(body, "element", name) || name.empty()) return Refused("a click needs the element's name (\"element\")");
    const emu::menu::Element* element = emu::menu::Instance().FindElement(name);
    if (!element || !element->IsShown()) return Refused("no element named \"" + name + "\" is on the screen");
    // The element's name goes into the line without quotes, so a blank or a quote in it would
    // split or garble the line.
    if (name.find_first_of(" \t\"") != std::string::npos)
        return Refused("the element's name cannot be written in a scenario line");
    return Line("click element " + name);
}

// A click on the map: the player walks (or runs) there, or drives there when at the wheel.
ActionLine GoLine(const json& body) {
    double x = 0, y = 0;
    if (!Real(body, "x", x) || !Real(body, "y", y))
        return Refused("a map click needs the point (\"x\", \"y\" in metres)");
    const double extent = emu::game::PathNetwork::kExtent;
    if (std::fabs(x) > extent || std::fabs(y) > extent) return Refused("that point lies off the map");
    emu::game::Game& game = emu::game::Game::Instance();
    const int player = game.PlayerPed();
    if (game.IsPedDead(player)) return Refused("the player is dead");
    // Where the player stands: his feet, or the seat of his vehicle.
    const float standing =
        game.PedPosition(player).z - (game.VehicleOfPed(player) == 0 ? emu::game::kPedBodyHeight : 0.0f);
    const std::string z = emu::sim::FormatNumber(std::round(standing * 10.0) / 10.0);
    const std::string point = emu::sim::FormatNumber(std::round(x * 10.0) / 10.0) + " " +
                              emu::sim::FormatNumber(std::round(y * 10.0) / 10.0) + " " + z;
    const int vehicle = game.VehicleOfPed(player);
    if (vehicle != 0) {
        if (game.SeatOfPed(player) != 0) return Refused("the player rides as a passenger and cannot drive");
        return Line("player drives to " + point + " speed " + emu::sim::FormatNumber(kDrivingSpeed));
    }
    const auto run = body.find("run");
    const bool running = run != body.end() && run->is_boolean() && run->get<bool>();
    return Line(std::string(running ? "player runs to " : "player walks to ") + point);
}

}  // namespace

ActionLine ScenarioLineFor(const json& body, const emu::sim::Simulation& simulation) {
    std::string action;
    if (!body.is_object() || !Text(body, "action", action)) return Refused("the request needs an \"action\"");
    if (action == "go") return GoLine(body);
    if (action == "enter") return EnterLine(body, simulation);
    if (action == "leave") return LeaveLine();
    if (action == "aim") return AimLine(body, simulation);
    if (!emu::menu::IsInstalled()) return Refused("the menu library is not installed in this run");
    if (action == "tap") return TapLine(body, simulation);
    if (action == "press") return PressLine(body);
    if (action == "close") return CloseLine(body);
    if (action == "field") return FieldLine(body);
    if (action == "choose") return ChooseLine(body);
    if (action == "click") return ClickLine(body);
    return Refused("there is no action \"" + action +
                   "\" (tap, press, close, field, choose, click, go, enter, leave, aim)");
}

}  // namespace emu::view
