// Decides whether a scenario condition holds now, and describes what was found instead when not.
#pragma once

#include <map>
#include <string>

#include "command_recorder.h"
#include "frame_commands.h"
#include "scenario.h"

namespace emu::sim {

// The peds and vehicles a scenario spawned, by the names it gave them.
struct SceneNames {
    std::map<std::string, int> peds;
    std::map<std::string, int> vehicles;
};

struct CheckOutcome {
    bool holds = false;
    std::string found;   // what the run shows, for the failure report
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

private:
    CheckOutcome CheckPositive(const Condition& condition) const;
    CheckOutcome CheckLine(const char* elementName, const char* lineName, const std::string& wanted) const;
    CheckOutcome CheckWidgetAt(const Condition& condition) const;
    CheckOutcome CheckWidgetState(const Condition& condition) const;
    CheckOutcome CheckLog(const Condition& condition) const;
    CheckOutcome CheckCommand(const Condition& condition) const;
    CheckOutcome CheckAnyCommand() const;
    static CheckOutcome CheckCommandsWithoutEffect();
    CheckOutcome CheckPlayerWeapon(const Condition& condition) const;
    CheckOutcome CheckPlayerModel(const Condition& condition) const;
    CheckOutcome CheckPlayerInVehicle(const Condition& condition) const;
    CheckOutcome CheckVoice(const Condition& condition) const;
    CheckOutcome CheckWindow(const Condition& condition) const;
    CheckOutcome CheckNotification(const Condition& condition) const;
    CheckOutcome CheckButtonOver(const Condition& condition) const;
    CheckOutcome CheckMarkerOver(const Condition& condition) const;
    CheckOutcome CheckInSeat(const Condition& condition) const;
    CheckOutcome CheckEntityState(const Condition& condition) const;
    CheckOutcome CheckEntityAt(const Condition& condition) const;
    CheckOutcome CheckEntityPlaying(const Condition& condition) const;
    CheckOutcome CheckEntityTracked(const Condition& condition) const;
    CheckOutcome CheckTrackedCount(const Condition& condition) const;
    CheckOutcome CheckAmbientCount(const Condition& condition) const;
    CheckOutcome CheckPedOfModelAt(const Condition& condition) const;
    CheckOutcome CheckVehicleSpeed(const Condition& condition) const;
    CheckOutcome CheckPedHealth(const Condition& condition) const;
    CheckOutcome CheckPedTask(const Condition& condition, const std::string& task) const;
    CheckOutcome CheckVehicleEngine(const Condition& condition) const;
    CheckOutcome CheckPedWeapon(const Condition& condition) const;
    CheckOutcome CheckCardShows(const Condition& condition) const;
    CheckOutcome CheckWindowRow(const Condition& condition) const;
    CheckOutcome CheckFileHas(const Condition& condition) const;
    CheckOutcome CheckElementShows(const Condition& condition) const;
    CheckOutcome CheckElementVisible(const Condition& condition) const;
    CheckOutcome CheckRadioScreen(const Condition& condition) const;
    CheckOutcome CheckRadioOpen(const Condition& condition) const;
    CheckOutcome CheckClipPlayed(const Condition& condition) const;
    CheckOutcome CheckSoundPlaying(const Condition& condition) const;
    CheckOutcome CheckSoundHeard(const Condition& condition) const;
    CheckOutcome CheckSoundRounds(const Condition& condition) const;
    CheckOutcome CheckSoundPauses(const Condition& condition) const;
    CheckOutcome CheckHoldsObject(const Condition& condition) const;

    // The handle a name stands for now; false when nothing was spawned under it.
    bool Resolve(const std::string& name, int& handle, bool& isVehicle) const;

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

}  // namespace emu::sim
