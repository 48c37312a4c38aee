// The script commands the world understands: opcode, conventional name, argument signature
// ("i i f f f -> r": i integer, f real, s text, r result), whether callers use the condition,
// argument names for the command log, and the handler (null: decoded and checked, no effect yet).
#pragma once

#include <cstdint>

#include "emulator/game/command_call.h"

namespace emu::game {

class World;

using CommandHandler = void (*)(World& world, CommandCall& call);

struct CommandDefinition {
    uint16_t opcode;
    const char* name;
    const char* signature;
    bool condition;
    // Names of every argument in order, results after "->"; a result written as a real is
    // marked ":f" so the log shows it as a number with decimals.
    const char* argumentNames;
    CommandHandler handler;
};

class CommandTable {
public:
    static const CommandDefinition* Find(uint16_t opcode);
    static const CommandDefinition* Begin();
    static const CommandDefinition* End();
    static int Size() { return static_cast<int>(End() - Begin()); }
    static int IndexOf(const CommandDefinition* definition) { return static_cast<int>(definition - Begin()); }
};

}  // namespace emu::game
