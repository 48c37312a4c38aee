// Shared set-up for the tests of the game bridge, the message lines and the voice: a fresh world,
// the menu library as the mod's menu interface, and a record of the commands and log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/game/game.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "host/corvane_globals.h"

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu::game::Game::Instance().Reset(1);
        emu::menu::Install();
        emu::menu::Instance().Reset();
        menuTrell = &emu::menu::Instance();
        emu::log::ClearLines();
        emu::game::Game::Instance().SetCommandListener(
            [this](const emu::game::CommandRecord& record) { commands.push_back(record); });
    }

    void TearDown() override {
        emu::game::Game::Instance().SetCommandListener(nullptr);
        EXPECT_TRUE(emu::game::Game::Instance().ProtocolErrors().empty())
            << "the game refused a command: " << emu::game::Game::Instance().ProtocolErrors()[0].reason;
    }

    static emu::game::Game& game() { return emu::game::Game::Instance(); }
    static emu::menu::Menu& menu() { return emu::menu::Instance(); }

    std::vector<uint16_t> Opcodes() const {
        std::vector<uint16_t> opcodes;
        for (const auto& record : commands) opcodes.push_back(record.opcode);
        return opcodes;
    }

    size_t CountOpcode(uint16_t opcode) const {
        size_t count = 0;
        for (const auto& record : commands) count += record.opcode == opcode ? 1 : 0;
        return count;
    }

    // The log lines of the mod's logger, in order, as "I text" or "E text".
    static std::vector<std::string> ModLogLines() {
        std::vector<std::string> lines;
        for (const auto& line : emu::log::Lines()) {
            const char* kind = line.priority == 6 ? "E " : line.priority == 4 ? "I " : "? ";
            lines.push_back(kind + line.text);
        }
        return lines;
    }

    static bool Logged(const std::string& kindAndText) {
        for (const auto& line : ModLogLines())
            if (line == kindAndText) return true;
        return false;
    }

    std::vector<emu::game::CommandRecord> commands;
};

// The bytes of a command as the game's script encoding has them, in upper-case hex, for
// comparing with what the game read.
namespace wire {

inline std::string Bytes(uint32_t value, int count) {
    std::string hex;
    char byte[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof(byte), "%02X", unsigned(value >> (8 * i)) & 0xFFu);
        hex += byte;
    }
    return hex;
}
inline std::string Op(uint16_t opcode) { return Bytes(opcode, 2); }
inline std::string I(int32_t value) { return "01" + Bytes(uint32_t(value), 4); }
inline std::string F(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return "06" + Bytes(bits, 4);
}
inline std::string R(int index) { return "03" + Bytes(uint32_t(index), 2); }
inline std::string S(const std::string& text) {
    std::string hex = "0E" + Bytes(uint32_t(text.size()), 1);
    for (unsigned char c : text) hex += Bytes(c, 1);
    return hex;
}

}  // namespace wire
