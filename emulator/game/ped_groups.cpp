#include "emulator/game/ped_groups.h"

#include "emulator/game/ped_tasks.h"
#include "emulator/game/world.h"

namespace emu::game {
namespace {

bool IsGroupTask(const PedRecord& ped, PedTaskKind kind) { return ped.task.kind == kind && ped.task.byGroup; }

float HorizontalDistanceSquared(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

bool PedGroups::Join(World& world, int group, int ped) {
    PedRecord* record = world.Ped(ped);
    if (!IsGroup(group) || !record || ped == world.GroupLeader()) return false;
    if (record->group == group) return true;
    if (MemberCount(world, group) >= kMaxGroupMembers) return false;
    record->group = group;
    return true;
}

void PedGroups::SetLeader(World& world, int group, int ped) {
    PedRecord* record = world.Ped(ped);
    if (!IsGroup(group) || !record) return;
    record->group = 0;
    world.SetGroupLeader(ped);
}

int PedGroups::MemberCount(const World& world, int group) {
    int count = 0;
    world.PedPool().ForEach([&](int, const PedRecord& ped) {
        if (ped.group == group) ++count;
    });
    return count;
}

void PedGroups::Advance(World& world) {
    world.PedPool().ForEach([&](int handle, PedRecord& ped) {
        if (ped.group == kPlayerGroup && !ped.dead && handle != world.GroupLeader()) Direct(world, handle, ped);
    });
}

void PedGroups::Direct(World& world, int handle, PedRecord& member) {
    // A script's task runs to its end first.
    if (member.task.kind != PedTaskKind::None && !member.task.byGroup) return;
    if (member.attachedTo != 0) return;
    const PedRecord* leader = world.Ped(world.GroupLeader());
    if (!leader) return;
    const int leaderVehicle = leader->vehicle;

    if (member.vehicle != 0 && member.vehicle != leaderVehicle) {
        if (!IsGroupTask(member, PedTaskKind::LeaveVehicle)) {
            PedTasks::LeaveVehicle(member);
            member.task.byGroup = true;
        }
        return;
    }
    if (member.vehicle != 0) {
        // Seated in the player's car: nothing more to do until he gets out.
        if (member.task.kind != PedTaskKind::None) PedTasks::Clear(member);
        return;
    }

    if (const int attacker = AttackerNear(world, member)) {
        if (!IsGroupTask(member, PedTaskKind::Kill) || member.task.otherPed != attacker) {
            PedTasks::Kill(member, attacker);
            member.task.byGroup = true;
        }
        return;
    }

    if (leaderVehicle != 0) {
        if (IsGroupTask(member, PedTaskKind::EnterVehicle) && member.task.vehicle == leaderVehicle) return;
        const int seat = FreeSeatFor(world, leaderVehicle, handle);
        if (seat > 0) {
            PedTasks::EnterVehicle(member, leaderVehicle, seat, -1);
            member.task.byGroup = true;
            // Left behind, it runs to the car, as it runs to catch up on foot.
            const VehicleRecord* car = world.Vehicle(leaderVehicle);
            if (car && HorizontalDistanceSquared(world.DoorPoint(*car, seat), world.PedPosition(member)) >
                           kCatchUpDistance * kCatchUpDistance)
                member.task.speed = kRunSpeed;
            return;
        }
    }
    if (!IsGroupTask(member, PedTaskKind::FollowFootsteps)) {
        PedTasks::FollowFootsteps(member, world.GroupLeader());
        member.task.byGroup = true;
    }
}

int PedGroups::AttackerNear(World& world, const PedRecord& member) {
    const Vec3 at = world.PedPosition(member);
    const float range = kGroupDefendRange * kGroupDefendRange;
    int found = 0;
    world.PedPool().ForEach([&](int handle, const PedRecord& ped) {
        if (found != 0 || ped.dead || ped.group == kPlayerGroup || ped.task.kind != PedTaskKind::Kill) return;
        const PedRecord* victim = world.Ped(ped.task.otherPed);
        if (!victim) return;
        const bool victimOfTheGroup = ped.task.otherPed == world.GroupLeader() || victim->group == kPlayerGroup;
        if (victimOfTheGroup && HorizontalDistanceSquared(world.PedPosition(ped), at) <= range) found = handle;
    });
    return found;
}

int PedGroups::FreeSeatFor(World& world, int vehicle, int member) {
    const VehicleRecord* car = world.Vehicle(vehicle);
    if (!car) return -1;
    // Seats count from 1, the passengers array from 0. With three seats, seat 1 taken and another
    // ped heading for seat 2, the answer is 3.
    for (int seat = 1; seat <= car->passengerSeats; ++seat) {
        if (car->passengers[static_cast<std::size_t>(seat - 1)] != 0) continue;
        bool claimed = false;
        world.PedPool().ForEach([&](int handle, const PedRecord& ped) {
            if (handle != member && ped.task.kind == PedTaskKind::EnterVehicle && ped.task.vehicle == vehicle &&
                ped.task.seat == seat)
                claimed = true;
        });
        if (!claimed) return seat;
    }
    return -1;
}

}  // namespace emu::game
