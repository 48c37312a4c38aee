#include "emulator/game/group_commands.h"

#include "emulator/game/command_support.h"
#include "emulator/game/ped_groups.h"

namespace emu::game {
namespace {

// The group and the ped of a group command, in the game's order: the group first. A ped's handle
// where the group belongs names no group and is refused, as is a ped that does not exist.
bool GroupAndPed(World& world, CommandCall& call, int& group, int& ped) {
    group = call.Int(0);
    ped = call.Int(1);
    if (!PedGroups::IsGroup(group)) {
        call.Fail("no such group");
        return false;
    }
    return NeedPed(world, call, ped) != nullptr;
}

}  // namespace

void GetPlayerGroup(World&, CommandCall& call) {
    if (call.Int(0) != 0) {
        call.Fail("no such player");
        return;
    }
    call.SetInt(0, kPlayerGroup);
}

// The ped leads the group from now on; whoever led it before is out of it, the player too.
void SetGroupLeader(World& world, CommandCall& call) {
    int group = 0, ped = 0;
    if (GroupAndPed(world, call, group, ped)) PedGroups::SetLeader(world, group, ped);
}

// A group holds its leader and at most seven members: a ped beyond them stays out, as in the game.
void SetGroupMember(World& world, CommandCall& call) {
    int group = 0, ped = 0;
    if (!GroupAndPed(world, call, group, ped)) return;
    if (ped == world.GroupLeader()) {
        call.Fail("the leader of a group cannot be its member");
        return;
    }
    PedGroups::Join(world, group, ped);
}

}  // namespace emu::game
