// The command bridge: how one command is encoded into the script record's buffer, how results and
// the condition come back, the refused commands, and the binding of the game functions.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bridge/game_functions.h"
#include "bridge/opcode_caller.h"
#include "emulator/game/game.h"
#include "emulator/log/log.h"
#include "host/corvane_globals.h"
#include "recorded_commands_fixture.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t count) {
    std::string hex;
    // Two digits and the terminating zero. Each byte takes exactly two digits, so byte n of a
    // command starts at character 2n of the string.
    char byte[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof(byte), "%02X", bytes[i]);
        hex += byte;
    }
    return hex;
}

// The lowest byte comes first: 1025 is 0x401 and gives 01040000 for a count of 4. The count may be
// 4 at most, the size of the array.
std::string LittleEndian(uint32_t value, int count) {
    uint8_t bytes[4];
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return Hex(bytes, static_cast<size_t>(count));
}

std::string FloatBits(float value) {
    uint32_t bits;
    // Copying the bytes keeps the bit pattern, where a cast would convert the number: -2.5 is
    // 0xC0200000 and comes out as 000020C0.
    std::memcpy(&bits, &value, sizeof(bits));
    return LittleEndian(bits, 4);
}

// Stands in for the game's command processor: records what it was handed and answers as told.
struct FakeProcessor {
    static int calls;
    static std::string bytes;
    static bool instructionPointerAtBuffer;
    static int32_t localsAtEntry[18];
    static size_t logLinesAtEntry;
    static uint8_t condition;
    static int8_t status;
    // Pairs of a local's index and the raw 32 bits to put there. They stay in force for later
    // commands until a test replaces them.
    static std::vector<std::pair<int, uint32_t>> writes;

    static void Reset() {
        calls = 0;
        bytes.clear();
        instructionPointerAtBuffer = false;
        std::memset(localsAtEntry, 0, sizeof(localsAtEntry));
        logLinesAtEntry = 0;
        condition = 0;
        status = 0;
        writes.clear();
    }

    static int8_t Process(ScriptRecord* script) {
        ++calls;
        instructionPointerAtBuffer = script->instructionPointer == OpcodeCaller::g_ScriptBuffer;
        // Only the bytes up to the buffer position are taken, so leftovers of a longer earlier
        // command do not show.
        bytes = Hex(script->instructionPointer, OpcodeCaller::g_nBufferPos);
        // This copy must come before the writes below; it shows what the caller put into the
        // locals, not what the command answered.
        std::memcpy(localsAtEntry, script->localVariables, sizeof(localsAtEntry));
        logLinesAtEntry = emu::log::Lines().size();
        for (const auto& [index, value] : writes) {
            // The value goes in as raw bits, so one list can answer both int and float results.
            std::memcpy(&script->localVariables[index], &value, sizeof(value));
        }
        script->conditionResult = condition;
        return status;
    }
};

int FakeProcessor::calls = 0;
std::string FakeProcessor::bytes;
bool FakeProcessor::instructionPointerAtBuffer = false;
int32_t FakeProcessor::localsAtEntry[18];
size_t FakeProcessor::logLinesAtEntry = 0;
uint8_t FakeProcessor::condition = 0;
int8_t FakeProcessor::status = 0;
std::vector<std::pair<int, uint32_t>> FakeProcessor::writes;

class BridgeEncodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_realProcessor = CRunningScript::FuncProxy_ProcessOneCommand;
        CRunningScript::FuncProxy_ProcessOneCommand = &FakeProcessor::Process;
        FakeProcessor::Reset();
        g_debugOpcodes = false;
        emu::log::ClearLines();
    }
    void TearDown() override { CRunningScript::FuncProxy_ProcessOneCommand = m_realProcessor; }

    static std::vector<std::string> ErrorLines() {
        std::vector<std::string> lines;
        for (const auto& line : emu::log::Lines()) {
            // Priority 6 is the error level of the Android log, so debug lines, which have
            // priority 4, are left out.
            if (line.priority == 6) lines.push_back(line.text);
        }
        return lines;
    }

private:
    CRunningScript::ProcessOneCommandFunction m_realProcessor = nullptr;
};

struct EncodingCase {
    const char* name;
    // The command is wrapped in a callable because the number and types of its arguments differ
    // from case to case.
    std::function<void()> issue;
    std::string expectedHex;
};

class EncodingTableTest : public BridgeEncodingTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(EncodingTableTest, WritesTheGameBytecode) {
    GetParam().issue();
    ASSERT_EQ(FakeProcessor::calls, 1);
    EXPECT_TRUE(FakeProcessor::instructionPointerAtBuffer);
    EXPECT_EQ(FakeProcessor::bytes, GetParam().expectedHex);
}

// These are globals because lambdas without a capture can still take their address. Their values
// are not checked; only their place in the bytecode matters.
int g_result0 = 0;
float g_result1 = 0.0f;
float g_result2 = 0.0f;

// The opcode takes two bytes, low byte first, and each argument begins with a type byte: 01 before
// a 4-byte int or bool, 06 before a float, 0E before a length byte and the text, 03 before the
// 2-byte index of a local. Nothing marks the end. "GANGS" gives 0E, 05 and five letters.
// OffsetFromPed passes one variable twice, and each use still gets a local of its own.
INSTANTIATE_TEST_SUITE_P(
    Bridge, EncodingTableTest,
    ::testing::Values(EncodingCase{"PlayerPed", [] { CommandByID(0x01F5, 0, &g_result0); }, "F5010100000000030000"},
                      EncodingCase{"RequestAnimationBlock", [] { CommandByID(0x04ED, "GANGS"); }, "ED040E0547414E4753"},
                      EncodingCase{
                          "OffsetFromPed",
                          [] { CommandByID(0x04C4, 1025, 0.0f, 0.0f, 0.0f, &g_result1, &g_result2, &g_result1); },
                          "C404"
                          "01" +
                              LittleEndian(1025, 4) +
                              "0600000000"
                              "0600000000"
                              "0600000000"
                              "030000"
                              "030100"
                              "030200"},
                      EncodingCase{"EmptyText", [] { CommandByID(0x04ED, ""); }, "ED040E00"},
                      EncodingCase{"BoolTrue", [] { CommandByID(0x0526, 1025, true); },
                                   "2605"
                                   "01" +
                                       LittleEndian(1025, 4) + "0101000000"},
                      EncodingCase{"BoolFalse", [] { CommandByID(0x0526, 1025, false); },
                                   "2605"
                                   "01" +
                                       LittleEndian(1025, 4) + "0100000000"},
                      EncodingCase{"NegativeIntAndFloat", [] { CommandByID(0x00AD, -1, -2.5f); },
                                   "AD00"
                                   "01FFFFFFFF"
                                   "06" +
                                       FloatBits(-2.5f)},
                      EncodingCase{"DoubleIsSentAsFloat", [] { CommandByID(0x00AD, 7, 20.0); },
                                   "AD00"
                                   "0107000000"
                                   "06" +
                                       FloatBits(20.0f)},
                      EncodingCase{"NoArguments", [] { CommandByID(0x03AC); }, "AC03"}),
    [](const ::testing::TestParamInfo<EncodingCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(BridgeEncodingTest, ResultsTakeLocalsInArgumentOrderWhereverTheyStand) {
    int first = 0;
    float second = 0.0f;
    // Only results are counted when locals are given out: the first argument gets local 0, and the
    // fourth gets local 1 although an int and a float stand between them. Each local is then read
    // back as the type of its variable.
    FakeProcessor::writes = {{0, 11u}, {1, 0x40490FDBu}};  // 11 and pi
    CommandByID(0x1234, &first, 5, 1.5f, &second);

    EXPECT_EQ(FakeProcessor::bytes,
              "3412"
              "030000"
              "0105000000"
              "06" +
                  FloatBits(1.5f) + "030100");
    EXPECT_EQ(OpcodeCaller::g_nVarsCount, 2);
    EXPECT_EQ(first, 11);
    EXPECT_FLOAT_EQ(second, 3.14159265f);
}

TEST_F(BridgeEncodingTest, ResultTheCommandLeavesAloneComesBackUnchanged) {
    // The caller's values are loaded into the locals before the command runs. A local that the
    // command leaves alone still holds the old value, so copying it back changes nothing. Here
    // only local 2 is written, and only the third result changes.
    int untouchedInt = 7;
    float untouchedFloat = 2.5f;
    int written = 1;
    FakeProcessor::writes = {{2, 99u}};
    CommandByID(0x04B8, 1025, 3, &untouchedInt, &untouchedFloat, &written);

    EXPECT_EQ(FakeProcessor::localsAtEntry[0], 7);
    float floatPreset;
    std::memcpy(&floatPreset, &FakeProcessor::localsAtEntry[1], sizeof(floatPreset));
    EXPECT_EQ(floatPreset, 2.5f);
    EXPECT_EQ(untouchedInt, 7);
    EXPECT_EQ(untouchedFloat, 2.5f);
    EXPECT_EQ(written, 99);
}

TEST_F(BridgeEncodingTest, ReturnsTheConditionByte) {
    struct Case {
        uint8_t condition;
        bool expected;
    };
    // Any byte but zero counts as true. 0x80 has its lowest bit clear and would be negative as a
    // signed byte, so it catches a test of one bit or of the sign.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{0x80, true}}) {
        FakeProcessor::condition = c.condition;
        EXPECT_EQ(CommandByID(0x056D, 1025), c.expected) << int(c.condition);
    }
}

TEST_F(BridgeEncodingTest, CommandWithoutResultsCopiesNothingBack) {
    int untouched = 5;
    // The processor writes to local 0 all the same, but no result argument was given, so no local
    // is handed out and the count stays 0.
    FakeProcessor::writes = {{0, 42u}};
    FakeProcessor::condition = 1;
    EXPECT_TRUE(CommandByID(0x00DF, 1025));
    EXPECT_EQ(OpcodeCaller::g_nVarsCount, 0);
    EXPECT_EQ(untouched, 5);
}

TEST_F(BridgeEncodingTest, EveryCommandStartsFromClearedLocals) {
    // The first command leaves 1234 in local 0. The second has no results and must find zeros in
    // all 18 locals, so neither presets nor answers reach the next command.
    int preset = 1234;
    CommandByID(0x0226, 1025, &preset);
    FakeProcessor::writes = {};
    CommandByID(0x00DF, 1025);
    for (int32_t local : FakeProcessor::localsAtEntry) EXPECT_EQ(local, 0);
    EXPECT_EQ(FakeProcessor::bytes,
              "DF00"
              "01" +
                  LittleEndian(1025, 4));
}

TEST_F(BridgeEncodingTest, DebugLineIsWrittenOnlyWhenSwitchedOnAndAfterTheCommand) {
    int ped = 0;
    // All bits set would be -1 as an int; the debug line prints the local as unsigned, hence
    // 4294967295, while the processor's status is printed with its sign.
    FakeProcessor::writes = {{0, 0xFFFFFFFFu}};
    FakeProcessor::condition = 1;
    FakeProcessor::status = -1;

    CommandByID(0x01F5, 0, &ped);
    EXPECT_TRUE(emu::log::Lines().empty());

    g_debugOpcodes = true;
    CommandByID(0x01F5, 0, &ped);
    EXPECT_EQ(FakeProcessor::logLinesAtEntry, 0u);
    ASSERT_EQ(emu::log::Lines().size(), 1u);
    EXPECT_EQ(emu::log::Lines()[0].priority, 4);
    EXPECT_EQ(emu::log::Lines()[0].text, "opcode=0x01F5 process=-1 cond=1 varCount=1 local0=4294967295");
}

// Commands the encoder cannot represent are not sent at all.
struct RefusalCase {
    const char* name;
    std::function<bool(int& result)> issue;
    // A piece of the logged reason, here the limit that was passed, so that a refusal for another
    // reason does not count.
    const char* reasonPart;
};

class RefusalTableTest : public BridgeEncodingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTableTest, IsNotSentAndWritesNoResult) {
    int result = 7;
    FakeProcessor::condition = 1;
    FakeProcessor::writes = {{0, 55u}};

    EXPECT_FALSE(GetParam().issue(result));
    EXPECT_EQ(FakeProcessor::calls, 0);
    EXPECT_EQ(result, 7);
    const std::vector<std::string> errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    // A reverse search that starts at position 0 can match only there, so this checks how the line
    // begins.
    EXPECT_EQ(errors[0].rfind("OpcodeCaller: command 0x04ED refused: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().reasonPart), std::string::npos) << errors[0];

    // The next command is encoded from a clean state and runs.
    EXPECT_TRUE(CommandByID(0x056D, 1025));
    EXPECT_EQ(FakeProcessor::calls, 1);
    EXPECT_EQ(FakeProcessor::bytes,
              "6D05"
              "01" +
                  LittleEndian(1025, 4));
}

// The length of a text is stored in one byte, so 255 is the longest that fits and 256 is the first
// that does not. Both strings live as long as the program, which keeps the pointers used by the
// lambdas below valid.
const std::string kText256(256, 'a');
const std::string kText255(255, 'b');

// Each case breaks one limit alone. The two texts of BufferOverflow are allowed in themselves, but
// with the opcode and the result they need 2 + 3 + 257 + 257 = 519 bytes of 512. Nineteen results
// take only 2 + 19 * 3 = 59 bytes, so the 18 locals are what runs out.
INSTANTIATE_TEST_SUITE_P(
    Bridge, RefusalTableTest,
    ::testing::Values(RefusalCase{"TextOver255Bytes",
                                  [](int& result) { return CommandByID(0x04ED, kText256.c_str(), &result); }, "255"},
                      RefusalCase{
                          "BufferOverflow",
                          [](int& result) { return CommandByID(0x04ED, &result, kText255.c_str(), kText255.c_str()); },
                          "512"},
                      RefusalCase{"NineteenResults",
                                  [](int& result) {
                                      // These take up all 18 locals, which leaves none for the
                                      // result passed last.
                                      int r[18] = {};
                                      return CommandByID(0x04ED, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7],
                                                         &r[8], &r[9], &r[10], &r[11], &r[12], &r[13], &r[14], &r[15],
                                                         &r[16], &r[17], &result);
                                  },
                                  "18"}),
    [](const ::testing::TestParamInfo<RefusalCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(BridgeEncodingTest, LimitsThemselvesAreAccepted) {
    // 2 opcode bytes + 257 for a 255-byte text + 253 for a 251-byte text = exactly 512 bytes.
    const std::string text251(251, 'c');
    CommandByID(0x04ED, kText255.c_str(), text251.c_str());
    ASSERT_EQ(FakeProcessor::calls, 1);
    EXPECT_EQ(OpcodeCaller::g_nBufferPos, 512);
    // Opcode, text type and a length byte of FF: the longest text uses the full range of that
    // byte.
    EXPECT_EQ(FakeProcessor::bytes.substr(0, 8), "ED040EFF");

    int r[18] = {};
    // Local 17 is the last one, so a value coming back through it shows that the copy covers all
    // 18 results.
    FakeProcessor::writes = {{17, 17u}};
    CommandByID(0x04ED, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &r[10], &r[11], &r[12],
                &r[13], &r[14], &r[15], &r[16], &r[17]);
    EXPECT_EQ(FakeProcessor::calls, 2);
    EXPECT_EQ(r[17], 17);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST(ScriptRecordTest, IsPreparedAtLoadWithNameAndPresetBytesOnly) {
    // The record is looked at as plain bytes, so padding and fields without a name are covered
    // too.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&OpcodeCaller::g_Script);
    EXPECT_STREQ(OpcodeCaller::g_Script.name, "amlpsdk");
    EXPECT_EQ(bytes[281], 0xFF);
    EXPECT_EQ(bytes[291], 1);
    for (size_t offset = 0; offset < sizeof(ScriptRecord); ++offset) {
        // Other tests in the process may have issued commands before this one, so the places
        // listed here are left out of the check for zero. The ranges include their start and not
        // their end. Bytes 281 and 291 are left out because their values are checked above.
        const bool setByTheMod = (offset >= 16 && offset < 24) || (offset >= 32 && offset < 40) ||
                                 (offset >= 108 && offset < 180) || offset == 277 || offset == 281 || offset == 291;
        if (!setByTheMod) {
            EXPECT_EQ(bytes[offset], 0) << "offset " << offset;
        }
    }
}

// The same encodings through the emulated game's own decoder.
using BridgeWithGameTest = RecordedCommandsTest<>;

TEST_F(BridgeWithGameTest, GameFunctionsAreBoundByTheirSymbols) {
    ASSERT_NE(g_hMainGameLibrary, nullptr);
    // The mangled names have to match exactly, parameter types included, or dlsym finds nothing.
    // The addresses are compared with a fresh lookup in the same library.
    EXPECT_EQ(reinterpret_cast<void*>(CRunningScript::FuncProxy_ProcessOneCommand),
              dlsym(g_hMainGameLibrary, "_ZN14CRunningScript17ProcessOneCommandEv"));
    EXPECT_EQ(reinterpret_cast<void*>(CRadar::TransformRealWorldPointToRadarSpace),
              dlsym(g_hMainGameLibrary, "_ZN6CRadar35TransformRealWorldPointToRadarSpaceER9CVector2DRKS0_"));
    // Two failed lookups would compare equal above, so the pointers are also checked for null.
    EXPECT_NE(CRunningScript::FuncProxy_ProcessOneCommand, nullptr);
    EXPECT_NE(CRadar::TransformRealWorldPointToRadarSpace, nullptr);

    // Binding again changes nothing: it ran once at load.
    const auto bound = CRunningScript::FuncProxy_ProcessOneCommand;
    // With the pointer cleared, a second binding that did its work again would fill it in. The
    // check below is an EXPECT, so the test goes on to put the pointer back even when it fails;
    // later commands in this process need it.
    CRunningScript::FuncProxy_ProcessOneCommand = nullptr;
    BindGameFunctions();
    EXPECT_EQ(CRunningScript::FuncProxy_ProcessOneCommand, nullptr);
    CRunningScript::FuncProxy_ProcessOneCommand = bound;
}

TEST_F(BridgeWithGameTest, WellKnownCommandsReadBackTheGamesValues) {
    int player = -1;
    CommandByID(0x01F5, 0, &player);
    EXPECT_EQ(player, game().PlayerPed());

    const emu::game::Vec3 expected = game().PedPosition(player);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // An offset of zero from the ped is its own position, so the three results can be compared
    // with what the emulated game reports directly.
    CommandByID(0x04C4, player, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, expected.x);
    EXPECT_FLOAT_EQ(y, expected.y);
    EXPECT_FLOAT_EQ(z, expected.z);

    CommandByID(0x04ED, "GANGS");
    const auto& blocks = game().RequestedAnimationBlocks();
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), "GANGS"), blocks.end());

    // The fixture records the commands in the order of issue, so index 0 and 2 are the first and
    // the third. Their bytes are the ones expected in the encoding table, this time taken from the
    // game's side.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].bytesHex, "F5010100000000030000");
    EXPECT_EQ(commands[2].bytesHex, "ED040E0547414E4753");
}

TEST_F(BridgeWithGameTest, ConditionAndThreeResultsFromTheGame) {
    int player = 0;
    CommandByID(0x01F5, 0, &player);
    EXPECT_TRUE(CommandByID(0x056D, player));
    // No ped with this reference is expected in the world, so the condition has to come back
    // false.
    EXPECT_FALSE(CommandByID(0x056D, 35583));

    game().GivePedWeapon(player, 22, 200);
    // The test does not fix the slot of the weapon. It asks the emulated game about each slot from
    // 1 to 13 and sends the command only for the one that holds type 22.
    for (int slot = 1; slot <= 13; ++slot) {
        int expectedType = 0, expectedAmmo = 0;
        if (!game().PedWeaponInSlot(player, slot, expectedType, expectedAmmo) || expectedType != 22) continue;
        // The starting values differ from the expected 22 and 200, so a result that was not
        // written cannot pass for a correct one.
        int type = -5, ammo = -5, model = -5;
        CommandByID(0x04B8, player, slot, &type, &ammo, &model);
        EXPECT_EQ(type, 22);
        EXPECT_EQ(ammo, 200);
        return;
    }
    // Reached only when no slot held the weapon. Without this the test would pass although the
    // three results were never compared.
    ADD_FAILURE() << "the game put the pistol in no slot";
}

}  // namespace
