// What must come out the same on every build of the mod, desktop and 64-bit ARM alike: plain char
// is signed on one and unsigned on the other, so every byte of a command has to travel as an
// unsigned byte on both sides of the script record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/opcode_caller.h"
#include "emulator/game/game.h"
#include "recorded_commands_fixture.h"

namespace {

std::string Hex(const std::string& bytes) {
    std::string hex;
    char byte[3];
    for (unsigned char c : bytes) {
        std::snprintf(byte, sizeof(byte), "%02X", static_cast<unsigned>(c));
        hex += byte;
    }
    return hex;
}

// A text of the given length whose bytes run through the whole upper half too (UTF-8 names).
std::string TextOfLength(size_t length) {
    std::string text;
    const std::string pattern = "Jo\xC3\xA3o da Concei\xC3\xA7\xC3\xA3o \xFF\x80 ";
    while (text.size() < length) text += pattern;
    text.resize(length);
    return text;
}

using PortabilityWithGameTest = RecordedCommandsTest<::testing::TestWithParam<size_t>>;

// A length byte above 127 read through a signed char would make the game skip backwards or past
// the buffer; a text byte above 127 printed through one would show as FFFFFFxx in the log.
TEST_P(PortabilityWithGameTest, TextReachesTheGameWholeWhateverItsLengthAndBytes) {
    const std::string text = TextOfLength(GetParam());
    CommandByID(0x04ED, text.c_str());

    ASSERT_EQ(commands.size(), 1u);
    char lengthHex[3];
    std::snprintf(lengthHex, sizeof(lengthHex), "%02X", static_cast<unsigned>(text.size()));
    EXPECT_EQ(commands[0].bytesHex, std::string("ED040E") + lengthHex + Hex(text));
    EXPECT_EQ(OpcodeCaller::g_nBufferPos, 4 + text.size());

    const auto& blocks = game().RequestedAnimationBlocks();
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), text), blocks.end())
        << "the game did not read the text the mod sent";
}

INSTANTIATE_TEST_SUITE_P(Portability, PortabilityWithGameTest, ::testing::Values(127u, 128u, 200u, 255u),
                         [](const ::testing::TestParamInfo<size_t>& testCase) {
                             return "Length" + std::to_string(testCase.param);
                         });

}  // namespace
