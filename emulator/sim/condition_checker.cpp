#include "condition_checker.h"

#include <cmath>

#include "condition_table.h"
#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// How close, in screen units, a tap button must be centred to the point it belongs over.
constexpr float kScreenTolerance = 2.0f;

float ScreenDistance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

// Start and Part try the raw texts first and then both texts without colour tokens. The raw pass
// lets a pattern that spells out a token match, and the plain pass lets "Placa" match a text that
// begins with a colour token.
bool MatchesAs(const std::string& shown, const std::string& wanted, TextMatch match) {
    if (match == TextMatch::Whole) return TextsMatch(shown, wanted);
    const std::string plainShown = StripColourTokens(shown);
    const std::string plainWanted = StripColourTokens(wanted);
    // rfind limited to position 0 can only match at the very beginning, so this is a prefix test
    // that does not search the rest. An empty pattern is a prefix of anything and matches.
    if (match == TextMatch::Start) return shown.rfind(wanted, 0) == 0 || plainShown.rfind(plainWanted, 0) == 0;
    return Contains(shown, wanted) || Contains(plainShown, plainWanted);
}

}  // namespace

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Point(float x, float y) { return FormatNumber(x) + "," + FormatNumber(y); }

std::string Point(emu::game::Vec3 p) { return FormatNumber(p.x) + "," + FormatNumber(p.y) + "," + FormatNumber(p.z); }

// Straight-line distance with height included: from 0,0,0 to 3,4,12 it is 13, not the 5 a map
// would show.
float Distance(emu::game::Vec3 a, emu::game::Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

emu::game::Vec3 EntityPosition(int handle, bool isVehicle) {
    const emu::game::Game& game = emu::game::Game::Instance();
    return isVehicle ? game.VehiclePosition(handle) : game.PedPosition(handle);
}

emu::game::Vec3 StandingPosition(int handle, bool isVehicle) {
    const emu::game::Game& game = emu::game::Game::Instance();
    emu::game::Vec3 at = EntityPosition(handle, isVehicle);
    emu::game::PedState ped;
    if (!isVehicle && game.GetPedState(handle, ped) && ped.vehicle == 0 && ped.attachedTo == 0)
        at.z -= emu::game::kPedBodyHeight;
    return at;
}

bool EntityExists(int handle, bool isVehicle) {
    const emu::game::Game& game = emu::game::Game::Instance();
    return isVehicle ? game.VehicleExists(handle) : game.PedExists(handle);
}

bool TextureMatches(const std::string& texturePath, const std::string& name) {
    return texturePath == name || FileName(texturePath) == name || FileStem(texturePath) == name;
}

// The pattern's text is tried as a text key even when it was not marked as one, so a quoted
// "close" matches either the literal word or the translation of a key of that name.
bool TextMatches(const std::string& shown, const TextPattern& pattern) {
    std::string translated;
    const bool isKey = emu::menu::Instance().LookUpText(pattern.text, translated);
    // With keyOnly an unknown key fails whatever is shown, so a misspelt key cannot match a text
    // that happens to read the same.
    if (pattern.keyOnly) return isKey && MatchesAs(shown, translated, pattern.match);
    return MatchesAs(shown, pattern.text, pattern.match) || (isKey && MatchesAs(shown, translated, pattern.match));
}

// An unknown key is spelled out in the report, as in: containing key abc (no such text key). That
// separates a mistyped key from a text that was not on the screen.
std::string DescribePattern(const TextPattern& pattern) {
    std::string text = pattern.match == TextMatch::Start  ? "starting "
                       : pattern.match == TextMatch::Part ? "containing "
                                                          : "";
    if (pattern.keyOnly) {
        std::string translated;
        const bool known = emu::menu::Instance().LookUpText(pattern.text, translated);
        return text + "key " + pattern.text + (known ? " (" + Quoted(translated) + ")" : " (no such text key)");
    }
    return text + Quoted(pattern.text);
}

// The maps are keyed by name, so finding a handle means walking the values. The flag picks the map
// first, which keeps a ped from being taken for a vehicle with the same handle number.
bool SceneNames::Named(int handle, bool isVehicle) const {
    for (const auto& [name, named] : isVehicle ? vehicles : peds)
        if (named == handle) return true;
    return false;
}

CheckOutcome ConditionChecker::Check(const Condition& condition) const {
    // This returns before the negation below, so "no" cannot turn a condition without a row into
    // one that holds.
    if (!condition.row) return {false, "the condition was not read"};
    CheckOutcome outcome = condition.row->check(*this, condition);
    // Only the verdict is flipped. The found text and the handle stay as the row's check left
    // them, so for a "no" condition they still describe what was there.
    if (condition.negated) outcome.holds = !outcome.holds;
    return outcome;
}

// The order settles clashes: "player" comes first, then peds, then vehicles. The outputs are left
// untouched on failure. Success does not mean the entity still exists, which is why
// VisibleWidgetOver also asks EntityExists.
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
        // A widget's x and y are its corner, so half the size is added to reach the centre: at
        // 100,50 with size 40 the centre is 120,70, and a ped projected to 121,70 is 1 unit away
        // and within the tolerance.
        const float distance = ScreenDistance(widget.x + widget.size / 2, widget.y + widget.size / 2, px, py);
        // The limit shrinks with each hit, so the nearest widget remains. A widget exactly at the
        // tolerance counts, and of two equally near ones the later in the list wins.
        if (distance <= nearestDistance) {
            nearest = widget.id;
            nearestDistance = distance;
        }
    }
    return nearest;
}

std::string CommandsWithoutEffectText() {
    std::string names;
    for (const auto& [name, count] : emu::game::Game::Instance().CommandsWithoutEffect())
        names += (names.empty() ? "" : ", ") + name + " x" + std::to_string(count);
    return names;
}

}  // namespace emu::sim
