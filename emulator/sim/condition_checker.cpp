#include "condition_checker.h"

#include "card_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include "emulator/game/game.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "text_util.h"

namespace emu::sim {

namespace {

constexpr int kLogPriorityError = 6;
constexpr float kPositionTolerance = 0.01f;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool SameNumber(float a, float b) { return a - b < kPositionTolerance && b - a < kPositionTolerance; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string OpcodeText(unsigned opcode) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", opcode);
    return buffer;
}

std::vector<emu::menu::WidgetView> LiveWidgets(const std::string& texture) {
    std::vector<emu::menu::WidgetView> result;
    for (const auto& widget : emu::menu::Instance().Widgets())
        if (!widget.removed && TextureMatches(widget.texturePath, texture)) result.push_back(widget);
    return result;
}

std::string DescribeWidgets(const std::vector<emu::menu::WidgetView>& widgets, const std::string& texture) {
    if (widgets.empty()) {
        std::string others;
        for (const auto& widget : emu::menu::Instance().Widgets())
            if (!widget.removed) others += (others.empty() ? "" : ", ") + FileName(widget.texturePath);
        return "no widget shows " + texture + (others.empty() ? " (no widgets at all)" : " (widgets: " + others + ")");
    }
    std::string text;
    for (const auto& widget : widgets) {
        if (!text.empty()) text += "; ";
        text += FileName(widget.texturePath) + " at " + FormatNumber(widget.x) + "," + FormatNumber(widget.y) + " size " +
                FormatNumber(widget.size) + (widget.visible ? ", visible" : ", hidden");
    }
    return text;
}

}  // namespace

bool TextureMatches(const std::string& texturePath, const std::string& name) {
    return texturePath == name || FileName(texturePath) == name || FileStem(texturePath) == name;
}

CheckOutcome ConditionChecker::Check(const Condition& condition) const {
    CheckOutcome outcome = CheckPositive(condition);
    if (condition.negated) outcome.holds = !outcome.holds;
    return outcome;
}

CheckOutcome ConditionChecker::CheckPositive(const Condition& condition) const {
    switch (condition.kind) {
        case ConditionKind::BottomLine: return CheckLine("bottomMessage", "bottom line", condition.text);
        case ConditionKind::TopLine: return CheckLine("topMessage", "top line", condition.text);
        case ConditionKind::WidgetAt: return CheckWidgetAt(condition);
        case ConditionKind::WidgetState: return CheckWidgetState(condition);
        case ConditionKind::Log: return CheckLog(condition);
        case ConditionKind::Command: return CheckCommand(condition);
        case ConditionKind::AnyCommand: return CheckAnyCommand();
        case ConditionKind::CommandsWithoutEffect: return CheckCommandsWithoutEffect();
        case ConditionKind::PlayerWeapon: return CheckPlayerWeapon(condition);
        case ConditionKind::PlayerModel: return CheckPlayerModel(condition);
        case ConditionKind::PlayerInVehicle: return CheckPlayerInVehicle(condition);
        case ConditionKind::VoicePlayed: return CheckVoice(condition);
        case ConditionKind::WindowOpen: return CheckWindow(condition);
        case ConditionKind::Notification: return CheckNotification(condition);
        case ConditionKind::ButtonOver: return CheckButtonOver(condition);
        case ConditionKind::MarkerOver: return CheckMarkerOver(condition);
        case ConditionKind::InSeat: return CheckInSeat(condition);
        case ConditionKind::EntityState: return CheckEntityState(condition);
        case ConditionKind::EntityAt: return CheckEntityAt(condition);
        case ConditionKind::EntityPlaying: return CheckEntityPlaying(condition);
        case ConditionKind::EntityTracked: return CheckEntityTracked(condition);
        case ConditionKind::TrackedCount: return CheckTrackedCount(condition);
        case ConditionKind::AmbientCount: return CheckAmbientCount(condition);
        case ConditionKind::PedOfModelAt: return CheckPedOfModelAt(condition);
        case ConditionKind::VehicleSpeed: return CheckVehicleSpeed(condition);
        case ConditionKind::PedHealth: return CheckPedHealth(condition);
        case ConditionKind::PedTask: return CheckPedTask(condition, condition.text);
        case ConditionKind::PedFleeing: return CheckPedTask(condition, "flee");
        case ConditionKind::VehicleEngine: return CheckVehicleEngine(condition);
        case ConditionKind::PedWeapon: return CheckPedWeapon(condition);
        case ConditionKind::CardShows: return CheckCardShows(condition);
        case ConditionKind::FileHas: return CheckFileHas(condition);
        case ConditionKind::WindowButton:
        case ConditionKind::WindowText: return CheckWindowRow(condition);
    }
    return {false, "unknown condition"};
}

CheckOutcome ConditionChecker::CheckLine(const char* elementName, const char* lineName, const std::string& wanted) const {
    const emu::menu::Element* element = emu::menu::Instance().FindElement(elementName);
    if (!element) return {wanted.empty(), std::string("there is no ") + lineName + " (no element \"" + elementName + "\")"};
    return {TextsMatch(element->text, wanted), std::string("the ") + lineName + " is " + Quoted(element->text)};
}

CheckOutcome ConditionChecker::CheckWidgetAt(const Condition& condition) const {
    std::vector<emu::menu::WidgetView> widgets = LiveWidgets(condition.text);
    for (const auto& widget : widgets) {
        bool placed = SameNumber(widget.x, condition.x) && SameNumber(widget.y, condition.y);
        if (placed && (!condition.size || SameNumber(widget.size, *condition.size))) return {true, DescribeWidgets({widget}, condition.text)};
    }
    return {false, DescribeWidgets(widgets, condition.text)};
}

CheckOutcome ConditionChecker::CheckWidgetState(const Condition& condition) const {
    std::vector<emu::menu::WidgetView> widgets = LiveWidgets(condition.text);
    std::string found = DescribeWidgets(widgets, condition.text);
    switch (condition.widgetState) {
        case WidgetState::Absent: return {widgets.empty(), found};
        case WidgetState::Visible:
            for (const auto& widget : widgets)
                if (widget.visible) return {true, found};
            return {false, found};
        case WidgetState::Hidden:
            for (const auto& widget : widgets)
                if (!widget.visible) return {true, found};
            return {false, found};
    }
    return {false, found};
}

CheckOutcome ConditionChecker::CheckLog(const Condition& condition) const {
    const auto& lines = emu::log::Lines();
    size_t considered = 0;
    for (const auto& line : lines) {
        if (condition.errorsOnly && line.priority < kLogPriorityError) continue;
        ++considered;
        if (Contains(line.text, condition.text)) return {true, "logged " + Quoted(line.text)};
    }
    std::string kind = condition.errorsOnly ? " error" : "";
    return {false, "none of the " + std::to_string(considered) + kind + " log lines contains it"};
}

namespace {

bool CommandMatches(const emu::game::CommandRecord& command, const CommandPattern& pattern, bool& named) {
    named = pattern.opcode >= 0 ? command.opcode == pattern.opcode : EqualIgnoringCase(command.name, pattern.text);
    return named && Contains(command.arguments, pattern.argumentsPart);
}

// Index of the first command from `from` on that matches; -1 when none. `others` collects the
// arguments of a few commands that had the name but not the arguments.
long FindCommand(const std::vector<emu::game::CommandRecord>& commands, const CommandPattern& pattern, size_t from,
                 std::string* others = nullptr) {
    int sameName = 0;
    for (size_t i = from; i < commands.size(); ++i) {
        bool named = false;
        if (CommandMatches(commands[i], pattern, named)) return long(i);
        if (named && others && ++sameName <= 3) *others += "; " + commands[i].arguments;
    }
    return -1;
}

std::string DescribePattern(const CommandPattern& pattern) {
    return pattern.text + (pattern.argumentsPart.empty() ? "" : " with \"" + pattern.argumentsPart + "\"");
}

}  // namespace

CheckOutcome ConditionChecker::CheckCommand(const Condition& condition) const {
    const auto& commands = m_commands.Commands();
    size_t from = 0;
    if (condition.after) {
        long first = FindCommand(commands, *condition.after, 0);
        if (first < 0) return {false, DescribePattern(*condition.after) + " was never executed"};
        from = size_t(first) + 1;
    }
    std::string others;
    long found = FindCommand(commands, condition.command, from, &others);
    if (found >= 0) {
        const auto& command = commands[size_t(found)];
        return {true, "frame " + std::to_string(command.frame) + ": " + command.name + " " + command.arguments};
    }
    std::string where = condition.after ? " after " + DescribePattern(*condition.after) : "";
    if (others.empty())
        return {false, "it was never executed" + where + " (" + std::to_string(commands.size()) + " commands so far)"};
    return {false, "it ran" + where + " with other arguments" + others};
}

CheckOutcome ConditionChecker::CheckAnyCommand() const {
    const auto& commands = m_commands.Commands();
    if (commands.empty()) return {false, "no command was executed"};
    const auto& first = commands.front();
    return {true, std::to_string(m_commands.Count()) + " commands were executed, the first " + OpcodeText(first.opcode) + " " +
                      first.name + " at frame " + std::to_string(first.frame)};
}

std::string CommandsWithoutEffectText() {
    std::string names;
    for (const auto& [name, count] : emu::game::Game::Instance().CommandsWithoutEffect())
        names += (names.empty() ? "" : ", ") + name + " x" + std::to_string(count);
    return names;
}

// Commands the stand-in game accepts but does not act on yet: a scenario that relies on what the
// mod does with them would pass for the wrong reason.
CheckOutcome ConditionChecker::CheckCommandsWithoutEffect() {
    const std::string names = CommandsWithoutEffectText();
    if (names.empty()) return {false, "every command executed so far had its effect"};
    return {true, "executed without effect: " + names};
}

CheckOutcome ConditionChecker::CheckPlayerWeapon(const Condition& condition) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    int player = game.PlayerPed();
    std::string weapons;
    for (int slot = 1; slot <= 13; ++slot) {
        int type = 0, ammo = 0;
        if (game.PedWeaponInSlot(player, slot, type, ammo) && type != 0)
            weapons += (weapons.empty() ? "" : ", ") + std::to_string(type) + " (" + std::to_string(ammo) + " rounds)";
    }
    std::string found = "the player holds " + (weapons.empty() ? std::string("no weapon") : weapons);
    int ammo = 0;
    if (!game.PedHasWeapon(player, condition.number, &ammo)) return {false, found};
    return {!condition.ammo || *condition.ammo == ammo, found};
}

CheckOutcome ConditionChecker::CheckPlayerModel(const Condition& condition) const {
    int model = emu::game::Game::Instance().PlayerModel();
    return {model == condition.number, "the player's model is " + std::to_string(model)};
}

CheckOutcome ConditionChecker::CheckPlayerInVehicle(const Condition& condition) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    int vehicle = game.VehicleOfPed(game.PlayerPed());
    std::string found = vehicle == 0 ? "the player is on foot" : "the player is in vehicle " + std::to_string(vehicle);
    if (condition.text.empty()) return {vehicle != 0, found};
    auto named = m_names.vehicles.find(condition.text);
    if (named == m_names.vehicles.end()) return {false, "no vehicle was spawned as " + condition.text};
    return {vehicle != 0 && vehicle == named->second, found};
}

CheckOutcome ConditionChecker::CheckVoice(const Condition& condition) const {
    std::string started;
    for (const auto& clip : emu::menu::Instance().ClipsStarted()) {
        if (FileStem(clip.path).rfind(condition.text, 0) == 0) return {true, FileName(clip.path) + " started at frame " + std::to_string(clip.frame)};
        started += (started.empty() ? "" : ", ") + FileName(clip.path);
    }
    return {false, started.empty() ? "no clip was played" : "clips played: " + started};
}

CheckOutcome ConditionChecker::CheckWindow(const Condition& condition) const {
    const emu::menu::Menu& menu = emu::menu::Instance();
    std::string translated;
    bool isKey = menu.LookUpText(condition.text, translated);
    std::string open;
    for (const auto& window : menu.Windows()) {
        bool matches = TextsMatch(window.title, condition.text) || window.name == condition.text ||
                       (isKey && TextsMatch(window.title, translated));
        if (matches) return {true, "window " + Quoted(window.title) + " (" + window.name + ") is open"};
        open += (open.empty() ? "" : ", ") + Quoted(window.title) + " (" + window.name + ")";
    }
    return {false, open.empty() ? "no window is open" : "open windows: " + open};
}

CheckOutcome ConditionChecker::CheckNotification(const Condition& condition) const {
    std::string shown;
    for (const auto& notification : emu::menu::Instance().Notifications()) {
        if (Contains(notification.text, condition.text) || Contains(StripColourTokens(notification.text), condition.text))
            return {true, "notified " + Quoted(notification.text)};
        shown += (shown.empty() ? "" : ", ") + Quoted(notification.text);
    }
    return {false, shown.empty() ? "no notification was shown" : "notifications: " + shown};
}

// ---- the world ----

namespace {

// How close, in screen units, a button or marker must be centred to the point it belongs over.
constexpr float kScreenTolerance = 2.0f;
// Markers hang this far above a ped's and a vehicle's position.
constexpr float kPedMarkerHeight = 1.8f;
constexpr float kVehicleMarkerHeight = 2.2f;
constexpr float kDefaultWithin = 1.0f;
constexpr float kDefaultModelWithin = 2.0f;

float Distance(emu::game::Vec3 a, emu::game::Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float ScreenDistance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

std::string Point(float x, float y) { return FormatNumber(x) + "," + FormatNumber(y); }

std::string Point(emu::game::Vec3 p) { return FormatNumber(p.x) + "," + FormatNumber(p.y) + "," + FormatNumber(p.z); }

emu::game::Vec3 EntityPosition(int handle, bool isVehicle) {
    const emu::game::Game& game = emu::game::Game::Instance();
    return isVehicle ? game.VehiclePosition(handle) : game.PedPosition(handle);
}

bool EntityExists(int handle, bool isVehicle) {
    const emu::game::Game& game = emu::game::Game::Instance();
    return isVehicle ? game.VehicleExists(handle) : game.PedExists(handle);
}

}  // namespace

bool ConditionChecker::Resolve(const std::string& name, int& handle, bool& isVehicle) const {
    if (name == "player") {
        handle = emu::game::Game::Instance().PlayerPed();
        isVehicle = false;
        return true;
    }
    auto ped = m_names.peds.find(name);
    if (ped != m_names.peds.end()) {
        handle = ped->second;
        isVehicle = false;
        return true;
    }
    auto vehicle = m_names.vehicles.find(name);
    if (vehicle != m_names.vehicles.end()) {
        handle = vehicle->second;
        isVehicle = true;
        return true;
    }
    return false;
}

CheckOutcome ConditionChecker::CheckButtonOver(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, handle, isVehicle)) return {false, "nothing was spawned as " + condition.name};
    if (!EntityExists(handle, isVehicle)) return {false, condition.name + " no longer exists"};
    float px = 0, py = 0;
    if (!emu::game::Game::Instance().WorldToScreen(EntityPosition(handle, isVehicle), px, py))
        return {false, condition.name + " is behind the camera"};
    const std::vector<emu::menu::WidgetView> widgets = emu::menu::Instance().Widgets();
    const emu::menu::WidgetView* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const auto& widget : widgets) {
        if (widget.removed || (condition.visible && widget.visible != *condition.visible)) continue;
        const float distance = ScreenDistance(widget.x + widget.size / 2, widget.y + widget.size / 2, px, py);
        if (!nearest || distance < nearestDistance) {
            nearest = &widget;
            nearestDistance = distance;
        }
    }
    const std::string where = condition.name + " is at " + Point(px, py) + " on the screen";
    if (!nearest) {
        const char* which = !condition.visible ? "" : *condition.visible ? " visible" : " hidden";
        return {false, where + "; there is no" + std::string(which) + " widget"};
    }
    return {nearestDistance <= kScreenTolerance,
            where + "; the nearest" + (condition.visible ? (*condition.visible ? " visible" : " hidden") : "") + " widget, " +
                FileName(nearest->texturePath) + (nearest->visible ? " (visible)" : " (hidden)") + ", is centred at " +
                Point(nearest->x + nearest->size / 2, nearest->y + nearest->size / 2)};
}

CheckOutcome ConditionChecker::CheckMarkerOver(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, handle, isVehicle)) return {false, "nothing was spawned as " + condition.name};
    if (!EntityExists(handle, isVehicle)) return {false, condition.name + " no longer exists"};
    emu::game::Vec3 anchor = EntityPosition(handle, isVehicle);
    anchor.z += isVehicle ? kVehicleMarkerHeight : kPedMarkerHeight;
    float px = 0, py = 0;
    if (!emu::game::Game::Instance().WorldToScreen(anchor, px, py)) return {false, condition.name + " is behind the camera"};
    const auto& sprites = emu::menu::Instance().Sprites();
    const emu::menu::SpriteDraw* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const auto& sprite : sprites) {
        const float distance = ScreenDistance(sprite.x + sprite.w / 2, sprite.y + sprite.h / 2, px, py);
        if (!nearest || distance < nearestDistance) {
            nearest = &sprite;
            nearestDistance = distance;
        }
    }
    const std::string where = "the marker point of " + condition.name + " is at " + Point(px, py) + " on the screen";
    if (!nearest) return {false, where + "; no sprite was drawn this frame"};
    return {nearestDistance <= kScreenTolerance, where + "; the nearest of the " + std::to_string(sprites.size()) +
                                                     " sprites drawn this frame, " + FileName(nearest->texturePath) +
                                                     ", is centred at " + Point(nearest->x + nearest->w / 2, nearest->y + nearest->h / 2)};
}

CheckOutcome ConditionChecker::CheckInSeat(const Condition& condition) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    int ped = 0, vehicle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, ped, isVehicle) || !Resolve(condition.otherName, vehicle, isVehicle))
        return {false, "nothing was spawned under one of the names"};
    if (!game.PedExists(ped)) return {false, condition.name + " no longer exists"};
    const int sitsIn = game.VehicleOfPed(ped);
    if (sitsIn == 0) return {false, condition.name + " is on foot"};
    std::string in = sitsIn == vehicle ? condition.otherName : "vehicle " + std::to_string(sitsIn);
    return {sitsIn == vehicle && game.SeatOfPed(ped) == condition.number,
            condition.name + " sits in seat " + std::to_string(game.SeatOfPed(ped)) + " of " + in};
}

CheckOutcome ConditionChecker::CheckEntityState(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, handle, isVehicle)) return {false, "nothing was spawned as " + condition.name};
    if (!EntityExists(handle, isVehicle)) return {condition.entityState == EntityStateKind::Gone, condition.name + " is gone"};
    if (isVehicle) return {false, condition.name + " still exists"};
    const bool dead = emu::game::Game::Instance().IsPedDead(handle);
    const bool holds = condition.entityState == (dead ? EntityStateKind::Dead : EntityStateKind::Alive);
    return {holds, condition.name + (dead ? " is dead" : " is alive, health " + std::to_string(emu::game::Game::Instance().PedHealth(handle)))};
}

CheckOutcome ConditionChecker::CheckEntityAt(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, handle, isVehicle)) return {false, "nothing was spawned as " + condition.name};
    if (!EntityExists(handle, isVehicle)) return {false, condition.name + " is gone"};
    const emu::game::Vec3 at = EntityPosition(handle, isVehicle);
    const float distance = Distance(at, {condition.x, condition.y, condition.z});
    return {distance <= condition.within.value_or(kDefaultWithin),
            condition.name + " is at " + Point(at) + ", " + FormatNumber(distance) + " m away"};
}

CheckOutcome ConditionChecker::CheckEntityPlaying(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, handle, isVehicle)) return {false, "nothing was spawned as " + condition.name};
    emu::game::PedState state;
    if (!emu::game::Game::Instance().GetPedState(handle, state)) return {false, condition.name + " is gone"};
    const bool holds = emu::game::Game::Instance().IsPedPlayingAnimation(handle, condition.animation);
    return {holds, condition.name + (state.animation.empty() ? " plays no animation" : " plays " + Quoted(state.animation))};
}

CheckOutcome ConditionChecker::CheckEntityTracked(const Condition& condition) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, handle, isVehicle)) return {false, "nothing was spawned as " + condition.name};
    const bool looked = isVehicle ? m_frameCommands.VehicleLookedAt(handle, game.Frame()) : m_frameCommands.PedLookedAt(handle, game.Frame());
    const char* what = isVehicle ? "DOES_VEHICLE_EXIST and GET_OFFSET_FROM_CAR_IN_WORLD_COORDS"
                                 : "DOES_CHAR_EXIST and GET_OFFSET_FROM_CHAR_IN_WORLD_COORDS";
    return {looked, std::string(looked ? "the mod ran " : "the mod did not run both ") + what + " for " + condition.name + " (" +
                        std::to_string(handle) + ") in frame " + std::to_string(game.Frame())};
}

CheckOutcome ConditionChecker::CheckTrackedCount(const Condition& condition) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    int tracked = 0, existing = 0;
    if (condition.vehicles) {
        for (int vehicle : game.Vehicles()) {
            ++existing;
            tracked += m_frameCommands.VehicleLookedAt(vehicle, game.Frame()) ? 1 : 0;
        }
    } else {
        for (int ped : game.Peds()) {
            if (ped == game.PlayerPed()) continue;
            ++existing;
            tracked += m_frameCommands.PedLookedAt(ped, game.Frame()) ? 1 : 0;
        }
    }
    const char* kind = condition.vehicles ? " vehicles" : " peds";
    return {tracked >= condition.number, "the mod looked at " + std::to_string(tracked) + " of the " + std::to_string(existing) + kind +
                                             " in frame " + std::to_string(game.Frame())};
}

CheckOutcome ConditionChecker::CheckAmbientCount(const Condition& condition) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    int ambient = 0;
    if (condition.vehicles) {
        for (int vehicle : game.Vehicles()) {
            emu::game::VehicleState state;
            if (game.GetVehicleState(vehicle, state) && !state.scriptOwned) ++ambient;
        }
    } else {
        for (int ped : game.Peds()) {
            emu::game::PedState state;
            if (ped != game.PlayerPed() && game.GetPedState(ped, state) && !state.scriptOwned) ++ambient;
        }
    }
    return {ambient >= condition.number,
            "the game's own population holds " + std::to_string(ambient) + (condition.vehicles ? " vehicles" : " peds")};
}

CheckOutcome ConditionChecker::CheckPedOfModelAt(const Condition& condition) const {
    const emu::game::Game& game = emu::game::Game::Instance();
    const emu::game::Vec3 wanted{condition.x, condition.y, condition.z};
    const float within = condition.within.value_or(kDefaultModelWithin);
    std::string seen;
    for (int ped : game.Peds()) {
        emu::game::PedState state;
        if (!game.GetPedState(ped, state) || state.model != condition.number) continue;
        const float distance = Distance(state.position, wanted);
        const bool playing = condition.animation.empty() || game.IsPedPlayingAnimation(ped, condition.animation);
        if (!state.dead && distance <= within && playing) return {true, "ped " + std::to_string(ped) + " is at " + Point(state.position)};
        seen += (seen.empty() ? "" : "; ") + std::to_string(ped) + (state.dead ? " (dead)" : "") + " at " + Point(state.position) +
                (state.animation.empty() ? "" : " playing " + Quoted(state.animation));
    }
    return {false, seen.empty() ? "no ped of model " + std::to_string(condition.number) + " exists"
                                : "peds of model " + std::to_string(condition.number) + ": " + seen};
}

int ConditionChecker::VisibleWidgetOver(const std::string& name) const {
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(name, handle, isVehicle) || !EntityExists(handle, isVehicle)) return 0;
    float px = 0, py = 0;
    if (!emu::game::Game::Instance().WorldToScreen(EntityPosition(handle, isVehicle), px, py)) return 0;
    int nearest = 0;
    float nearestDistance = kScreenTolerance;
    for (const auto& widget : emu::menu::Instance().Widgets()) {
        if (widget.removed || !widget.visible) continue;
        const float distance = ScreenDistance(widget.x + widget.size / 2, widget.y + widget.size / 2, px, py);
        if (distance <= nearestDistance) {
            nearest = widget.id;
            nearestDistance = distance;
        }
    }
    return nearest;
}

CheckOutcome ConditionChecker::CheckVehicleSpeed(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    emu::game::VehicleState state;
    if (!Resolve(condition.name, handle, isVehicle) || !emu::game::Game::Instance().GetVehicleState(handle, state))
        return {false, condition.name + " is gone"};
    const bool holds = condition.greater ? state.speed > condition.x : state.speed < condition.x;
    return {holds, condition.name + " drives at " + FormatNumber(state.speed) + " m/s"};
}

CheckOutcome ConditionChecker::CheckPedHealth(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    emu::game::PedState state;
    if (!Resolve(condition.name, handle, isVehicle) || isVehicle || !emu::game::Game::Instance().GetPedState(handle, state))
        return {false, condition.name + " is gone"};
    const bool holds = condition.greater ? state.health > condition.x : state.health < condition.x;
    return {holds, condition.name + " has health " + std::to_string(state.health)};
}

// Scenarios write the game's task names with underscores for spaces: "follow footsteps" is
// follow_footsteps.
CheckOutcome ConditionChecker::CheckPedTask(const Condition& condition, const std::string& task) const {
    int handle = 0;
    bool isVehicle = false;
    emu::game::PedState state;
    if (!Resolve(condition.name, handle, isVehicle) || isVehicle || !emu::game::Game::Instance().GetPedState(handle, state))
        return {false, condition.name + " is gone"};
    std::string written = state.task;
    std::replace(written.begin(), written.end(), ' ', '_');
    return {written == task, condition.name + "'s task is " + written};
}

CheckOutcome ConditionChecker::CheckVehicleEngine(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    emu::game::VehicleState state;
    if (!Resolve(condition.name, handle, isVehicle) || !emu::game::Game::Instance().GetVehicleState(handle, state))
        return {false, condition.name + " is gone"};
    return {state.engineOn == condition.greater, condition.name + "'s engine is " + (state.engineOn ? "on" : "off")};
}

CheckOutcome ConditionChecker::CheckPedWeapon(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    const emu::game::Game& game = emu::game::Game::Instance();
    if (!Resolve(condition.name, handle, isVehicle) || !game.PedExists(handle)) return {false, condition.name + " is gone"};
    std::string carried;
    for (int slot = 1; slot <= 13; ++slot) {
        int type = 0, ammo = 0;
        if (game.PedWeaponInSlot(handle, slot, type, ammo) && type != 0) carried += " " + std::to_string(type);
    }
    return {game.PedHasWeapon(handle, condition.number),
            condition.name + (carried.empty() ? " carries no weapon" : " carries weapons" + carried)};
}

CheckOutcome ConditionChecker::CheckCardShows(const Condition& condition) const {
    std::string cards;
    for (const auto& window : emu::menu::Instance().Windows()) {
        for (const auto& row : window.rows) {
            if (row.kind != emu::menu::RowKind::Item) continue;
            for (const std::string& text : CardTexts(row.content)) {
                if (TextsMatch(text, condition.text)) return {true, Quoted(window.title) + " shows " + Quoted(text)};
            }
            cards += (cards.empty() ? "" : "; ") + Quoted(window.title) + ": " + DescribeCard(row.content);
        }
    }
    return {false, cards.empty() ? "no open window holds a card" : "the cards show " + cards};
}

CheckOutcome ConditionChecker::CheckWindowRow(const Condition& condition) const {
    const emu::menu::Menu& menu = emu::menu::Instance();
    const bool button = condition.kind == ConditionKind::WindowButton;
    std::string translatedTitle, translatedRow;
    const bool titleIsKey = menu.LookUpText(condition.text, translatedTitle);
    const bool rowIsKey = menu.LookUpText(condition.animation, translatedRow);
    std::string rows;
    for (const auto& window : menu.Windows()) {
        const bool named = TextsMatch(window.title, condition.text) || window.name == condition.text ||
                           (titleIsKey && TextsMatch(window.title, translatedTitle));
        if (!named) continue;
        for (const auto& row : window.rows) {
            const bool rightKind = button ? row.kind == emu::menu::RowKind::Button : row.kind == emu::menu::RowKind::Text;
            if (!rightKind) continue;
            if (TextsMatch(row.text, condition.animation) || (rowIsKey && TextsMatch(row.text, translatedRow)))
                return {true, Quoted(window.title) + " has " + Quoted(row.text)};
            rows += (rows.empty() ? "" : ", ") + Quoted(row.text);
        }
        return {false, Quoted(window.title) + (rows.empty() ? " has none" : " has " + rows)};
    }
    return {false, "no such window is open"};
}

// A line of the file holds the text (the mod writes its files whole, so this is what was saved).
CheckOutcome ConditionChecker::CheckFileHas(const Condition& condition) const {
    std::ifstream file(m_modFolder + "/" + condition.text, std::ios::binary);
    if (!file) return {false, "there is no file " + condition.text + " in the mod folder"};
    std::string line;
    std::string lines;
    while (std::getline(file, line)) {
        if (line.find(condition.animation) != std::string::npos) return {true, condition.text + " holds \"" + line + "\""};
        lines += (lines.empty() ? "" : " | ") + line;
    }
    return {false, condition.text + " holds: " + (lines.empty() ? std::string("nothing") : lines)};
}

}  // namespace emu::sim
