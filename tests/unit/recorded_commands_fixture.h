// A test that runs the mod's commands through the emulated game and keeps every one it executed;
// a protocol error fails the test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "emulator/game/game.h"

template <typename Base = ::testing::Test>
class RecordedCommandsTest : public Base {
protected:
    void SetUp() override {
        game().Reset(3);
        game().SetCommandListener([this](const emu::game::CommandRecord& record) { commands.push_back(record); });
    }
    void TearDown() override {
        game().SetCommandListener(nullptr);
        EXPECT_TRUE(game().ProtocolErrors().empty())
            << game().ProtocolErrors().front().reason << " " << game().ProtocolErrors().front().bytesHex;
    }
    static emu::game::Game& game() { return emu::game::Game::Instance(); }
    std::vector<emu::game::CommandRecord> commands;
};
