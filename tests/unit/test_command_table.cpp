// The stand-in game's command table checked against itself: every row's argument names match its
// signature, the rows are in opcode order (the lookup relies on it), and a handler that reads an
// argument its row does not give stops a debug build.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/game/command_call.h"
#include "emulator/game/command_table.h"

namespace {

using emu::game::Argument;
using emu::game::ArgumentKind;
using emu::game::CommandCall;
using emu::game::CommandDefinition;
using emu::game::CommandTable;

// The words before and after "->".
struct Sides {
    std::vector<std::string> inputs;
    std::vector<std::string> results;
    // The arrows are counted rather than just noted, so a row with two of them can be told from a
    // correct one.
    int arrows = 0;
};

// Splits at white space: "i f -> r" gives the inputs i and f, the result r and one arrow. Without
// an arrow every word is an input; after the first arrow every further word is a result, even past
// a second arrow.
Sides Split(const char* text) {
    Sides sides;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (word == "->") {
            ++sides.arrows;
        } else {
            (sides.arrows == 0 ? sides.inputs : sides.results).push_back(word);
        }
    }
    return sides;
}

// A name is a letter followed by letters or digits, so an underscore or a leftover ":" makes it
// fail. The casts are needed because the character functions are undefined for negative char
// values.
bool IsName(const std::string& word) {
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

TEST(CommandTable, EveryRowsArgumentNamesMatchItsSignature) {
    for (const CommandDefinition* row = CommandTable::Begin(); row != CommandTable::End(); ++row) {
        SCOPED_TRACE(row->name);
        const Sides kinds = Split(row->signature);
        const Sides names = Split(row->argumentNames);
        EXPECT_LE(kinds.arrows, 1);
        EXPECT_EQ(names.arrows, kinds.arrows)
            << "signature \"" << row->signature << "\", names \"" << row->argumentNames << "\"";
        // Differing counts end the whole test here, so the rows after a broken one are not checked
        // until it is mended.
        ASSERT_EQ(names.inputs.size(), kinds.inputs.size()) << row->argumentNames;
        ASSERT_EQ(names.results.size(), kinds.results.size()) << row->argumentNames;
        // Inputs are marked by kind as i, f or s, while a result is always r: a real result is
        // marked in the names instead.
        for (const std::string& kind : kinds.inputs) EXPECT_TRUE(kind == "i" || kind == "f" || kind == "s") << kind;
        for (const std::string& kind : kinds.results) EXPECT_EQ(kind, "r");
        EXPECT_LE(static_cast<int>(kinds.inputs.size()), emu::game::kMaxArguments);
        EXPECT_LE(static_cast<int>(kinds.results.size()), emu::game::kMaxResults);

        // One set serves both sides, so a result may not reuse the name of an input either.
        std::set<std::string> seen;
        for (const std::string& name : names.inputs) {
            EXPECT_TRUE(IsName(name)) << "input \"" << name << "\"";
            EXPECT_TRUE(seen.insert(name).second) << "\"" << name << "\" twice";
        }
        // Each name is copied because its mark is cut off: "x:f" becomes "x". A bare ":f" is too
        // short to be cut and then fails as a name.
        for (std::string name : names.results) {
            // A result shown as a real number is marked ":f".
            if (name.size() > 2 && name.compare(name.size() - 2, 2, ":f") == 0) name.resize(name.size() - 2);
            EXPECT_TRUE(IsName(name)) << "result \"" << name << "\"";
            EXPECT_TRUE(seen.insert(name).second) << "\"" << name << "\" twice";
        }
    }
}

TEST(CommandTable, RowsAreInOpcodeOrderWithOneNameEachAndFoundByTheirOpcode) {
    std::set<std::string> names;
    uint16_t previous = 0;
    for (const CommandDefinition* row = CommandTable::Begin(); row != CommandTable::End(); ++row) {
        SCOPED_TRACE(row->name);
        if (row != CommandTable::Begin()) {
            // Strictly greater checks two things at once: the order, and that no opcode appears
            // twice.
            EXPECT_GT(row->opcode, previous);
        }
        previous = row->opcode;
        EXPECT_TRUE(names.insert(row->name).second);
        for (const char* c = row->name; *c; ++c) {
            const unsigned char letter = static_cast<unsigned char>(*c);
            EXPECT_TRUE(std::isupper(letter) || std::isdigit(letter) || letter == '_') << row->name;
        }
        // The pointers are compared, so the lookup must return this very row and not another with
        // equal contents.
        EXPECT_EQ(CommandTable::Find(row->opcode), row);
    }
    // An opcode without a row gives null rather than a neighbouring row.
    EXPECT_EQ(CommandTable::Find(0x0000), nullptr);
    EXPECT_EQ(CommandTable::Find(0x7FFF), nullptr);
}

// ---- the accessors' checks (debug builds) ----

struct MisuseCase {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the list of cases capture nothing.
    void (*misuse)(CommandCall& call);
};

class CommandCallMisuseTest : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(CommandCallMisuseTest, StopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the accessors check only in debug builds";
#else
    // "fast" forks without re-running the program, which also works under user-mode emulation.
    GTEST_FLAG_SET(death_test_style, "fast");
    // One integer and one real input, one result: the shape of a small command.
    static Argument integer;
    // The arguments are static so that the lambda below can use them without capturing them.
    integer.kind = ArgumentKind::Int;
    static Argument real;
    real.kind = ArgumentKind::Float;
    // Each run builds a fresh call with input 0 an integer, input 1 a real and one result, so one
    // use cannot affect the next.
    auto run = [](void (*misuse)(CommandCall&)) {
        CommandCall call;
        call.AddInput(&integer);
        call.AddInput(&real);
        call.AddResult();
        misuse(call);
    };
    // The same call used as its row says passes.
    run([](CommandCall& call) {
        call.Int(0);
        call.Float(1);
        call.SetInt(0, 1);
    });
    // The misuse runs in a child process, which must die with one of these messages; the test
    // itself goes on. Any of the three is accepted for any case.
    EXPECT_DEATH(run(GetParam().misuse), "no such input|of another kind|no such result");
#endif
}

// With two inputs and one result, input 2 and result 1 are the first indexes past the end. The
// name of each case becomes part of the test's name, so it must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Accessors, CommandCallMisuseTest,
    ::testing::Values(MisuseCase{"InputPastTheLast", [](CommandCall& call) { call.Int(2); }},
                      MisuseCase{"NegativeInput", [](CommandCall& call) { call.Int(-1); }},
                      MisuseCase{"IntegerReadAsReal", [](CommandCall& call) { call.Float(0); }},
                      MisuseCase{"RealReadAsInteger", [](CommandCall& call) { call.Int(1); }},
                      MisuseCase{"RealReadAsText", [](CommandCall& call) { call.Text(1); }},
                      MisuseCase{"ResultPastTheLast", [](CommandCall& call) { call.SetInt(1, 0); }},
                      MisuseCase{"RealResultPastTheLast", [](CommandCall& call) { call.SetFloat(1, 0.0f); }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
