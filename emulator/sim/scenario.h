// A scenario: world set-up, player and screen actions, time and expectations, read from a small
// line-based script (the format is documented in tests/scenarios/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu::sim {

struct ConditionRow;  // condition_table.h
struct Declared;      // scenario_reader.h

enum class EntityStateKind { Dead, Alive, Gone };

enum class WidgetState { Visible, Hidden, Absent };

// A script command as a scenario names it.
struct CommandPattern {
    std::string text;           // the name as written, or the 0xOPCODE text
    int opcode = -1;            // when given as 0xOPCODE
    std::string argumentsPart;  // ... with "ARGS": a part of the decoded arguments
};

// A text as a condition names it: "TEXT" is the shown text (colour tokens may be left out) or a
// text key, whose text in the run's language is meant; key NAME is a text key only.
enum class TextMatch { Whole, Start, Part };

struct TextPattern {
    std::string text;
    bool keyOnly = false;
    TextMatch match = TextMatch::Whole;
};

// Which peds or vehicles a finder ("ped ...", "vehicle ...") accepts.
enum class Origin { Any, Mod, Ambient, Scenario };

struct EntityFilter {
    bool vehicles = false;
    std::optional<int> model;
    Origin origin = Origin::Any;
    std::string inVehicle;  // in NAME, driver of NAME, in seat N of NAME
    std::optional<int> seat;
    bool hasPoint = false;  // at X Y Z
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::string nearName;  // near NAME
    std::optional<float> within;
    std::string animation;
    bool dead = false;
    bool unnamedOnly = false;  // set for "as NAME": only what has no name yet
};

// A text read off the screen: the rest of a window's text row after its start, or a value kept
// by an earlier "keep" step.
struct ValueSource {
    std::string window;  // window "TITLE" text after "PREFIX"
    std::string prefix;
    std::string kept;  // kept NAME
};

// How a drawn sprite, radar sprite or radar icon must look; what is not given is not checked.
struct LookFilter {
    std::optional<int> red, green, blue, alpha;
    std::optional<float> size;    // the width (a sprite's side)
    std::optional<float> radius;  // half the width: a radar circle's radius
    bool hasPoint = false;        // at X Y (screen or radar space) or X Y Z (a radar icon)
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::optional<float> within;
};

struct Condition {
    const ConditionRow* row = nullptr;  // what kind of condition it is, and how it is checked
    bool negated = false;               // written with "no" in front
    std::string text;                   // the texture, voice, window or file it names
    TextPattern pattern;                // the text it looks for
    bool errorsOnly = false;            // log error "TEXT"
    CommandPattern command;
    std::optional<CommandPattern> after;  // the command must come after a first one of these
    float x = 0.0f;
    float y = 0.0f;
    std::optional<float> size;
    WidgetState widgetState = WidgetState::Visible;
    int number = 0;  // weapon type, model id
    std::optional<int> ammo;
    std::string name;       // the ped or vehicle it is about ("player" for the player)
    std::string otherName;  // the vehicle of "in seat N of NAME2"
    float z = 0.0f;
    std::optional<float> within;  // distance allowed from X Y Z
    std::optional<bool> visible;  // button over NAME visible|hidden
    EntityStateKind entityState = EntityStateKind::Alive;
    bool vehicles = false;  // tracked / ambient vehicles rather than peds
    std::string animation;
    std::vector<std::string> list;  // texts in order (a window's buttons)
    bool greater = true;            // speed > S rather than < S; engine on rather than off
    EntityFilter filter;            // ped ... / vehicle ...
    LookFilter look;                // marker, sprite, radar sprite, radar icon
    ValueSource value, otherValue;  // same VALUE as VALUE
    std::optional<float> volume;    // clip ... playing volume V
    uint32_t minMs = 0;             // clips ... pause A to B
    uint32_t maxMs = 0;
    std::string source;  // the condition as written, for reports
};

enum class StepKind {
    PlayerAt,
    ModelLatency,
    SpawnVehicle,
    PlayerIntoVehicle,
    PlayerDrivesTo,
    PlayerFollows,  // text: the vehicle followed; x: the distance
    PlayerGetsWeapon,
    WaitTime,
    WaitFrames,
    WaitUntil,
    TapWidget,
    Press,
    AnswerCallout,  // text: the accept window's button, "accept" or "cancel"
    CloseWindow,
    ClickElement,
    Expect,
    Population,
    SpawnPed,
    WalkTo,
    Kill,
    Stall,          // text: the vehicle whose engine dies
    AimAt,          // text: the ped, empty to stop aiming
    TapButtonOver,  // text: the ped or vehicle whose visible tap button is tapped
    SetField,       // text: the number field's label; x: the value entered
    ChooseOption,   // text: the selector's label; option: the option's label
    Remove,         // text: the ped or vehicle deleted
    Release,        // text: the ped or vehicle handed back to the game
    Damage,         // text: the ped or vehicle; amount: the health it loses
    PlayerShoots,   // text: the ped or vehicle; amount: the shots
    PlayerLeavesVehicle,
    RandomSeed,  // number: the seed rand() starts again from
    Note,        // text: printed on the timeline
    Keep,        // condition.value: read now and kept as text
};

struct Step {
    StepKind kind = StepKind::Expect;
    int line = 0;
    std::string source;       // the line as written
    Condition condition;      // Expect, WaitUntil
    uint32_t durationMs = 0;  // WaitTime, WaitUntil (the time-out)
    uint32_t frames = 0;      // WaitFrames, ModelLatency
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::optional<float> heading;
    int number = 0;                    // vehicle model, seat, weapon type
    int amount = 0;                    // ammunition
    std::string text;                  // texture, button, window, element, ped or vehicle name
    std::optional<int> driverModel;    // spawn vehicle ... driver MODEL
    std::vector<int> passengerModels;  // spawn vehicle ... passengers MODEL,MODEL
    bool on = true;                    // population on|off
    bool run = false;                  // runs to rather than walks to
    std::string behind;                // WalkTo: the ped the walker goes to stand behind (2 m)
    std::string bindAs;                // Expect, WaitUntil: "as NAME" names what the finder found
    std::string option;                // ChooseOption: the option's label
};

struct SettingOverride {
    std::string section;
    std::string key;
    std::string value;
    int line = 0;
};

// One act: a run of its own, in a fresh game with its own set-up. A scenario without "act" lines
// is a single act.
struct Scenario {
    std::string name;      // the file name, or "demo"
    std::string actTitle;  // act "TITLE"; empty when the scenario has no acts
    std::optional<uint32_t> seed;
    bool noMenu = false;
    std::string language;          // language CODE; empty: --language, else the menu library's default
    std::optional<int64_t> clock;  // clock DATE [TIME]: the device's time, seconds since 1970 (UTC)
    std::vector<SettingOverride> settings;
    std::vector<Step> steps;
};

struct ParseResult {
    std::vector<Scenario> acts;       // at least one
    std::vector<std::string> errors;  // "NAME:LINE: message", in line order
};

ParseResult ParseScenario(const std::string& name, const std::string& text);
// One step line as a scenario would read it after the lines that named `declared` (which it adds
// to), for a caller that acts step by step; throws std::runtime_error with a message for the
// writer, also for a set-up line.
Step ParseStepLine(const std::string& line, Declared& declared);
// Reads and parses a file; a file that cannot be read is reported as an error.
ParseResult LoadScenarioFile(const std::string& path);

// "2026-03-15" and "08:30" as seconds since 1970 (UTC); false for a date or time that does not exist.
bool ParseClock(const std::string& date, const std::string& time, int64_t& seconds);

}  // namespace emu::sim
