// The mod's named command ids against the stand-in game's command table. This is the one test that
// reads both sides at once: the mod's list of names and the game's table through its own lookup,
// so that a command renamed or renumbered on either side is caught here rather than as a command
// the game does not know.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge/command_ids.h"
#include "emulator/game/command_table.h"

namespace {

using emu::game::CommandTable;

TEST(CommandIds, EveryNamedCommandHasTheSameOpcodeAndNameInTheGamesTable) {
    for (const CommandName& command : COMMAND_NAMES) {
        SCOPED_TRACE(command.name);
        const emu::game::CommandDefinition* definition = CommandTable::Find(command.opcode);
        ASSERT_NE(definition, nullptr) << "the game has no command " << std::hex << command.opcode;
        EXPECT_STREQ(definition->name, command.name);
    }
}

TEST(CommandIds, NamesAndOpcodesAreUniqueAndInOpcodeOrder) {
    std::set<std::string> names;
    uint16_t previous = 0;
    for (const CommandName& command : COMMAND_NAMES) {
        EXPECT_GT(command.opcode, previous) << command.name;
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
        previous = command.opcode;
    }
    EXPECT_EQ(Command::DOES_CHAR_EXIST, 0x056D);
    EXPECT_EQ(Command::GET_OFFSET_FROM_CHAR_IN_WORLD_COORDS, 0x04C4);
}

}  // namespace
