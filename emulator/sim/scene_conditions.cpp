// Conditions about the scenes the mod sets up: objects standing in the world, the game's radar
// markers, and a dispatch call's announcement on the bottom line.
#include <cmath>

#include "condition_table.h"
#include "emulator/game/game.h"
#include "emulator/game/world.h"
#include "emulator/menu/menu.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// The distance allowed when the line gives no "within D".
constexpr float kDefaultWithin = 1.0f;

// Straight-line distance in all three axes, so a difference in height counts as much as one on the
// ground.
float Between(emu::game::Vec3 a, float x, float y, float z) {
    return std::sqrt((a.x - x) * (a.x - x) + (a.y - y) * (a.y - y) + (a.z - z) * (a.z - z));
}

std::string Point(emu::game::Vec3 at) {
    return FormatNumber(at.x) + "," + FormatNumber(at.y) + "," + FormatNumber(at.z);
}

// Leaves within empty when no plain number follows the word "within". The words then stay on the
// reader, so a time limit such as "within 5s" is not taken for a distance.
void ParsePlace(LineReader& reader, Condition& condition) {
    condition.x = reader.Float("the x coordinate");
    condition.y = reader.Float("the y coordinate");
    condition.z = reader.Float("the z coordinate");
    condition.within = reader.WithinDistance();
}

// object MODEL at X Y Z [within D]
void ParseObjectAt(LineReader& reader, Condition& condition, const Declared&) {
    condition.number = reader.Int("the object model");
    reader.RequireWord("at");
    ParsePlace(reader, condition);
}

// Holds when at least one object of the model is close enough, the limit itself included. For a
// wanted point 0 0 0, an object at 3,4,0 is 5 away: it fails with the default of 1 and passes with
// "within 5". The walk goes on after a match, so the report lists each object of that model.
CheckOutcome CheckObjectAt(const ConditionChecker&, const Condition& condition) {
    auto& world = emu::game::Game::Instance().GetWorld();
    const float within = condition.within.value_or(kDefaultWithin);
    std::string objects;
    bool found = false;
    world.ObjectPool().ForEach([&](int handle, const emu::game::ObjectRecord& object) {
        if (object.model != condition.number) return;
        const emu::game::Vec3 at = world.PositionOfObject(object);
        if (Between(at, condition.x, condition.y, condition.z) <= within) found = true;
        objects += (objects.empty() ? "" : "; ") + std::string("object ") + std::to_string(handle) + " at " +
                   Point(at) + " heading " + FormatNumber(object.headingDegrees);
    });
    return {found, objects.empty() ? "no object of model " + std::to_string(condition.number) : "objects: " + objects};
}

// radar marker [at X Y Z [within D]]
void ParseRadarMarker(LineReader& reader, Condition& condition, const Declared&) {
    // Here number is a flag for CheckRadarMarker: 0 accepts a marker anywhere, 1 compares its
    // position with x, y and z.
    condition.number = 0;
    if (!reader.TakeWord("at")) return;
    condition.number = 1;
    ParsePlace(reader, condition);
}

// Without a place one marker of whatever position is enough. The distance is not computed then, as
// x, y and z were not read from the line.
CheckOutcome CheckRadarMarker(const ConditionChecker&, const Condition& condition) {
    const float within = condition.within.value_or(kDefaultWithin);
    std::string markers;
    bool found = false;
    for (const auto& blip : emu::game::Game::Instance().Blips()) {
        if (condition.number == 0 || Between(blip.position, condition.x, condition.y, condition.z) <= within)
            found = true;
        markers += (markers.empty() ? "" : "; ") + std::string("marker at ") + Point(blip.position) + " colour " +
                   std::to_string(blip.colour) + " scale " + std::to_string(blip.scale);
    }
    return {found, markers.empty() ? "the radar holds no marker" : markers};
}

// callout announced [atm|stolen_car|drug_dealer]
struct CalloutKind {
    const char* word;
    const char* key;
};
// Pairs the word written in a scenario with the menu text key it stands for. The two differ for
// stolen_car, so the parser stores the key and the report uses the word.
const CalloutKind kCallouts[] = {
    {"atm", "callout_atm"}, {"stolen_car", "callout_stolen_vehicle"}, {"drug_dealer", "callout_drug_dealer"}};

// The kind is optional: with none of the words next, text stays empty, which the check reads as
// "whichever call". An unknown word is not taken and no error is raised here.
void ParseCalloutAnnounced(LineReader& reader, Condition& condition, const Declared&) {
    for (const CalloutKind& kind : kCallouts) {
        if (reader.TakeWord(kind.word)) {
            condition.text = kind.key;
            return;
        }
    }
}

CheckOutcome CheckCalloutAnnounced(const ConditionChecker&, const Condition& condition) {
    const emu::menu::Menu& menu = emu::menu::Instance();
    const emu::menu::Element* line = menu.FindElement("bottomMessage");
    const std::string shown = line != nullptr ? line->text : std::string();
    for (const CalloutKind& kind : kCallouts) {
        // An empty text tries each kind in table order; otherwise only the kind the parser stored
        // is looked at.
        if (!condition.text.empty() && condition.text != kind.key) continue;
        std::string text;
        // Colour tokens are removed on both sides, so a line that differs only in colour still
        // counts. The test for an empty text keeps a blank or missing bottom line from matching a
        // key that has no words.
        if (menu.LookUpText(kind.key, text) && !text.empty() && StripColourTokens(text) == StripColourTokens(shown))
            return {true, "the bottom line announces " + std::string(kind.word)};
    }
    return {false, "the bottom line shows \"" + shown + "\""};
}

}  // namespace

// Ties each condition's words to its parser and its check. What a parser stores in the Condition
// is all its check gets from the line, so the two must change together. The table is built on the
// first call and the same one is returned afterwards.
const std::vector<ConditionRow>& SceneConditionRows() {
    using S = ConditionSubject;
    static const std::vector<ConditionRow> rows = {
        {"object", S::None, "object MODEL at X Y Z [within D]", ParseObjectAt, CheckObjectAt},
        {"radar marker", S::None, "radar marker [at X Y Z [within D]]", ParseRadarMarker, CheckRadarMarker},
        {"callout announced", S::None, "callout announced [atm|stolen_car|drug_dealer]", ParseCalloutAnnounced,
         CheckCalloutAnnounced},
    };
    return rows;
}

}  // namespace emu::sim
