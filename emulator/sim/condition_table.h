// The scenario conditions, one row each: the words that start it, how the rest of it is read and
// how it is checked. A new condition is a row and its two functions (see the *_conditions.cpp
// files); the parser, the checker and the error messages all read this table.
#pragma once

#include <string>
#include <vector>

#include "condition_checker.h"
#include "scenario.h"
#include "scenario_reader.h"

namespace emu::sim {

// What a condition is about: the screen or the run as a whole (its words come first), or one
// named ped or vehicle (its words follow the name: "car engine off").
enum class ConditionSubject { None, Ped, Vehicle, PedOrVehicle };

// Which recorded commands a condition reads, so that the run records what it needs.
enum class CommandsRead { None, Matching, All };

struct ConditionRow {
    // The words, separated by blanks; "a|b" takes either, "*" any one word (a quoted text). The
    // words up to the first "*" are taken before `parse` runs, the rest `parse` reads itself.
    const char* words;
    ConditionSubject subject;
    const char* usage;  // how the condition is written, for the error of an unknown condition
    void (*parse)(LineReader& reader, Condition& condition, const Declared& declared);
    CheckOutcome (*check)(const ConditionChecker& checker, const Condition& condition);
    CommandsRead reads = CommandsRead::None;
    bool finds = false;  // finds a ped or vehicle, which "as NAME" can name
};

// The rows of each group, in the files named after them.
const std::vector<ConditionRow>& ScreenConditionRows();
const std::vector<ConditionRow>& WorldConditionRows();
const std::vector<ConditionRow>& RecordConditionRows();
const std::vector<ConditionRow>& SoundAndRadarConditionRows();
const std::vector<ConditionRow>& RadioAndClipConditionRows();
const std::vector<ConditionRow>& SceneConditionRows();

// How every condition is written, one a line ("NAME " in front of those about a named ped or
// vehicle): what tests/scenarios/README.md must document.
std::string ConditionUsages();

// Reads a condition ("no" in front included) from the reader's position to the end of what it
// takes; throws with a message for the writer.
Condition ParseCondition(LineReader& reader, const Declared& declared);

// ---- shared by the rows' parse functions ----

// [starting|containing] ("TEXT" | key KEY)
TextPattern ParseTextPattern(LineReader& reader, const char* what);
// window "TITLE" text after "PREFIX" | kept NAME
ValueSource ParseValue(LineReader& reader, const Declared& declared);
// The value now; false with the reason when the screen does not show it.
bool ReadValue(const ConditionChecker& checker, const ValueSource& source, std::string& value, std::string& why);
// > N or < N
void ParseComparison(LineReader& reader, Condition& condition, const char* what);

}  // namespace emu::sim
