// The player's group: peds that follow its leader (the player, unless a script named another) as
// the game's recruits do. A member walks after the leader, gets into the car he sits in (a free
// passenger seat) and out again when he gets out, and fights whoever attacks him or another member
// nearby. A task a script gives a member comes first; the group takes over again once it is done.
// A group holds at most seven members besides its leader.
#pragma once

namespace emu::game {

class World;
struct PedRecord;

// Handles of groups lie above every ped handle (slot << 8 | generation), so a ped's handle never
// names a group.
constexpr int kPlayerGroup = 0x10000;
constexpr int kMaxGroupMembers = 7;
// Attackers farther than this from a member are left to the others.
constexpr float kGroupDefendRange = 30.0f;

class PedGroups {
public:
    static bool IsGroup(int handle) { return handle == kPlayerGroup; }
    // False when the ped leads the group or the group is full.
    static bool Join(World& world, int group, int ped);
    // The ped leaves the members and leads; the leader before it is out of the group.
    static void SetLeader(World& world, int group, int ped);
    static int MemberCount(const World& world, int group);
    // One frame of every member's group behaviour, before the peds' tasks advance.
    static void Advance(World& world);

private:
    static void Direct(World& world, int handle, PedRecord& member);
    // A living ped attacking the player or a member of his group, near the member; 0 when none.
    static int AttackerNear(World& world, const PedRecord& member);
    // A passenger seat of the vehicle nobody sits in and no other member is on the way to; -1 when none.
    static int FreeSeatFor(World& world, int vehicle, int member);
};

}  // namespace emu::game
