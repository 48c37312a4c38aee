// The ped commands that give tasks, play animations and set how a ped behaves.
#include "emulator/game/command_handlers.h"
#include "emulator/game/command_support.h"
#include "emulator/game/ped_tasks.h"

namespace emu::game {
namespace {

// The living ped a task is for; the dead take no tasks.
PedRecord* NeedLivingPed(World& world, CommandCall& call, int handle) {
    PedRecord* ped = NeedPed(world, call, handle);
    return ped && !ped->dead ? ped : nullptr;
}

// Passenger seat index as the commands count them (0 = the first passenger seat, -1 = any free
// one) to the world's seat (1 = the first passenger seat); -1 when there is no such seat.
int PassengerSeat(const VehicleRecord& vehicle, int index) {
    if (index < 0) {
        for (int seat = 1; seat <= vehicle.passengerSeats; ++seat) {
            if (vehicle.passengers[static_cast<std::size_t>(seat - 1)] == 0) return seat;
        }
        return -1;
    }
    return index < vehicle.passengerSeats ? index + 1 : -1;
}

}  // namespace

void MarkCharAsNoLongerNeeded(World& world, CommandCall& call) {
    // A ped that is already gone needs nothing; the player is never handed over.
    PedRecord* ped = world.Ped(call.Int(0));
    if (ped && call.Int(0) != world.PlayerPed()) ped->scriptOwned = false;
}

void FreezeCharPosition(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) ped->frozen = call.Int(1) != 0;
}

void SetCharStayInCarWhenJacked(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) ped->stayInVehicleWhenJacked = call.Int(1) != 0;
}

void TaskEnterCarAsPassenger(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    const VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(1));
    if (!ped || !vehicle || ped->vehicle != 0) return;
    const int seat = PassengerSeat(*vehicle, call.Int(3));
    // A seat the vehicle does not have is a task the ped cannot start.
    if (seat > 0) PedTasks::EnterVehicle(*ped, call.Int(1), seat, call.Int(2));
}

void TaskEnterCarAsDriver(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    const VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(1));
    if (ped && vehicle && ped->vehicle == 0) PedTasks::EnterVehicle(*ped, call.Int(1), 0, call.Int(2));
}

void TaskGoStraightToCoord(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    if (!ped || ped->vehicle != 0) return;
    PedTasks::GoTo(*ped, PositionArgument(call, 1), PedTasks::SpeedOfMoveMode(call.Int(4)), call.Int(5));
}

void TaskSmartFleeChar(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    if (ped && NeedPed(world, call, call.Int(1))) PedTasks::Flee(*ped, call.Int(1), call.Float(2), call.Int(3));
}

void TaskKillCharOnFoot(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    if (ped && NeedPed(world, call, call.Int(1))) PedTasks::Kill(*ped, call.Int(1));
}

void TaskFollowFootsteps(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    // A ped following itself is always close enough behind and stands still.
    if (ped && NeedPed(world, call, call.Int(1))) PedTasks::FollowFootsteps(*ped, call.Int(1));
}

void TaskAimGunAtChar(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    if (ped && NeedPed(world, call, call.Int(1))) PedTasks::Aim(*ped, call.Int(1), call.Int(2));
}

void IsCharPlayingAnim(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) {
        call.SetCondition(PedTasks::IsPlaying(*ped, call.Text(1), call.TextLength(1)));
    }
}

void TaskLeaveAnyCar(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    if (ped && ped->vehicle != 0) PedTasks::LeaveVehicle(*ped);
}

void ClearCharTasks(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) PedTasks::Clear(*ped);
}

void TaskPlayAnim(World& world, CommandCall& call) {
    PedRecord* ped = NeedLivingPed(world, call, call.Int(0));
    if (!ped) return;
    // The game looks the animation up in its block; with the block not in memory nothing starts.
    if (!world.Animations().IsLoaded(call.Text(2), call.TextLength(2))) {
        world.ReportAnimationRefused(call.Int(0), call.Text(1), call.TextLength(1), call.Text(2), call.TextLength(2));
        return;
    }
    PedTasks::PlayAnimation(*ped, call.Text(1), call.TextLength(1), call.Text(2), call.TextLength(2), call.Int(4) != 0,
                            call.Int(7) != 0, call.Int(8));
}

void RemoveCharFromCarMaintainPosition(World& world, CommandCall& call) {
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    if (!NeedVehicle(world, call, call.Int(1)) || !ped || ped->vehicle != call.Int(1)) return;
    // Out of the seat where it sat, standing on the ground.
    Vec3 where = world.PedPosition(*ped);
    where.z = PathNetwork::GroundHeight(where.x, where.y);
    world.RemovePedFromVehicle(call.Int(0));
    World::StandAt(*ped, where);
}

}  // namespace emu::game
