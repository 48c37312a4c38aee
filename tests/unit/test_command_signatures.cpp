// The stand-in game's command table against the game's own signatures of the same commands
// (emulator/game/command_signatures.tsv, as the game defines them): every row must have the
// game's name, condition flag, inputs and outputs in the game's order and kinds, and a handle
// where the game takes one of that kind. What differs on purpose is listed, with its reason, in
// the one table below; anything else that differs fails.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/game/command_table.h"

namespace {

using emu::game::CommandDefinition;
using emu::game::CommandTable;

struct KnownDifference {
    uint16_t opcode;
    const char* difference;
    const char* reason;
};

const KnownDifference kKnownDifferences[] = {
    {0x02D4, "argument 1 is a Boat, the table's \"car\" a Car",
     "the game's boat stop works on any vehicle: on a car it switches the engine off and drops the driving "
     "orders and the cruise speed, which is how the mod stops a car it pulls over"},
};

struct Signature {
    std::string name;
    bool condition = false;
    std::vector<std::string> inputs;   // "name:type"
    std::vector<std::string> outputs;  // "name:type"
};

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::map<uint16_t, Signature> ReadSignatures() {
    std::map<uint16_t, Signature> signatures;
    std::ifstream file(std::string(CORVANE_SOURCE_DIR) + "/emulator/game/command_signatures.tsv");
    EXPECT_TRUE(file.good()) << "the game's signatures are missing";
    std::string line;
    std::getline(file, line);  // the header
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> fields = Fields(line);
        EXPECT_GE(fields.size(), 5u) << line;
        if (fields.size() < 5) continue;
        Signature signature;
        signature.name = fields[1];
        signature.condition = fields[2] == "yes";
        signature.inputs = Words(fields[3]);
        signature.outputs = Words(fields[4]);
        signatures[static_cast<uint16_t>(std::stoul(fields[0], nullptr, 16))] = signature;
    }
    return signatures;
}

std::string TypeOf(const std::string& argument) {
    const size_t colon = argument.find(':');
    return colon == std::string::npos ? "" : argument.substr(colon + 1);
}

// How the bytes of an input are encoded: reals and texts have their own codes, the rest are integers.
char CodeOf(const std::string& type) {
    if (type == "float") return 'f';
    if (type == "string") return 's';
    return 'i';
}

bool IsHandleKind(const std::string& type) {
    static const std::set<std::string> kinds = {"Char",   "Car",    "Heli", "Boat",  "Group",
                                                "Object", "Player", "Blip", "Sphere"};
    return kinds.count(type) != 0;
}

// The handle kind an argument name of our table stands for; empty for a name that is no handle.
// "target" is what the command's own subject is: a ped aims at a ped, a car follows a car.
std::string KindOfName(std::string name, const std::string& subjectKind) {
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ":f") == 0) name.resize(name.size() - 2);
    static const std::map<std::string, std::string> kinds = {
        {"ped", "Char"},      {"threat", "Char"},   {"car", "Car"},   {"heli", "Heli"},     {"group", "Group"},
        {"object", "Object"}, {"player", "Player"}, {"blip", "Blip"}, {"sphere", "Sphere"},
    };
    if (name == "target") return subjectKind;
    const auto found = kinds.find(name);
    return found == kinds.end() ? "" : found->second;
}

// Every way the row differs from the game's signature, in words.
std::vector<std::string> Differences(const CommandDefinition& row, const Signature& signature) {
    std::vector<std::string> differences;
    if (signature.name != row.name) differences.push_back("the game calls it " + signature.name);
    if (signature.condition != row.condition)
        differences.push_back(signature.condition ? "the game's is a condition" : "the game's is no condition");

    std::vector<std::string> codes = Words(row.signature);
    std::vector<std::string> names = Words(row.argumentNames);
    std::vector<std::string> inputCodes, inputNames, outputNames;
    bool results = false;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == "->") {
            results = true;
            continue;
        }
        if (!results) inputCodes.push_back(codes[i]);
    }
    results = false;
    for (const std::string& name : names) {
        if (name == "->") {
            results = true;
            continue;
        }
        (results ? outputNames : inputNames).push_back(name);
    }
    if (inputCodes.size() != signature.inputs.size()) {
        differences.push_back("the game reads " + std::to_string(signature.inputs.size()) + " inputs, the table " +
                              std::to_string(inputCodes.size()));
        return differences;
    }
    if (outputNames.size() != signature.outputs.size()) {
        differences.push_back("the game writes " + std::to_string(signature.outputs.size()) + " outputs, the table " +
                              std::to_string(outputNames.size()));
        return differences;
    }
    std::string subjectKind;
    for (const std::string& input : signature.inputs) {
        if (IsHandleKind(TypeOf(input))) {
            subjectKind = TypeOf(input);
            break;
        }
    }
    auto compare = [&](const std::string& argument, const std::string& name, const std::string& place) {
        const std::string type = TypeOf(argument);
        const std::string ours = KindOfName(name, subjectKind);
        if (type == "any") return;
        if (IsHandleKind(type) && ours != type) {
            differences.push_back(place + " is a " + type + ", the table's \"" + name + "\" " +
                                  (ours.empty() ? "no handle" : "a " + ours));
        } else if (!IsHandleKind(type) && !ours.empty()) {
            differences.push_back(place + " is " + type + ", the table's \"" + name + "\" a " + ours);
        }
    };
    for (size_t i = 0; i < inputCodes.size(); ++i) {
        const std::string place = "argument " + std::to_string(i + 1);
        const char code = CodeOf(TypeOf(signature.inputs[i]));
        if (inputCodes[i] != std::string(1, code))
            differences.push_back(place + " is " + TypeOf(signature.inputs[i]) + ", the table's " + inputCodes[i]);
        compare(signature.inputs[i], inputNames[i], place);
    }
    for (size_t i = 0; i < outputNames.size(); ++i)
        compare(signature.outputs[i], outputNames[i], "output " + std::to_string(i + 1));
    return differences;
}

TEST(CommandSignatures, EveryRowOfTheTableIsTheGamesCommandOrAKnownDifference) {
    const std::map<uint16_t, Signature> signatures = ReadSignatures();
    ASSERT_FALSE(signatures.empty());
    std::set<std::string> knownSeen;
    for (const CommandDefinition* row = CommandTable::Begin(); row != CommandTable::End(); ++row) {
        SCOPED_TRACE(row->name);
        const auto signature = signatures.find(row->opcode);
        ASSERT_NE(signature, signatures.end()) << "the game has no signature for this opcode";
        for (const std::string& difference : Differences(*row, signature->second)) {
            bool known = false;
            for (const KnownDifference& entry : kKnownDifferences) {
                if (entry.opcode == row->opcode && difference == entry.difference) known = true;
            }
            if (known) {
                knownSeen.insert(difference);
                continue;
            }
            ADD_FAILURE() << row->name << ": " << difference;
        }
    }
    for (const KnownDifference& entry : kKnownDifferences)
        EXPECT_TRUE(knownSeen.count(entry.difference)) << "no longer differs, leave it out: " << entry.difference;
}

// The comparison itself catches what it is for: the group commands' two handles the wrong way
// round, a result the game does not write, a condition the game does not have.
TEST(CommandSignatures, ADifferingRowIsToldApart) {
    const std::map<uint16_t, Signature> signatures = ReadSignatures();
    const Signature& leader = signatures.at(0x0630);
    const CommandDefinition swapped{0x0630, "SET_GROUP_LEADER", "i i", false, "ped group", nullptr};
    EXPECT_EQ(Differences(swapped, leader),
              (std::vector<std::string>{"argument 1 is a Group, the table's \"ped\" a Char",
                                        "argument 2 is a Char, the table's \"group\" a Group"}));
    const CommandDefinition asTheGameHasIt{0x0630, "SET_GROUP_LEADER", "i i", false, "group ped", nullptr};
    EXPECT_TRUE(Differences(asTheGameHasIt, leader).empty());
    const CommandDefinition extraResult{0x0630, "SET_GROUP_LEADER", "i i -> r", true, "group ped -> ped", nullptr};
    EXPECT_EQ(Differences(extraResult, leader),
              (std::vector<std::string>{"the game's is no condition", "the game writes 0 outputs, the table 1"}));
    const CommandDefinition realForInteger{0x0168, "CHANGE_BLIP_SCALE", "i f", false, "blip scale", nullptr};
    EXPECT_EQ(Differences(realForInteger, signatures.at(0x0168)),
              (std::vector<std::string>{"argument 2 is int, the table's f"}));
}

}  // namespace
