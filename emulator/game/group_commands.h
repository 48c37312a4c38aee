// Handlers of the commands about the player's group.
#pragma once

#include "emulator/game/command_call.h"

namespace emu::game {

class World;

void GetPlayerGroup(World& world, CommandCall& call);
void SetGroupLeader(World& world, CommandCall& call);
void SetGroupMember(World& world, CommandCall& call);

}  // namespace emu::game
