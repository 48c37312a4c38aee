// Decides whether a scenario condition holds now, and describes what was found instead when not.
// The checks themselves are the condition table's; this is what they look at besides the
// platform: the recorded commands, the scenario's names and the mod folder.
#pragma once

#include <map>
#include <set>
#include <string>

#include "command_recorder.h"
#include "frame_commands.h"
#include "scenario.h"

namespace emu::sim {

// The peds and vehicles a scenario named, by those names.
struct SceneNames {
    std::map<std::string, int> peds;
    std::map<std::string, int> vehicles;
    std::set<int> spawnedPeds;  // what the scenario itself spawned
    std::set<int> spawnedVehicles;
    // What the mod created, also once it handed it over to the game (a partner).
    std::set<int> modCreatedPeds;
    std::set<int> modCreatedVehicles;
    std::map<std::string, std::string> kept;  // keep ... as NAME

    bool Named(int handle, bool isVehicle) const;
};

struct CheckOutcome {
    bool holds = false;
    std::string found;  // what the run shows, for the failure report
    int handle = 0;     // a finder's ped or vehicle, for "as NAME"
    bool isVehicle = false;
};

class ConditionChecker {
public:
    ConditionChecker(const CommandRecorder& commands, const SceneNames& names, const FrameCommands& frameCommands,
                     std::string modFolder)
        : m_commands(commands), m_names(names), m_frameCommands(frameCommands), m_modFolder(std::move(modFolder)) {}

    // Applies the condition's "no" as well.
    CheckOutcome Check(const Condition& condition) const;
    // The id of the visible widget centred over the named ped or vehicle on the screen (its tap
    // button); 0 when there is none.
    int VisibleWidgetOver(const std::string& name) const;

    // The handle a name stands for now; false when nothing was named so.
    bool Resolve(const std::string& name, int& handle, bool& isVehicle) const;
    const CommandRecorder& Commands() const { return m_commands; }
    const SceneNames& Names() const { return m_names; }
    const FrameCommands& LookedAt() const { return m_frameCommands; }
    const std::string& ModFolder() const { return m_modFolder; }

private:
    const CommandRecorder& m_commands;
    const SceneNames& m_names;
    const FrameCommands& m_frameCommands;
    std::string m_modFolder;
};

// The commands the game executed without effect so far, as "NAME xCOUNT, ..."; empty when none.
std::string CommandsWithoutEffectText();

// True when a widget's texture path is meant by a name: its file name with or without the
// extension, or the whole path.
bool TextureMatches(const std::string& texturePath, const std::string& name);

// True when a clip's path is meant by a name: a name holding a slash is a folder the clip lies
// in ("audios/radio/"), any other the start of the clip's file name.
bool ClipMatches(const std::string& path, const std::string& clipName);

// A shown text against a pattern, in the menu library's current language.
bool TextMatches(const std::string& shown, const TextPattern& pattern);
// How a report writes the pattern: "starting \"Placa\"", "key close".
std::string DescribePattern(const TextPattern& pattern);

// Screen and world helpers the checks share.
std::string Quoted(const std::string& text);
std::string Point(float x, float y);
std::string Point(emu::game::Vec3 p);
float Distance(emu::game::Vec3 a, emu::game::Vec3 b);
emu::game::Vec3 EntityPosition(int handle, bool isVehicle);
// Where a ped or vehicle stands, the point the scenario lines name: a ped on foot by its feet
// (the game's position of a ped is the middle of its body), a seated or attached ped and a vehicle
// by their position.
emu::game::Vec3 StandingPosition(int handle, bool isVehicle);
bool EntityExists(int handle, bool isVehicle);

}  // namespace emu::sim
