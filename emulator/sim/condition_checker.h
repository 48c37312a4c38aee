// Decides whether a scenario condition holds now, and describes what was found instead when not.
#pragma once

#include <map>
#include <string>

#include "command_recorder.h"
#include "scenario.h"

namespace emu::sim {

struct CheckOutcome {
    bool holds = false;
    std::string found;   // what the run shows, for the failure report
};

class ConditionChecker {
public:
    ConditionChecker(const CommandRecorder& commands, const std::map<std::string, int>& namedVehicles)
        : m_commands(commands), m_namedVehicles(namedVehicles) {}

    // Applies the condition's "no" as well.
    CheckOutcome Check(const Condition& condition) const;

private:
    CheckOutcome CheckPositive(const Condition& condition) const;
    CheckOutcome CheckLine(const char* elementName, const char* lineName, const std::string& wanted) const;
    CheckOutcome CheckWidgetAt(const Condition& condition) const;
    CheckOutcome CheckWidgetState(const Condition& condition) const;
    CheckOutcome CheckLog(const Condition& condition) const;
    CheckOutcome CheckCommand(const Condition& condition) const;
    CheckOutcome CheckAnyCommand() const;
    CheckOutcome CheckPlayerWeapon(const Condition& condition) const;
    CheckOutcome CheckPlayerModel(const Condition& condition) const;
    CheckOutcome CheckPlayerInVehicle(const Condition& condition) const;
    CheckOutcome CheckVoice(const Condition& condition) const;
    CheckOutcome CheckWindow(const Condition& condition) const;
    CheckOutcome CheckNotification(const Condition& condition) const;

    const CommandRecorder& m_commands;
    const std::map<std::string, int>& m_namedVehicles;
};

// True when a widget's texture path is meant by a name: its file name with or without the
// extension, or the whole path.
bool TextureMatches(const std::string& texturePath, const std::string& name);

}  // namespace emu::sim
