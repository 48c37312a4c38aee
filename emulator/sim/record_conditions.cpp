// Conditions about what the run recorded: the mod's log, the script commands the game executed
// and the files the mod saved.
#include <cctype>
#include <fstream>
#include <sstream>

#include "condition_table.h"
#include "emulator/game/game.h"
#include "emulator/log/log.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// Higher numbers are more severe. CheckLog uses the number as a lower limit, so "log warning" is
// also satisfied by an error.
constexpr int kLogPriorityWarning = 5;
constexpr int kLogPriorityError = 6;

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Compares byte by byte. The cast matters because tolower is undefined for negative values,
    // which a plain char can have for bytes outside ASCII.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string OpcodeText(unsigned opcode) {
    // "0x", four digits and the NUL take 7 of the 8 bytes. Shorter opcodes are padded with zeros,
    // so 0x1B2 is written as "0x01B2".
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", opcode);
    return buffer;
}

// ---- the log ----

void ParseLog(LineReader& reader, Condition& condition, const Declared&) {
    // With neither word given the limit stays 0, which lets lines of every priority through.
    condition.number = 0;
    if (reader.TakeWord("error"))
        condition.number = kLogPriorityError;
    else if (reader.TakeWord("warning"))
        condition.number = kLogPriorityWarning;
    condition.pattern = ParseTextPattern(reader, "the log text");
    // A log line is matched by a part of it unless told otherwise.
    if (condition.pattern.match == TextMatch::Whole) condition.pattern.match = TextMatch::Part;
}

CheckOutcome CheckLog(const ConditionChecker&, const Condition& condition) {
    size_t considered = 0;
    for (const auto& line : emu::log::Lines()) {
        // Lines below the limit are not counted either, so the number in the failure text is that
        // of the lines that could have matched.
        if (line.priority < condition.number) continue;
        ++considered;
        if (TextMatches(line.text, condition.pattern)) return {true, "logged " + Quoted(line.text)};
    }
    // The higher limit is tested first, because the error limit would also pass the test for a
    // warning.
    const std::string kind = condition.number >= kLogPriorityError     ? " error"
                             : condition.number >= kLogPriorityWarning ? " warning"
                                                                       : "";
    return {false, "none of the " + std::to_string(considered) + kind + " log lines matches"};
}

// ---- commands ----

int ParseOpcode(const std::string& text) {
    // Accepts "0x" and one to four digits, so the value is at most 65535 and cannot overflow;
    // anything else gives -1. The length is tested before the prefix is looked at.
    if (text.size() < 3 || text.size() > 6 || (text.compare(0, 2, "0x") != 0 && text.compare(0, 2, "0X") != 0))
        return -1;
    int value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return -1;
        // For "0x01B2" the value runs through 0, 1, 27 and 434.
        value = value * 16 + digit;
    }
    return value;
}

CommandPattern ParseCommandPattern(LineReader& reader) {
    CommandPattern pattern;
    pattern.text = reader.Word("a command name or 0xOPCODE");
    pattern.opcode = ParseOpcode(pattern.text);
    // -1 alone only means "not an opcode", which is right for a command name. With a 0x prefix it
    // was meant as one, so "0x1G" or "0x12345" is reported as a mistake instead of being searched
    // for as a name that nothing has.
    if (pattern.opcode < 0 && (pattern.text.rfind("0x", 0) == 0 || pattern.text.rfind("0X", 0) == 0))
        throw std::runtime_error("\"" + pattern.text + "\" is not an opcode (write it like 0x01B2)");
    if (reader.TakeWord("with")) pattern.argumentsPart = reader.QuotedText("the arguments");
    return pattern;
}

// The last parameter tells the caller that the command itself was the right one even when its
// arguments were not; FindCommand builds its hint from that.
bool CommandMatches(const emu::game::CommandRecord& command, const CommandPattern& pattern, bool& named) {
    // The test is for 0 or more because 0 is an opcode like the others. Names are compared without
    // regard to case.
    named = pattern.opcode >= 0 ? command.opcode == pattern.opcode : EqualIgnoringCase(command.name, pattern.text);
    return named && Contains(command.arguments, pattern.argumentsPart);
}

// Index of the first command from `from` on that matches; -1 when none. `others` collects the
// arguments of a few commands that had the name but not the arguments.
long FindCommand(const std::vector<emu::game::CommandRecord>& commands, const CommandPattern& pattern, size_t from,
                 std::string* others = nullptr) {
    // At most three argument lists are collected, which keeps the failure text short when a
    // command runs every frame.
    int sameName = 0;
    for (size_t i = from; i < commands.size(); ++i) {
        bool named = false;
        if (CommandMatches(commands[i], pattern, named)) return long(i);
        if (named && others && ++sameName <= 3) *others += "; " + commands[i].arguments;
    }
    // Also the result when the start index equals the number of commands, as happens when the
    // command to search after was the last one.
    return -1;
}

std::string DescribeCommand(const CommandPattern& pattern) {
    return pattern.text + (pattern.argumentsPart.empty() ? "" : " with \"" + pattern.argumentsPart + "\"");
}

void ParseCommand(LineReader& reader, Condition& condition, const Declared&) {
    condition.command = ParseCommandPattern(reader);
    if (reader.TakeWord("after")) {
        // The second "command" is optional, so "command A after B" and "command A after command B"
        // mean the same.
        reader.TakeWord("command");
        condition.after = ParseCommandPattern(reader);
    }
}

CheckOutcome CheckCommand(const ConditionChecker& checker, const Condition& condition) {
    const auto& commands = checker.Commands().Commands();
    size_t from = 0;
    if (condition.after) {
        const long first = FindCommand(commands, *condition.after, 0);
        if (first < 0) return {false, DescribeCommand(*condition.after) + " was never executed"};
        from = size_t(first) + 1;
    }
    std::string others;
    const long found = FindCommand(commands, condition.command, from, &others);
    if (found >= 0) {
        const auto& command = commands[size_t(found)];
        return {true, "frame " + std::to_string(command.frame) + ": " + command.name + " " + command.arguments};
    }
    const std::string where = condition.after ? " after " + DescribeCommand(*condition.after) : "";
    if (others.empty())
        return {false, "it was never executed" + where + " (" + std::to_string(checker.Commands().Count()) +
                           " commands so far)"};
    return {false, "it ran" + where + " with other arguments" + others};
}

// For rows whose words are already the whole condition, so there is nothing left to read.
void ParseNothing(LineReader&, Condition&, const Declared&) {}

CheckOutcome CheckAnyCommand(const ConditionChecker& checker, const Condition&) {
    const emu::game::CommandRecord* first = checker.Commands().First();
    if (!first) return {false, "no command was executed"};
    return {true, std::to_string(checker.Commands().Count()) + " commands were executed, the first " +
                      OpcodeText(first->opcode) + " " + first->name + " at frame " + std::to_string(first->frame)};
}

// Commands the stand-in game accepts but does not act on yet: a scenario that relies on what the
// mod does with them would pass for the wrong reason.
CheckOutcome CheckCommandsWithoutEffect(const ConditionChecker&, const Condition&) {
    const std::string names = CommandsWithoutEffectText();
    // The condition holds when at least one such command was executed, and the report then names
    // them.
    if (names.empty()) return {false, "every command executed so far had its effect"};
    return {true, "executed without effect: " + names};
}

// ---- files ----

// A path inside the mod folder, as written: relative, and never climbing out of it.
std::string ModFolderPath(const std::string& path) {
    // Refuses an empty path and one that starts at the root by throwing, so the mistake shows up
    // while the scenario is parsed.
    if (path.empty() || path[0] == '/') throw std::runtime_error("a file is named by its path inside the mod folder");
    std::istringstream parts(path);
    std::string part;
    // The path is split at each '/' and only a part that is exactly ".." is refused:
    // "logs/../a.txt" fails, while "a..b.txt" passes.
    while (std::getline(parts, part, '/'))
        if (part == "..") throw std::runtime_error("a file's path may not leave the mod folder");
    return path;
}

void ParseFileHas(LineReader& reader, Condition& condition, const Declared&) {
    // Checked here once, so that CheckFileHas can simply append the path to the mod folder.
    condition.text = ModFolderPath(reader.QuotedText("the file's path inside the mod folder"));
    reader.RequireWord("has");
    condition.pattern = ParseTextPattern(reader, "the text the file holds");
    // As with the log, a text without further instructions has to match only a part of the line.
    if (condition.pattern.match == TextMatch::Whole) condition.pattern.match = TextMatch::Part;
}

// A line of the file holds the text (the mod writes its files whole, so this is what was saved).
CheckOutcome CheckFileHas(const ConditionChecker& checker, const Condition& condition) {
    // The file is opened anew for each check, so a later check sees what was saved in the
    // meantime.
    std::ifstream file(checker.ModFolder() + "/" + condition.text, std::ios::binary);
    if (!file) return {false, "there is no file " + condition.text + " in the mod folder"};
    std::string line;
    std::string lines;
    // Lines are compared one at a time without their line break, so a text that runs over two
    // lines cannot match.
    while (std::getline(file, line)) {
        if (TextMatches(line, condition.pattern)) return {true, condition.text + " holds \"" + line + "\""};
        // On a failure the whole content is reported, its lines joined by " | " to fit on one
        // line.
        lines += (lines.empty() ? "" : " | ") + line;
    }
    return {false, condition.text + " holds: " + (lines.empty() ? std::string("nothing") : lines)};
}

}  // namespace

// The rows that go through the list of executed commands state in their last field how much of it
// they read. The row for commands without effect has no such field, because its check asks for a
// ready-made text instead of the list.
const std::vector<ConditionRow>& RecordConditionRows() {
    static const std::vector<ConditionRow> rows = {
        {"log", ConditionSubject::None, "log [error|warning] TEXT", ParseLog, CheckLog},
        {"command", ConditionSubject::None, "command NAME [with \"ARGS\"]", ParseCommand, CheckCommand,
         CommandsRead::Matching},
        {"commands", ConditionSubject::None, "commands", ParseNothing, CheckAnyCommand, CommandsRead::All},
        {"commands without effect", ConditionSubject::None, "commands without effect", ParseNothing,
         CheckCommandsWithoutEffect},
        {"file", ConditionSubject::None, "file \"PATH\" has TEXT", ParseFileHas, CheckFileHas},
    };
    return rows;
}

}  // namespace emu::sim
