#include "emulator/game/group_commands.h"

#include "emulator/game/command_support.h"
#include "emulator/game/ped_groups.h"

namespace emu::game {
namespace {

// The group and the ped of a group command, whichever way round the script gave them: a group's
// handle is never a ped's. False, with the command refused, when they are not a group and a ped.
bool GroupAndPed(World& world, CommandCall& call, int& group, int& ped) {
    group = call.Int(0);
    ped = call.Int(1);
    if (!PedGroups::IsGroup(group) && PedGroups::IsGroup(ped)) {
        group = call.Int(1);
        ped = call.Int(0);
    }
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

// The player always leads his own group: any other ped named its leader joins it as a member.
void SetGroupLeader(World& world, CommandCall& call) {
    int group = 0, ped = 0;
    if (!GroupAndPed(world, call, group, ped)) return;
    if (ped != world.PlayerPed()) PedGroups::Join(world, group, ped);
}

void SetGroupMember(World& world, CommandCall& call) {
    int group = 0, ped = 0;
    if (!GroupAndPed(world, call, group, ped)) return;
    if (ped == world.PlayerPed()) {
        call.Fail("the player leads his group and cannot be its member");
        return;
    }
    PedGroups::Join(world, group, ped);
}

}  // namespace emu::game
