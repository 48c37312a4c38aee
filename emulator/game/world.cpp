#include "emulator/game/world.h"

#include <algorithm>
#include <cmath>

#include "emulator/game/model_catalogue.h"
#include "emulator/game/path_network.h"
#include "emulator/game/ped_groups.h"
#include "emulator/game/ped_tasks.h"
#include "emulator/game/vehicle_driving.h"

namespace emu::game {
namespace {

constexpr int kPlayerModel = 0;
constexpr int kPlayerPedType = 0;
constexpr float kPlayerStartHeading = 0.0f;
const Vec3 kPlayerStartNear{2495.0f, -1670.0f, 13.0f};  // Grove Street, Los Santos
constexpr float kDoorSideOffset = 1.6f;
// Along the vehicle's heading; negative, so the rear doors lie behind its centre.
constexpr float kRearDoorOffset = -0.8f;

// The hospitals the dead player wakes up at: Los Santos (All Saints, County General), San Fierro,
// Las Venturas, Fort Carson, Angel Pine and El Quebrados.
struct Hospital {
    float x, y, heading;
};
constexpr Hospital kHospitals[] = {
    {1172.1f, -1323.4f, 270.0f}, {2034.0f, -1404.5f, 270.0f}, {-2655.0f, 640.2f, 180.0f}, {1607.6f, 1815.6f, 180.0f},
    {-320.3f, 1048.2f, 0.0f},    {-2200.6f, -2308.4f, 50.0f}, {-1514.8f, 2522.4f, 0.0f},
};

float Distance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Only sets memory aside so that the lists seldom have to grow; the world stays empty until Reset.
World::World() {
    m_events.reserve(64);
    m_delivering.reserve(64);
    m_blips.reserve(32);
    m_spheres.reserve(16);
}

void World::Reset(uint32_t seed) {
    m_peds.Clear();
    m_vehicles.Clear();
    m_objects.Clear();
    m_streaming.Reset();
    m_random.seed(seed);
    m_population.Reset(seed);
    m_events.clear();
    m_blips.clear();
    m_spheres.clear();
    m_explosions.clear();
    m_animationBlocks.Reset();
    m_nextBlipHandle = 1;
    m_nextSphereHandle = 1;
    m_wantedLevel = 0;
    m_maxWantedLevel = kMaxWantedLevel;
    m_playerTarget = 0;
    m_deadForMs = 0;
    m_frame = 0;
    m_timeMs = 0;

    m_streaming.MarkLoaded(kPlayerModel);
    const Vec3 start = PathNetwork::NearestCarNode(kPlayerStartNear);
    // The player's ped is announced on the first frame like every other ped, as the game does.
    m_playerPed = CreatePed(kPlayerPedType, kPlayerModel, start, kPlayerStartHeading, false);
    m_groupLeader = m_playerPed;
    UpdateCamera();
}

void World::AdvanceFrame(uint32_t dtMs) {
    ++m_frame;
    m_timeMs += dtMs;
    m_streaming.AdvanceFrame();
    m_animationBlocks.AdvanceFrame();
    if (const PedRecord* target = m_peds.Get(m_playerTarget); !target || !WithinPlayersAim(PedPosition(*target)))
        m_playerTarget = 0;
    SyncTransforms();
    PedGroups::Advance(*this);
    AdvancePeds(dtMs);
    MoveVehicles(static_cast<float>(dtMs) / 1000.0f);
    AdvancePlayerDeath(dtMs);
    CarryAttached();
    CarryHeldObjects();
    m_population.Update(*this);
    UpdateCamera();
    DeliverEntityEvents();
}

// ---- entity events ----

void World::QueueAdded(EventKind kind, int handle, void* object) {
    // The object is the address of the pool record, which the observer receives along with the
    // handle.
    m_events.push_back(PendingEvent{kind, handle, object});
}

// A removal cancels an addition still waiting for the same handle, and neither is delivered: a ped
// created and deleted between two deliveries leaves no trace. If the addition has already gone
// out, the removal is queued.
void World::QueueRemoved(EventKind kind, EventKind addedKind, int handle, void* object) {
    auto added = std::find_if(m_events.begin(), m_events.end(), [&](const PendingEvent& event) {
        return event.kind == addedKind && event.handle == handle;
    });
    if (added != m_events.end()) {
        m_events.erase(added);
        return;
    }
    m_events.push_back(PendingEvent{kind, handle, object});
}

void World::DeliverEntityEvents() {
    // Handlers may create or delete entities; what they cause is delivered next time.
    m_delivering.swap(m_events);
    // The previous call left m_delivering empty, so after the swap new events go to an empty list,
    // and handlers can add to it without disturbing the loop below.
    m_events.clear();
    for (const PendingEvent& event : m_delivering) {
        // Without an observer the events are dropped, not kept for a later one. The check is made
        // for each event, so a handler that unregisters the observer ends the delivery.
        if (!m_observer) continue;
        switch (event.kind) {
            case EventKind::PedAdded: m_observer->OnPedAdded(event.object, event.handle); break;
            case EventKind::PedRemoved: m_observer->OnPedRemoved(event.object, event.handle); break;
            case EventKind::VehicleAdded: m_observer->OnVehicleAdded(event.object, event.handle); break;
            case EventKind::VehicleRemoved: m_observer->OnVehicleRemoved(event.object, event.handle); break;
        }
    }
    m_delivering.clear();
}

// ---- peds ----

void World::StandAt(PedRecord& ped, Vec3 feet) { PlaceObject(ped.object, {feet.x, feet.y, feet.z + kPedBodyHeight}); }

int World::CreatePed(int pedType, int model, Vec3 feet, float headingDegrees, bool scriptOwned) {
    const int handle = m_peds.Add();
    if (handle < 0) return -1;
    PedRecord& ped = *m_peds.Get(handle);
    InitObject(ped.object, ped.matrix);
    // Whatever stands in the world has its model in memory, so a script may copy it at once.
    m_streaming.MarkLoaded(model);
    ped.model = model;
    ped.pedType = pedType;
    ped.scriptOwned = scriptOwned;
    StandAt(ped, feet);
    SetPedHeading(ped, headingDegrees);
    QueueAdded(EventKind::PedAdded, handle, &ped);
    Report(WorldEventKind::PedCreated, handle, model, scriptOwned, PedPosition(ped));
    return handle;
}

// The ped leaves its seat and lets go of its object while its record still exists, so neither the
// vehicle nor the object keeps its handle. The position reported for a seated ped is therefore the
// one beside the door.
void World::DeletePed(int handle) {
    PedRecord* ped = m_peds.Get(handle);
    if (!ped) return;
    if (ped->vehicle != 0) RemovePedFromVehicle(handle);
    DropHeldObject(*ped);
    Report(WorldEventKind::PedRemoved, handle, ped->model, ped->scriptOwned, PedPosition(*ped));
    m_peds.Remove(handle);
    // The pointer serves only as an address here; the record has already been given back to the
    // pool.
    QueueRemoved(EventKind::PedRemoved, EventKind::PedAdded, handle, ped);
}

void World::SetPedPosition(int handle, Vec3 feet) {
    PedRecord* ped = m_peds.Get(handle);
    if (!ped) return;
    if (ped->vehicle != 0) RemovePedFromVehicle(handle);
    ped->attachedTo = 0;
    StandAt(*ped, feet);
}

// Keeps the stored heading and the object's orientation in step; setting only the field would
// leave the object facing the old way.
void World::SetPedHeading(PedRecord& ped, float headingDegrees) {
    ped.headingDegrees = NormalizeHeading(headingDegrees);
    TurnObject(ped.object, ped.headingDegrees);
}

// Health never goes below 0: 30 less 50 is stored as 0. The dead flag makes death happen once, so
// further damage neither clears the task nor reports again, and raising the health here does not
// unset the flag.
void World::SetPedHealth(PedRecord& ped, int health) {
    ped.health = std::max(0, health);
    if (ped.health > 0 || ped.dead) return;
    ped.dead = true;
    PedTasks::Clear(ped);
    Report(WorldEventKind::PedDied, m_peds.HandleOf(&ped), ped.model, ped.scriptOwned, PedPosition(ped));
}

// The ammunition adds up only for the same type. With type 22 in slot 2, giving 24 with 20 rounds
// replaces it and leaves 20; giving 24 again with 30 makes 50. A negative amount counts as 0. The
// table's slots run from 0 to 12, which fits the weapons array.
bool World::GiveWeapon(PedRecord& ped, int weaponType, int ammo) {
    const WeaponInfo* info = WeaponTable::Find(weaponType);
    if (!info) return false;
    CarriedWeapon& carried = ped.weapons[info->slot];
    if (carried.type == weaponType) {
        carried.ammo += std::max(0, ammo);
    } else {
        // A weapon replaces whatever its slot held.
        carried.type = weaponType;
        carried.ammo = std::max(0, ammo);
    }
    return true;
}

void World::PutPedInVehicle(int pedHandle, int vehicleHandle, int seat) {
    PedRecord* ped = m_peds.Get(pedHandle);
    VehicleRecord* vehicle = m_vehicles.Get(vehicleHandle);
    // Seat 0 is the driver's and seat n is passengers[n - 1], so a vehicle with 3 passenger seats
    // accepts 0 to 3. A bad seat or handle changes nothing.
    if (!ped || !vehicle || seat < 0 || seat > vehicle->passengerSeats) return;
    // Comes before the seat is looked at: a ped put into the seat it already has finds it empty,
    // rather than being turned out as its previous occupant.
    if (ped->vehicle != 0) RemovePedFromVehicle(pedHandle);
    // Whoever sat there gets out.
    const int previous = seat == 0 ? vehicle->driver : vehicle->passengers[seat - 1];
    if (previous != 0) RemovePedFromVehicle(previous);
    if (seat == 0) {
        vehicle->driver = pedHandle;
    } else {
        vehicle->passengers[seat - 1] = pedHandle;
    }
    ped->vehicle = vehicleHandle;
    ped->seat = seat;
    // Moves the ped to the vehicle now instead of at the next frame.
    CarryOccupants(*vehicle);
}

void World::RemovePedFromVehicle(int pedHandle) {
    PedRecord* ped = m_peds.Get(pedHandle);
    if (!ped || ped->vehicle == 0) return;
    VehicleRecord* vehicle = m_vehicles.Get(ped->vehicle);
    if (vehicle) {
        if (vehicle->driver == pedHandle) vehicle->driver = 0;
        for (int& passenger : vehicle->passengers) {
            if (passenger == pedHandle) passenger = 0;
        }
        // Out on the side of the seat, standing on the ground.
        StandAt(*ped, DoorPoint(*vehicle, ped->seat));
        SetPedHeading(*ped, vehicle->headingDegrees);
    }
    ped->vehicle = 0;
    ped->seat = -1;
}

// The offset is sideways, then along the heading, and is turned with the vehicle: seat 0 gives
// {-1.6, 0, 0} and seat 3 gives {1.6, -0.8, 0}.
Vec3 World::DoorPoint(const VehicleRecord& vehicle, int seat) const {
    // Even seats (the driver's, the rear left) on the left, odd ones on the right.
    const float side = seat % 2 == 0 ? -kDoorSideOffset : kDoorSideOffset;
    const float along = seat >= 2 ? kRearDoorOffset : 0.0f;
    return OffsetInWorld(VehiclePosition(vehicle), vehicle.headingDegrees, {side, along, 0.0f});
}

void World::AdvancePeds(uint32_t dtMs) {
    // Peds and vehicles share the one generator seeded in Reset, so changing the order of their
    // passes can change the random choices of both.
    m_peds.ForEach([&](int handle, PedRecord& ped) { PedTasks::Advance(*this, handle, ped, dtMs, m_random); });
}

// ---- vehicles ----

int World::CreateVehicle(int model, Vec3 position, float headingDegrees, bool scriptOwned) {
    const int handle = m_vehicles.Add();
    if (handle < 0) return -1;
    VehicleRecord& vehicle = *m_vehicles.Get(handle);
    InitObject(vehicle.object, vehicle.matrix);
    m_streaming.MarkLoaded(model);
    vehicle.model = model;
    // The cap is the size of the passengers array; PutPedInVehicle relies on it when it turns a
    // seat into an index.
    vehicle.passengerSeats = std::min(kMaxPassengerSeats, ModelCatalogue::PassengerSeats(model));
    vehicle.scriptOwned = scriptOwned;
    PlaceObject(vehicle.object, position);
    SetVehicleHeading(vehicle, headingDegrees);
    QueueAdded(EventKind::VehicleAdded, handle, &vehicle);
    Report(WorldEventKind::VehicleCreated, handle, model, scriptOwned, position);
    return handle;
}

// Occupants are put out while the vehicle can still be found, since their places beside the doors
// are worked out from it. Attached peds and towed vehicles are released too, so no attachment
// names the removed handle.
void World::DeleteVehicle(int handle) {
    VehicleRecord* vehicle = m_vehicles.Get(handle);
    if (!vehicle) return;
    EjectOccupants(*vehicle);
    ReleaseAttachedTo(handle);
    Report(WorldEventKind::VehicleRemoved, handle, vehicle->model, vehicle->scriptOwned, VehiclePosition(*vehicle));
    m_vehicles.Remove(handle);
    QueueRemoved(EventKind::VehicleRemoved, EventKind::VehicleAdded, handle, vehicle);
}

void World::EjectOccupants(VehicleRecord& vehicle) {
    if (vehicle.driver != 0) RemovePedFromVehicle(vehicle.driver);
    // The passenger is a copy, because RemovePedFromVehicle sets the array entry to 0 during the
    // loop.
    for (int passenger : vehicle.passengers) {
        if (passenger != 0) RemovePedFromVehicle(passenger);
    }
}

void World::SetVehiclePosition(int handle, Vec3 position) {
    VehicleRecord* vehicle = m_vehicles.Get(handle);
    if (!vehicle) return;
    PlaceObject(vehicle->object, position);
    // The route was followed from the old place and no longer matches where the vehicle is.
    vehicle->onRoute = false;
    CarryOccupants(*vehicle);
}

// Also takes the vehicle off its route and turns the occupants with it, so callers need not do
// either.
void World::SetVehicleHeading(VehicleRecord& vehicle, float headingDegrees) {
    vehicle.headingDegrees = NormalizeHeading(headingDegrees);
    TurnObject(vehicle.object, vehicle.headingDegrees);
    vehicle.onRoute = false;
    CarryOccupants(vehicle);
}

// Occupants all share the vehicle's own position, not one for each seat; the side of a seat
// matters only when a ped gets out. A handle without a record is skipped.
void World::CarryOccupants(VehicleRecord& vehicle) {
    const Vec3 position = VehiclePosition(vehicle);
    auto carry = [&](int handle) {
        PedRecord* ped = m_peds.Get(handle);
        if (!ped) return;
        PlaceObject(ped->object, position);
        ped->headingDegrees = vehicle.headingDegrees;
        TurnObject(ped->object, vehicle.headingDegrees);
    };
    if (vehicle.driver != 0) carry(vehicle.driver);
    for (int passenger : vehicle.passengers) {
        if (passenger != 0) carry(passenger);
    }
}

void World::AttachPedToVehicle(int pedHandle, int vehicleHandle, Vec3 offset) {
    PedRecord* ped = m_peds.Get(pedHandle);
    if (!ped || !m_vehicles.Get(vehicleHandle)) return;
    // A ped is either in a seat or attached, since each link would place it somewhere else every
    // frame.
    if (ped->vehicle != 0) RemovePedFromVehicle(pedHandle);
    // Whatever the ped was doing on foot ends; it rides where it is put.
    ped->task = PedTask{};
    ped->attachedTo = vehicleHandle;
    ped->attachOffset = offset;
    CarryAttached();
}

void World::DetachPed(int pedHandle) {
    if (PedRecord* ped = m_peds.Get(pedHandle)) ped->attachedTo = 0;
}

// Walks up the chain from the tower and refuses if the vehicle is found there. If B is towed by A,
// attaching A behind B starts at B, sees that its tower is A and returns false. Keeping loops out
// is also what lets this walk end.
bool World::AttachVehicleToVehicle(int vehicleHandle, int towerHandle, Vec3 offset) {
    VehicleRecord* vehicle = m_vehicles.Get(vehicleHandle);
    if (!vehicle || !m_vehicles.Get(towerHandle) || vehicleHandle == towerHandle) return false;
    for (int link = towerHandle; link != 0;) {
        const VehicleRecord* tower = m_vehicles.Get(link);
        if (!tower) break;
        if (tower->attachedTo == vehicleHandle) return false;
        link = tower->attachedTo;
    }
    vehicle->attachedTo = towerHandle;
    vehicle->attachOffset = offset;
    // The vehicle's place now comes from its tower, so its own driving task is dropped.
    vehicle->driving = DrivingTask::None;
    vehicle->speed = 0.0f;
    CarryAttached();
    return true;
}

void World::CarryAttached() {
    // Towers are placed before what they tow; a chain settles within as many passes as it has links.
    for (int pass = 0; pass < 4; ++pass) {
        // A vehicle visited before its tower copies an outdated place, and the next pass corrects
        // it. In a chain of three links visited from the tail, the first pass settles the vehicle
        // next to the head, the second the one behind it and the third the tail.
        m_vehicles.ForEach([&](int, VehicleRecord& vehicle) {
            const VehicleRecord* tower = m_vehicles.Get(vehicle.attachedTo);
            // Covers a vehicle that is not towed as well as one whose tower no longer exists.
            if (!tower) {
                vehicle.attachedTo = 0;
                return;
            }
            PlaceObject(vehicle.object,
                        OffsetInWorld(VehiclePosition(*tower), tower->headingDegrees, vehicle.attachOffset));
            vehicle.headingDegrees = tower->headingDegrees;
            // ReleaseAttachedTo clears only the link, so a vehicle that is let go keeps the last
            // speed of its tower.
            vehicle.speed = tower->speed;
            TurnObject(vehicle.object, vehicle.headingDegrees);
            vehicle.onRoute = false;
            CarryOccupants(vehicle);
        });
    }
    // Comes after the vehicle passes, so that a ped attached to a towed vehicle gets that
    // vehicle's new place.
    m_peds.ForEach([&](int, PedRecord& ped) {
        const VehicleRecord* vehicle = m_vehicles.Get(ped.attachedTo);
        if (!vehicle) {
            ped.attachedTo = 0;
            return;
        }
        PlaceObject(ped.object, OffsetInWorld(VehiclePosition(*vehicle), vehicle->headingDegrees, ped.attachOffset));
        ped.headingDegrees = vehicle->headingDegrees;
        TurnObject(ped.object, ped.headingDegrees);
    });
}

// ---- objects ----

int World::CreateObject(int model, Vec3 position, bool scriptOwned) {
    // Objects queue nothing for the observer; only the listener is told of them.
    const int handle = m_objects.Add();
    if (handle < 0) return -1;
    ObjectRecord& object = *m_objects.Get(handle);
    InitObject(object.object, object.matrix);
    object.model = model;
    object.scriptOwned = scriptOwned;
    PlaceObject(object.object, position);
    Report(WorldEventKind::ObjectCreated, handle, model, scriptOwned, position);
    return handle;
}

// For an object in a ped's hand this lasts only until CarryHeldObjects next gives it the holder's
// heading.
void World::SetObjectHeading(ObjectRecord& object, float headingDegrees) {
    object.headingDegrees = NormalizeHeading(headingDegrees);
    TurnObject(object.object, object.headingDegrees);
}

void World::DeleteObject(int handle) {
    ObjectRecord* object = m_objects.Get(handle);
    if (!object) return;
    // The holder is touched only if it names this object too; by now it may hold another one,
    // which must stay in its hand.
    if (PedRecord* holder = m_peds.Get(object->heldBy); holder && holder->heldObject == handle) {
        holder->heldObject = 0;
        if (holder->animation.holdsObject) holder->animation.active = false;
    }
    Report(WorldEventKind::ObjectRemoved, handle, object->model, object->scriptOwned, PositionOfObject(*object));
    m_objects.Remove(handle);
}

// The old holder lets go first, then the ped drops what it held, and only then is the new link
// made. If the ped already holds this object, the first step empties its hand, and the object is
// simply held again at the new offset.
void World::GiveObjectToPed(int objectHandle, int pedHandle, Vec3 offset) {
    ObjectRecord* object = m_objects.Get(objectHandle);
    PedRecord* ped = m_peds.Get(pedHandle);
    if (!object || !ped) return;
    if (PedRecord* previous = m_peds.Get(object->heldBy); previous && previous->heldObject == objectHandle) {
        previous->heldObject = 0;
    }
    DropHeldObject(*ped);
    object->heldBy = pedHandle;
    object->holdOffset = offset;
    ped->heldObject = objectHandle;
    CarryHeldObjects();
}

// Cuts the link at both ends without moving the object, which stays where it was last carried.
void World::DropHeldObject(PedRecord& ped) {
    if (ObjectRecord* held = m_objects.Get(ped.heldObject)) held->heldBy = 0;
    ped.heldObject = 0;
}

void World::CarryHeldObjects() {
    m_objects.ForEach([&](int handle, ObjectRecord& object) {
        const PedRecord* holder = m_peds.Get(object.heldBy);
        // Both ends must agree. If the holder is gone or names another object, the object is freed
        // here and stays in place.
        if (!holder || holder->heldObject != handle) {
            object.heldBy = 0;
            return;
        }
        PlaceObject(object.object, OffsetInWorld(PedPosition(*holder), holder->headingDegrees, object.holdOffset));
        object.headingDegrees = holder->headingDegrees;
        TurnObject(object.object, object.headingDegrees);
    });
}

// Only the links are cleared, so the peds and vehicles stay where they were last carried.
void World::ReleaseAttachedTo(int vehicleHandle) {
    m_peds.ForEach([&](int, PedRecord& ped) {
        if (ped.attachedTo == vehicleHandle) ped.attachedTo = 0;
    });
    m_vehicles.ForEach([&](int, VehicleRecord& vehicle) {
        if (vehicle.attachedTo == vehicleHandle) vehicle.attachedTo = 0;
    });
}

void World::MoveVehicles(float seconds) {
    m_vehicles.ForEach([&](int handle, VehicleRecord& vehicle) {
        VehicleDriving::Advance(*this, handle, vehicle, seconds, m_random);
        // Occupants follow as soon as their vehicle has moved, so vehicles advanced later in the
        // same pass find them in their new place.
        CarryOccupants(vehicle);
    });
}

void World::SyncTransforms() {
    m_peds.ForEach([](int, PedRecord& ped) { SyncSimpleTransform(ped.object); });
    m_vehicles.ForEach([](int, VehicleRecord& vehicle) { SyncSimpleTransform(vehicle.object); });
    m_objects.ForEach([](int, ObjectRecord& object) { SyncSimpleTransform(object.object); });
}

// The listener runs inside the calling method. That is why creation is reported once the record is
// filled in, and removal before the record is given back.
void World::Report(WorldEventKind kind, int handle, int model, bool scriptOwned, Vec3 position) const {
    if (!m_eventListener) return;
    WorldEvent event;
    event.kind = kind;
    event.handle = handle;
    event.model = model;
    event.scriptOwned = scriptOwned;
    event.position = position;
    m_eventListener(event);
}

// ---- player ----

int World::PlayerModel() const {
    // There may be no player ped, as before the first Reset; -1 then stands for no model.
    const PedRecord* player = m_peds.Get(m_playerPed);
    return player ? player->model : -1;
}

bool World::SetPlayerModel(int model) {
    PedRecord* player = m_peds.Get(m_playerPed);
    if (!player) return false;
    player->model = model;
    return true;
}

// Limited by the current maximum, not by kMaxWantedLevel: with a maximum of 3, asking for 5 gives
// 3.
void World::SetWantedLevel(int level) { m_wantedLevel = std::clamp(level, 0, m_maxWantedLevel); }

// Lowering the maximum pulls the present level down with it: level 5 under a new maximum of 3
// becomes 3. Raising the maximum again does not bring the 5 back.
void World::SetMaxWantedLevel(int level) {
    m_maxWantedLevel = std::clamp(level, 0, kMaxWantedLevel);
    m_wantedLevel = std::min(m_wantedLevel, m_maxWantedLevel);
}

Vec3 World::PlayerPosition() const {
    const PedRecord* player = m_peds.Get(m_playerPed);
    // Without a player ped this is the default Vec3, which a caller cannot tell from a real
    // position with the same coordinates.
    return player ? PedPosition(*player) : Vec3{};
}

Vec3 World::NearestHospital(Vec3 point) {
    const Hospital* nearest = &kHospitals[0];
    float best = -1.0f;
    for (const Hospital& hospital : kHospitals) {
        const float dx = hospital.x - point.x, dy = hospital.y - point.y;
        const float distance = dx * dx + dy * dy;
        if (best < 0.0f || distance < best) {
            best = distance;
            nearest = &hospital;
        }
    }
    return {nearest->x, nearest->y, PathNetwork::GroundHeight(nearest->x, nearest->y)};
}

void World::AdvancePlayerDeath(uint32_t dtMs) {
    PedRecord* player = m_peds.Get(m_playerPed);
    if (!player || !player->dead) {
        m_deadForMs = 0;
        return;
    }
    m_deadForMs += dtMs;
    if (m_deadForMs >= kRespawnDelayMs) RespawnPlayer(*player);
}

// The same ped gets up at the hospital: alive, full health, no weapons, no wanted level.
void World::RespawnPlayer(PedRecord& player) {
    m_deadForMs = 0;
    const Vec3 hospital = NearestHospital(PedPosition(player));
    if (player.vehicle != 0) RemovePedFromVehicle(m_playerPed);
    DropHeldObject(player);
    player.attachedTo = 0;
    player.frozen = false;
    player.dead = false;
    player.health = kDefaultPedHealth;
    player.weapons = {};
    PedTasks::Clear(player);
    m_playerTarget = 0;
    m_wantedLevel = 0;
    StandAt(player, hospital);
    for (const Hospital& known : kHospitals) {
        if (known.x == hospital.x && known.y == hospital.y) SetPedHeading(player, known.heading);
    }
    Report(WorldEventKind::PlayerRespawned, m_playerPed, player.model, false, PedPosition(player));
}

bool World::WithinPlayersAim(Vec3 point) const { return Distance(PlayerPosition(), point) <= kLockOnRange; }

float World::PlayerHeading() const {
    const PedRecord* player = m_peds.Get(m_playerPed);
    return player ? player->headingDegrees : 0.0f;
}

void World::UpdateCamera() {
    const PedRecord* player = m_peds.Get(m_playerPed);
    // Without a player the camera keeps its last view.
    if (!player) return;
    m_camera.Follow(PedPosition(*player), player->headingDegrees, player->vehicle != 0);
}

// ---- markers and effects ----

int World::AddBlip(Vec3 position, int colour, int display) {
    // Handles count up from 1 and are not reused after a removal; the count starts again only in
    // Reset.
    const int handle = m_nextBlipHandle++;
    m_blips.push_back(Blip{handle, position, colour, display, 1});
    return handle;
}

// The pointer leads into the vector, so adding or removing a blip can make it invalid; keep the
// handle, not the pointer. An unknown handle gives null.
Blip* World::FindBlip(int handle) {
    auto found = std::find_if(m_blips.begin(), m_blips.end(), [&](const Blip& blip) { return blip.handle == handle; });
    return found == m_blips.end() ? nullptr : &*found;
}

void World::RemoveBlip(int handle) {
    m_blips.erase(
        std::remove_if(m_blips.begin(), m_blips.end(), [&](const Blip& blip) { return blip.handle == handle; }),
        m_blips.end());
}

int World::AddSphere(Vec3 position, float radius) {
    const int handle = m_nextSphereHandle++;
    m_spheres.push_back(Sphere{handle, position, radius});
    return handle;
}

// An unknown handle removes nothing, as with blips.
void World::RemoveSphere(int handle) {
    m_spheres.erase(std::remove_if(m_spheres.begin(), m_spheres.end(),
                                   [&](const Sphere& sphere) { return sphere.handle == handle; }),
                    m_spheres.end());
}

// Records the explosion with its frame, then hurts the living peds nearby; vehicles and objects
// lose no health here.
void World::Explode(Vec3 position, int type) {
    m_explosions.push_back(Explosion{m_frame, position, type});
    m_peds.ForEach([&](int, PedRecord& ped) {
        if (ped.dead) return;
        const float distance = Distance(PedPosition(ped), position);
        if (distance >= kExplosionRadius) return;
        // At 2.5 m the damage is 100 * (1 - 0.25) = 75. Rounding up means that a ped just inside
        // the radius still loses at least 1.
        const int damage = static_cast<int>(std::ceil(kExplosionDamage * (1.0f - distance / kExplosionRadius)));
        // Goes through SetPedHealth so that a death clears the task and is reported.
        SetPedHealth(ped, ped.health - damage);
    });
}

void World::ReportAnimationRefused(int ped, const char* animation, std::size_t animationLength, const char* block,
                                   std::size_t blockLength) const {
    if (!m_eventListener) return;
    const PedRecord* record = m_peds.Get(ped);
    WorldEvent event;
    event.kind = WorldEventKind::AnimationRefused;
    event.handle = ped;
    event.model = record ? record->model : 0;
    event.scriptOwned = record && record->scriptOwned;
    event.position = record ? PedPosition(*record) : Vec3{};
    event.detail.assign(animation, animationLength);
    event.detail += " of block ";
    event.detail.append(block, blockLength);
    m_eventListener(event);
}

}  // namespace emu::game
