// A scenario: world set-up, player and screen actions, time and expectations, read from a small
// line-based script (the format is documented in tests/scenarios/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu::sim {

enum class ConditionKind {
    BottomLine,     // bottom line "TEXT"
    TopLine,        // top line "TEXT"
    WidgetAt,       // widget TEXTURE at X Y [size S]
    WidgetState,    // widget TEXTURE visible|hidden|absent
    Log,            // log [error] "TEXT"
    Command,        // command NAME|0xOPCODE [with "ARGS"] [after NAME|0xOPCODE [with "ARGS"]]
    AnyCommand,     // commands
    CommandsWithoutEffect, // commands without effect
    PlayerWeapon,   // player has weapon TYPE [ammo N]
    PlayerModel,    // player model ID
    PlayerInVehicle,// player in vehicle [NAME]
    VoicePlayed,    // voice NAME played
    WindowOpen,     // window "TITLE OR NAME" open
    Notification,   // notification "TEXT"
    ButtonOver,     // button over NAME [visible|hidden]
    MarkerOver,     // marker over NAME
    InSeat,         // NAME in seat N of NAME2
    EntityState,    // NAME dead|alive|gone
    EntityAt,       // NAME at X Y Z [within D]
    EntityPlaying,  // NAME playing "ANIM"
    EntityTracked,  // NAME tracked
    TrackedCount,   // tracked peds|vehicles >= N
    AmbientCount,   // ambient peds|vehicles >= N
    PedOfModelAt,   // ped MODEL at X Y Z [within D] [playing "ANIM"]
    VehicleSpeed,   // NAME speed > S | NAME speed < S
    VehicleEngine,  // NAME engine on|off
    PedWeapon,      // NAME has weapon TYPE
    PedHealth,      // NAME health > H | NAME health < H
    PedTask,        // NAME task TASK
    PedFleeing,     // NAME fleeing
    CardShows,      // card shows "TEXT"
    WindowButton,   // window "TITLE OR NAME" has button "TEXT"
    WindowText,     // window "TITLE OR NAME" text "LINE"
    FileHas,        // file "PATH" has "TEXT" (PATH inside the mod folder)
};

enum class EntityStateKind { Dead, Alive, Gone };

enum class WidgetState { Visible, Hidden, Absent };

// A script command as a scenario names it.
struct CommandPattern {
    std::string text;              // the name as written, or the 0xOPCODE text
    int opcode = -1;               // when given as 0xOPCODE
    std::string argumentsPart;     // ... with "ARGS": a part of the decoded arguments
};

struct Condition {
    ConditionKind kind = ConditionKind::AnyCommand;
    bool negated = false;          // written with "no" in front
    std::string text;              // the text, texture, voice or window it names
    bool errorsOnly = false;       // log error "TEXT"
    CommandPattern command;
    std::optional<CommandPattern> after;   // the command must come after a first one of these
    float x = 0.0f;
    float y = 0.0f;
    std::optional<float> size;
    WidgetState widgetState = WidgetState::Visible;
    int number = 0;                // weapon type, model id
    std::optional<int> ammo;
    std::string name;              // the ped or vehicle it is about ("player" for the player)
    std::string otherName;         // the vehicle of "in seat N of NAME2"
    float z = 0.0f;
    std::optional<float> within;   // distance allowed from X Y Z
    std::optional<bool> visible;   // button over NAME visible|hidden
    EntityStateKind entityState = EntityStateKind::Alive;
    bool vehicles = false;         // tracked / ambient vehicles rather than peds
    std::string animation;
    bool greater = true;           // speed > S rather than < S; engine on rather than off
    std::string source;            // the condition as written, for reports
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
};

struct Step {
    StepKind kind = StepKind::Expect;
    int line = 0;
    std::string source;            // the line as written
    Condition condition;           // Expect, WaitUntil
    uint32_t durationMs = 0;       // WaitTime, WaitUntil (the time-out)
    uint32_t frames = 0;           // WaitFrames, ModelLatency
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::optional<float> heading;
    int number = 0;                // vehicle model, seat, weapon type
    int amount = 0;                // ammunition
    std::string text;              // texture, button, window, element, ped or vehicle name
    std::optional<int> driverModel;   // spawn vehicle ... driver MODEL
    std::vector<int> passengerModels; // spawn vehicle ... passengers MODEL,MODEL
    bool on = true;                // population on|off
    bool run = false;              // runs to rather than walks to
    std::string behind;            // WalkTo: the ped the walker goes to stand behind (2 m)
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
    std::string name;              // the file name, or "demo"
    std::string actTitle;          // act "TITLE"; empty when the scenario has no acts
    std::optional<uint32_t> seed;
    bool noMenu = false;
    std::vector<SettingOverride> settings;
    std::vector<Step> steps;
};

struct ParseResult {
    std::vector<Scenario> acts;        // at least one
    std::vector<std::string> errors;   // "NAME:LINE: message", in line order
};

ParseResult ParseScenario(const std::string& name, const std::string& text);
// Reads and parses a file; a file that cannot be read is reported as an error.
ParseResult LoadScenarioFile(const std::string& path);

}  // namespace emu::sim
