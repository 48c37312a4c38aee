#include "emulator/game/ped_tasks.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "emulator/game/path_network.h"
#include "emulator/game/world.h"

namespace emu::game {
namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979f;

// Cuts the name to fit the buffer with its terminator: of a 40-character name the first 31 are
// kept, and 31 is returned as the stored length.
std::size_t CopyName(char (&destination)[kAnimationNameCapacity], const char* source, std::size_t length) {
    const std::size_t kept = std::min(length, kAnimationNameCapacity - 1);
    std::copy(source, source + kept, destination);
    destination[kept] = '\0';
    return kept;
}

bool SameName(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    if (aLength != bLength) return false;
    for (std::size_t i = 0; i < aLength; ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char can hold,
        // hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Zero degrees faces +y and angles grow counter-clockwise: a step towards -x gives atan2(1, 0), so
// 90, and one towards +x gives -90.
float HeadingTowards(float dx, float dy) { return std::atan2(-dx, dy) * kRadiansToDegrees; }

// Serves the tasks that stand still as well. The whole PedTask is replaced, which zeroes the
// timers and clears byGroup, so callers must set their own fields afterwards.
void StartMoving(PedRecord& ped, PedTaskKind kind) {
    ped.task = PedTask{};
    ped.task.kind = kind;
    ped.animation.active = false;
}

}  // namespace

// A mode other than run or sprint counts as walking.
float PedTasks::SpeedOfMoveMode(int moveMode) {
    if (moveMode == kMoveModeSprint) return kSprintSpeed;
    if (moveMode == kMoveModeRun) return kRunSpeed;
    return kWalkSpeed;
}

void PedTasks::GoTo(PedRecord& ped, Vec3 target, float speed, int timeLimitMs) {
    StartMoving(ped, PedTaskKind::GoTo);
    ped.task.target = target;
    ped.task.speed = speed;
    ped.task.timeLimitMs = timeLimitMs;
}

void PedTasks::EnterVehicle(PedRecord& ped, int vehicle, int seat, int timeLimitMs) {
    StartMoving(ped, PedTaskKind::EnterVehicle);
    ped.task.vehicle = vehicle;
    ped.task.seat = seat;
    ped.task.speed = kWalkSpeed;
    ped.task.timeLimitMs = timeLimitMs;
}

void PedTasks::LeaveVehicle(PedRecord& ped) { StartMoving(ped, PedTaskKind::LeaveVehicle); }

void PedTasks::Wander(PedRecord& ped, const RouteState& route) {
    StartMoving(ped, PedTaskKind::Wander);
    ped.task.speed = kWalkSpeed;
    ped.task.route = route;
}

void PedTasks::Flee(PedRecord& ped, int threat, float radius, int timeLimitMs) {
    StartMoving(ped, PedTaskKind::Flee);
    ped.task.otherPed = threat;
    ped.task.radius = radius;
    ped.task.speed = kRunSpeed;
    ped.task.timeLimitMs = timeLimitMs;
}

void PedTasks::Kill(PedRecord& ped, int victim) {
    StartMoving(ped, PedTaskKind::Kill);
    ped.task.otherPed = victim;
    ped.task.speed = kRunSpeed;
}

void PedTasks::FollowFootsteps(PedRecord& ped, int leader) {
    StartMoving(ped, PedTaskKind::FollowFootsteps);
    ped.task.otherPed = leader;
    ped.task.speed = kWalkSpeed;
}

void PedTasks::Aim(PedRecord& ped, int target, int timeMs) {
    StartMoving(ped, PedTaskKind::Aim);
    ped.task.otherPed = target;
    // Every negative time is stored as -1, meaning no limit. A time of 0 ends the aim on its first
    // step.
    ped.task.timeLimitMs = timeMs < 0 ? -1 : timeMs;
}

// Unlike the plain reset with which the steps end a task, this stops the animation too.
void PedTasks::Clear(PedRecord& ped) {
    ped.task = PedTask{};
    ped.animation.active = false;
}

void PedTasks::PlayAnimation(PedRecord& ped, const char* name, std::size_t nameLength, const char* block,
                             std::size_t blockLength, bool loop, bool lockFinal, int timeLimitMs) {
    // Playing an animation is what the ped does now; walking stops. A seated ped stays seated.
    if (ped.vehicle == 0) ped.task = PedTask{};
    PedAnimation& animation = ped.animation;
    // The old animation is wiped before the names are copied, so name and block must not point
    // into this ped's own buffers.
    animation = PedAnimation{};
    animation.active = true;
    animation.nameLength = CopyName(animation.name, name, nameLength);
    animation.blockLength = CopyName(animation.block, block, blockLength);
    animation.loop = loop;
    animation.lockFinal = lockFinal;
    animation.timeLimitMs = timeLimitMs;
}

// Compares the whole name without regard to case. An animation that has run out its time no longer
// counts as playing, though its name is still stored.
bool PedTasks::IsPlaying(const PedRecord& ped, const char* name, std::size_t nameLength) {
    return ped.animation.active && SameName(ped.animation.name, ped.animation.nameLength, name, nameLength);
}

const char* PedTasks::TaskName(PedTaskKind kind) {
    switch (kind) {
        case PedTaskKind::None: return "none";
        case PedTaskKind::GoTo: return "go to";
        case PedTaskKind::EnterVehicle: return "enter vehicle";
        case PedTaskKind::LeaveVehicle: return "leave vehicle";
        case PedTaskKind::Wander: return "wander";
        case PedTaskKind::Flee: return "flee";
        case PedTaskKind::Kill: return "kill";
        case PedTaskKind::FollowFootsteps: return "follow footsteps";
        case PedTaskKind::Aim: return "aim";
    }
    return "none";
}

void PedTasks::Advance(World& world, int handle, PedRecord& ped, uint32_t dtMs, std::mt19937& random) {
    // A task or animation given to a dead ped is dropped here before it takes a step.
    if (ped.dead) {
        Clear(ped);
        return;
    }
    AdvanceAnimation(ped.animation, dtMs);
    switch (ped.task.kind) {
        case PedTaskKind::None: break;
        case PedTaskKind::GoTo: AdvanceGoTo(world, ped, dtMs); break;
        case PedTaskKind::EnterVehicle: AdvanceEnter(world, handle, ped, dtMs); break;
        case PedTaskKind::LeaveVehicle: AdvanceLeave(world, handle, ped, dtMs); break;
        case PedTaskKind::Wander: AdvanceWander(world, ped, dtMs, random); break;
        case PedTaskKind::Flee: AdvanceFlee(world, ped, dtMs); break;
        case PedTaskKind::Kill: AdvanceKill(world, ped, dtMs); break;
        case PedTaskKind::FollowFootsteps: AdvanceFollowFootsteps(world, ped, dtMs); break;
        case PedTaskKind::Aim: AdvanceAim(world, ped, dtMs); break;
    }
}

// Ends with a time limit; held without one (its last frame stays), or looped; an animation with
// neither plays its own length unless told to keep its last frame.
void PedTasks::AdvanceAnimation(PedAnimation& animation, uint32_t dtMs) {
    if (!animation.active) return;
    animation.elapsedMs += static_cast<int>(dtMs);
    int length = animation.timeLimitMs;
    // A limit of 0 leaves the length to the flags: looped or locked gives -1, which never passes
    // the test below, and neither gives 1500 ms. A positive limit ends even a looped animation.
    if (length == 0) length = animation.loop || animation.lockFinal ? -1 : kAnimationLengthMs;
    if (length > 0 && animation.elapsedMs >= length) animation.active = false;
}

// The height moves towards the target's: a ped's middle towards another ped's. Callers walking to
// a point on the ground give their own height instead, so a ped walks on level ground.
bool PedTasks::StepTowards(World& world, PedRecord& ped, Vec3 target, float distance) {
    const Vec3 from = world.PedPosition(ped);
    const float dx = target.x - from.x;
    const float dy = target.y - from.y;
    const float remaining = std::sqrt(dx * dx + dy * dy);
    // Distance is measured on the ground plane only. Snapping to the target avoids overshooting
    // it, and also covers a remaining distance of 0, which the division below could not take.
    if (remaining <= distance) {
        PlaceObject(ped.object, target);
        return true;
    }
    // Height moves by the same share as x and y. From (0, 0) to (3, 4) with a step of 1, remaining
    // is 5 and share 0.2, so the ped lands on (0.6, 0.8).
    const float share = distance / remaining;
    PlaceObject(ped.object, {from.x + dx * share, from.y + dy * share, from.z + (target.z - from.z) * share});
    world.SetPedHeading(ped, HeadingTowards(dx, dy));
    return false;
}

void PedTasks::AdvanceGoTo(World& world, PedRecord& ped, uint32_t dtMs) {
    if (ped.vehicle != 0) {
        ped.task = PedTask{};
        return;
    }
    if (ped.frozen) return;
    ped.task.elapsedMs += static_cast<int>(dtMs);
    if (ped.task.timeLimitMs >= 0 && ped.task.elapsedMs > ped.task.timeLimitMs) {
        ped.task = PedTask{};
        return;
    }
    const float step = ped.task.speed * static_cast<float>(dtMs) / 1000.0f;
    const Vec3 level{ped.task.target.x, ped.task.target.y, world.PedPosition(ped).z};
    if (StepTowards(world, ped, level, step)) ped.task = PedTask{};
}

void PedTasks::AdvanceEnter(World& world, int handle, PedRecord& ped, uint32_t dtMs) {
    const VehicleRecord* vehicle = world.Vehicle(ped.task.vehicle);
    if (!vehicle || ped.vehicle != 0) {
        ped.task = PedTask{};
        return;
    }
    const Vec3 door = world.DoorPoint(*vehicle, ped.task.seat);
    if (ped.task.atDoorMs >= 0) {
        // Opening the door and climbing in; the door moves with the vehicle.
        World::StandAt(ped, door);
        ped.task.atDoorMs += static_cast<int>(dtMs);
        if (ped.task.atDoorMs >= kEnterVehicleMs) TakeSeat(world, handle, ped);
        return;
    }
    ped.task.elapsedMs += static_cast<int>(dtMs);
    if (ped.task.timeLimitMs >= 0 && ped.task.elapsedMs >= ped.task.timeLimitMs) {
        // Too long on the way: the game puts the ped in the seat.
        TakeSeat(world, handle, ped);
        return;
    }
    if (ped.frozen) return;
    const float step = ped.task.speed * static_cast<float>(dtMs) / 1000.0f;
    if (StepTowards(world, ped, {door.x, door.y, world.PedPosition(ped).z}, step)) ped.task.atDoorMs = 0;
}

void PedTasks::TakeSeat(World& world, int handle, PedRecord& ped) {
    // Both values are copied out first because the reset below wipes them. From here on the task
    // is over, whether or not the ped gets the seat.
    const int vehicleHandle = ped.task.vehicle;
    const int seat = ped.task.seat;
    ped.task = PedTask{};
    VehicleRecord* vehicle = world.Vehicle(vehicleHandle);
    // With three passenger seats, 0 to 3 pass, and seats 1 to 3 map to passengers[0] to
    // passengers[2]. The check also keeps the default seat of -1 from being used as an index.
    if (!vehicle || seat < 0 || seat > vehicle->passengerSeats) return;
    const int occupant = seat == 0 ? vehicle->driver : vehicle->passengers[static_cast<std::size_t>(seat - 1)];
    if (occupant != 0 && occupant != handle) {
        const PedRecord* sitting = world.Ped(occupant);
        // A driver is pulled out unless told to hold on; a taken passenger seat stays taken.
        if (seat != 0 || (sitting && sitting->stayInVehicleWhenJacked)) return;
        world.RemovePedFromVehicle(occupant);
    }
    world.PutPedInVehicle(handle, vehicleHandle, seat);
    if (seat == 0) vehicle->engineOn = true;
}

void PedTasks::AdvanceLeave(World& world, int handle, PedRecord& ped, uint32_t dtMs) {
    if (ped.vehicle == 0) {
        ped.task = PedTask{};
        return;
    }
    // Getting out is only a wait: the ped stays in its seat until 1500 ms have added up, then is
    // taken out in one go.
    ped.task.elapsedMs += static_cast<int>(dtMs);
    if (ped.task.elapsedMs < kLeaveVehicleMs) return;
    ped.task = PedTask{};
    world.RemovePedFromVehicle(handle);
}

void PedTasks::AdvanceWander(World& world, PedRecord& ped, uint32_t dtMs, std::mt19937& random) {
    // The route is left as it is meanwhile, so the ped later carries on from the same point of it.
    if (ped.frozen || ped.vehicle != 0) return;
    const GridRoute pavements = PathNetwork::Pavements();
    pavements.Advance(ped.task.route, ped.task.speed * static_cast<float>(dtMs) / 1000.0f, random);
    // The position comes from the route rather than from where the ped stands, so a ped moved by
    // other means returns to its route here. Only its height is kept.
    PlaceObject(ped.object, pavements.Position(ped.task.route, world.PedPosition(ped).z));
    world.SetPedHeading(ped, HeadingOf(ped.task.route.direction));
}

void PedTasks::AdvanceFlee(World& world, PedRecord& ped, uint32_t dtMs) {
    const PedRecord* threat = world.Ped(ped.task.otherPed);
    // The clock runs even while the ped is frozen or seated, so the task can time out without a
    // step taken.
    ped.task.elapsedMs += static_cast<int>(dtMs);
    if (!threat || (ped.task.timeLimitMs >= 0 && ped.task.elapsedMs > ped.task.timeLimitMs)) {
        ped.task = PedTask{};
        return;
    }
    if (ped.frozen || ped.vehicle != 0) return;
    const Vec3 from = world.PedPosition(*threat);
    const Vec3 at = world.PedPosition(ped);
    float dx = at.x - from.x;
    float dy = at.y - from.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Far enough away, but the task stays, so the ped runs again if the threat comes closer.
    if (distance >= ped.task.radius) return;
    // Standing on the same spot there is no direction away, and dividing by the distance would
    // fail; +y is used instead.
    if (distance < 0.01f) {
        dx = 0.0f;
        dy = 1.0f;
    } else {
        dx /= distance;
        dy /= distance;
    }
    // Capped so that the ped stops at the radius: 19.9 m from the threat with a radius of 20, it
    // runs 0.1 m rather than 0.2.
    const float step = std::fmin(ped.task.speed * static_cast<float>(dtMs) / 1000.0f, ped.task.radius - distance);
    StepTowards(world, ped, {at.x + dx * step, at.y + dy * step, at.z}, step);
    // The point is one step away, so StepTowards may treat it as reached and leave the heading
    // alone; it is set here for both cases.
    world.SetPedHeading(ped, HeadingTowards(dx, dy));
}

// Handguns, shotguns, sub-machine guns, assault rifles, rifles and heavy weapons. The game's
// peds do not run out of rounds, so what they carry stays as it was given.
bool PedTasks::CarriesGun(const PedRecord& ped) {
    for (int slot = 2; slot <= 7; ++slot) {
        const CarriedWeapon& carried = ped.weapons[static_cast<std::size_t>(slot)];
        if (carried.type != 0 && carried.ammo > 0) return true;
    }
    return false;
}

void PedTasks::AdvanceKill(World& world, PedRecord& ped, uint32_t dtMs) {
    PedRecord* victim = world.Ped(ped.task.otherPed);
    if (!victim || victim->dead) {
        ped.task = PedTask{};
        return;
    }
    if (ped.vehicle != 0) return;
    // Checked anew each frame, so a ped that gains or loses its gun changes range, interval and
    // damage in the middle of the task.
    const bool armed = CarriesGun(ped);
    const float range = armed ? kShootingRange : kFightingRange;
    const Vec3 target = world.PedPosition(*victim);
    const Vec3 at = world.PedPosition(ped);
    const float dx = target.x - at.x;
    const float dy = target.y - at.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > range) {
        // Losing range restarts the wait, so the first attack comes a full interval after closing
        // in.
        ped.task.attackMs = 0;
        // Being frozen only stops the chase; a frozen ped still attacks a victim within range.
        if (ped.frozen) return;
        const float step = std::fmin(ped.task.speed * static_cast<float>(dtMs) / 1000.0f, distance - range);
        StepTowards(world, ped, {at.x + dx / distance * step, at.y + dy / distance * step, target.z}, step);
        return;
    }
    if (distance > 0.01f) world.SetPedHeading(ped, HeadingTowards(dx, dy));
    ped.task.attackMs += static_cast<int>(dtMs);
    const int interval = armed ? kShotIntervalMs : kBlowIntervalMs;
    if (ped.task.attackMs < interval) return;
    // The remainder carries over to keep the rate even: a gunman at 590 ms plus a 32 ms frame
    // shoots at 622 and keeps 22. There is at most one attack per frame, however long the frame.
    ped.task.attackMs -= interval;
    world.SetPedHealth(*victim, victim->health - (armed ? kShotDamage : kBlowDamage));
}

// The leader may walk, run or be carried; the follower keeps up on foot. A leader that is gone
// ends the task; a dead one is stood by.
void PedTasks::AdvanceFollowFootsteps(World& world, PedRecord& ped, uint32_t dtMs) {
    const PedRecord* leader = world.Ped(ped.task.otherPed);
    if (!leader) {
        ped.task = PedTask{};
        return;
    }
    if (ped.frozen || ped.vehicle != 0 || ped.attachedTo != 0) return;
    const Vec3 target = world.PedPosition(*leader);
    const Vec3 at = world.PedPosition(ped);
    const float dx = target.x - at.x;
    const float dy = target.y - at.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance <= kFollowDistance) return;
    // Between 2.5 and 5 m the speed stays as it was, so the ped does not flicker between walking
    // and running: at 3 m a runner still runs and a walker still walks.
    if (distance > kCatchUpDistance)
        ped.task.speed = kRunSpeed;
    else if (distance < kCatchUpDistance / 2.0f)
        ped.task.speed = kWalkSpeed;
    // Capped so that the follower stops 1.5 m short of its leader instead of walking into it.
    const float step = std::fmin(ped.task.speed * static_cast<float>(dtMs) / 1000.0f, distance - kFollowDistance);
    StepTowards(world, ped, {at.x + dx / distance * step, at.y + dy / distance * step, target.z}, step);
}

void PedTasks::AdvanceAim(World& world, PedRecord& ped, uint32_t dtMs) {
    const PedRecord* target = world.Ped(ped.task.otherPed);
    ped.task.elapsedMs += static_cast<int>(dtMs);
    // The time counts from the start of the task, not from when the ped faces its target.
    if (!target || (ped.task.timeLimitMs >= 0 && ped.task.elapsedMs >= ped.task.timeLimitMs)) {
        ped.task = PedTask{};
        return;
    }
    const Vec3 to = world.PedPosition(*target);
    const Vec3 at = world.PedPosition(ped);
    const float dx = to.x - at.x;
    const float dy = to.y - at.y;
    // The heading is set again each frame to track a moving target. Within 1 cm (0.01 squared is
    // 0.0001) the direction means nothing, so the old heading stays.
    if (dx * dx + dy * dy > 0.0001f) world.SetPedHeading(ped, HeadingTowards(dx, dy));
}

}  // namespace emu::game
