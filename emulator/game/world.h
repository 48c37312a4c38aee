// The emulated world: pools of peds, vehicles and objects, the player, markers, explosions,
// streaming, the camera, and the queue of entity events for the observer.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "emulator/game/animation_blocks.h"
#include "emulator/game/camera.h"
#include "emulator/game/entity_object.h"
#include "emulator/game/game.h"
#include "emulator/game/grid_route.h"
#include "emulator/game/ped_activity.h"
#include "emulator/game/pool.h"
#include "emulator/game/population.h"
#include "emulator/game/road_route.h"
#include "emulator/game/streaming.h"
#include "emulator/game/weapon_table.h"

namespace emu::game {

constexpr std::size_t kPedPoolSize = 140;
constexpr std::size_t kVehiclePoolSize = 110;
constexpr std::size_t kObjectPoolSize = 350;
constexpr int kMaxPassengerSeats = 8;
constexpr int kDefaultPedHealth = 100;
constexpr int kDefaultVehicleHealth = 1000;
constexpr int kMaxWantedLevel = 6;
constexpr float kExplosionRadius = 10.0f;
constexpr int kExplosionDamage = 100;         // at the centre; falls off linearly to 0 at the radius
constexpr float kDefaultCruiseSpeed = 10.0f;  // metres per second, the unit of the speed commands

struct CarriedWeapon {
    int type = 0;
    int ammo = 0;
};

// The entity object comes first, so the record's address is the pointer the mod holds.
struct PedRecord {
    EntityObject object;
    EntityMatrix matrix;
    int model = 0;
    int pedType = 0;
    float headingDegrees = 0.0f;
    int health = kDefaultPedHealth;
    bool dead = false;
    std::array<CarriedWeapon, kWeaponSlots> weapons{};
    int vehicle = 0;  // 0 on foot
    int seat = -1;    // 0 driver, 1.. passengers
    bool scriptOwned = false;
    bool frozen = false;
    bool stayInVehicleWhenJacked = false;
    int attachedTo = 0;  // vehicle the ped is fixed to (a trunk, a turret); 0 when free
    Vec3 attachOffset;
    PedTask task;
    PedAnimation animation;
    int heldObject = 0;  // object in the ped's hand; 0 when none
    int group = 0;       // the group the ped follows as a member; 0 when none
};

enum class DrivingTask : uint8_t { None, Wander, GoTo, FollowCar, HeliFollow, HeliFlyTo };

struct VehicleRecord {
    EntityObject object;
    EntityMatrix matrix;
    int model = 0;
    float headingDegrees = 0.0f;
    float speed = 0.0f;  // metres per second along the heading
    int health = kDefaultVehicleHealth;
    bool engineOn = false;
    bool sirenOn = false;
    int driver = 0;
    int passengerSeats = 0;
    std::array<int, kMaxPassengerSeats> passengers{};
    bool scriptOwned = false;
    DrivingTask driving = DrivingTask::None;
    float cruiseSpeed = kDefaultCruiseSpeed;
    int drivingStyle = 0;
    RouteState route;
    bool onRoute = false;          // the route matches where the vehicle is
    Vec3 destination;              // where a vehicle told to drive to a point goes
    bool leavesRoad = false;       // GoTo: drives off the road onto the point (the player); else stops beside it
    RoadRoute roadRoute;           // GoTo: the way there along the roads, planned when it sets off
    int leader = 0;                // FollowCar: the car followed
    float followDistance = 0.0f;   // FollowCar: kept behind the leader, centre to centre
    std::deque<Vec3> leaderTrail;  // FollowCar: where the leader drove, still ahead of this car
    int attachedTo = 0;            // vehicle towing this one; 0 when free
    Vec3 attachOffset;
    bool rotorFullSpeed = false;  // helicopters: the blades turn fast enough to fly
    int followedPed = 0;          // HeliFollow: the ped followed, 0 when it follows a car (leader)
    float lowestAltitude = 0.0f;  // HeliFlyTo: the flight keeps between these two heights
    float highestAltitude = 0.0f;
    bool landsAtPoint = false;  // HeliFlyTo: lands on the ground below the point; false: hovers at it
};

struct ObjectRecord {
    EntityObject object;
    EntityMatrix matrix;
    int model = 0;
    float headingDegrees = 0.0f;
    bool scriptOwned = false;
    int heldBy = 0;   // ped holding it in its hand; 0 when it lies in the world
    Vec3 holdOffset;  // from the holder, in the holder's frame
    // What cannot damage it: bullets, fire, explosions, collisions, melee.
    bool bulletProof = false;
    bool fireProof = false;
    bool explosionProof = false;
    bool collisionProof = false;
    bool meleeProof = false;
};

class World {
public:
    World();

    void Reset(uint32_t seed);
    void AdvanceFrame(uint32_t dtMs);
    uint32_t Frame() const { return m_frame; }
    uint64_t TimeMs() const { return m_timeMs; }

    void SetObserver(EntityObserver* observer) { m_observer = observer; }
    void SetEventListener(std::function<void(const WorldEvent&)> listener) { m_eventListener = std::move(listener); }
    // Raises the events of entities created or removed since the last delivery. Entities that came
    // and went in between are not reported at all.
    void DeliverEntityEvents();

    // Peds.
    PedRecord* Ped(int handle) { return m_peds.Get(handle); }
    const PedRecord* Ped(int handle) const { return m_peds.Get(handle); }
    // Feet at the point, as SET_CHAR_COORDINATES.
    int CreatePed(int pedType, int model, Vec3 feet, float headingDegrees, bool scriptOwned);
    void DeletePed(int handle);
    // The ped stands with its feet at the point.
    void SetPedPosition(int handle, Vec3 feet);
    // The middle of the ped's body, as the game reports it.
    Vec3 PedPosition(const PedRecord& ped) const { return ObjectPosition(ped.object); }
    static void StandAt(PedRecord& ped, Vec3 feet);
    void SetPedHeading(PedRecord& ped, float headingDegrees);
    void SetPedHealth(PedRecord& ped, int health);              // 0 kills
    bool GiveWeapon(PedRecord& ped, int weaponType, int ammo);  // false for an unknown type
    void PutPedInVehicle(int ped, int vehicle, int seat);
    void RemovePedFromVehicle(int ped);
    // Where a ped stands to get in or out of a seat: beside the vehicle on that seat's side.
    Vec3 DoorPoint(const VehicleRecord& vehicle, int seat) const;
    int PedHandleOf(const void* gamePed) const { return m_peds.HandleOf(gamePed); }
    // Fixes a ped to a vehicle at an offset in the vehicle's frame; it moves with the vehicle until
    // detached, where it then stays.
    void AttachPedToVehicle(int ped, int vehicle, Vec3 offset);
    void DetachPed(int ped);

    // Vehicles.
    VehicleRecord* Vehicle(int handle) { return m_vehicles.Get(handle); }
    const VehicleRecord* Vehicle(int handle) const { return m_vehicles.Get(handle); }
    int CreateVehicle(int model, Vec3 position, float headingDegrees, bool scriptOwned);
    void DeleteVehicle(int handle);
    void SetVehiclePosition(int handle, Vec3 position);
    void SetVehicleHeading(VehicleRecord& vehicle, float headingDegrees);
    Vec3 VehiclePosition(const VehicleRecord& vehicle) const { return ObjectPosition(vehicle.object); }
    int VehicleHandleOf(const void* gameVehicle) const { return m_vehicles.HandleOf(gameVehicle); }
    // Tows a vehicle behind another at an offset in the tower's frame. False when the two are the
    // same or the tower is itself towed by the vehicle (a loop).
    bool AttachVehicleToVehicle(int vehicle, int tower, Vec3 offset);

    // Objects. Weapons' models make objects too, as in the game.
    ObjectRecord* Object(int handle) { return m_objects.Get(handle); }
    const ObjectRecord* Object(int handle) const { return m_objects.Get(handle); }
    int CreateObject(int model, Vec3 position, bool scriptOwned);  // -1 when the pool is full
    // A held object leaves its holder's hand, and the holder stops the animation it took it with.
    void DeleteObject(int handle);
    void SetObjectHeading(ObjectRecord& object, float headingDegrees);
    Vec3 PositionOfObject(const ObjectRecord& object) const { return ObjectPosition(object.object); }
    // The ped takes the object in hand at an offset; it leaves the hand of whoever held it.
    void GiveObjectToPed(int object, int ped, Vec3 offset);

    Pool<PedRecord, kPedPoolSize>& PedPool() { return m_peds; }
    const Pool<PedRecord, kPedPoolSize>& PedPool() const { return m_peds; }
    Pool<VehicleRecord, kVehiclePoolSize>& VehiclePool() { return m_vehicles; }
    const Pool<VehicleRecord, kVehiclePoolSize>& VehiclePool() const { return m_vehicles; }
    Pool<ObjectRecord, kObjectPoolSize>& ObjectPool() { return m_objects; }
    const Pool<ObjectRecord, kObjectPoolSize>& ObjectPool() const { return m_objects; }

    // Player 0.
    int PlayerPed() const { return m_playerPed; }
    int PlayerModel() const;
    bool SetPlayerModel(int model);
    int WantedLevel() const { return m_wantedLevel; }
    int MaxWantedLevel() const { return m_maxWantedLevel; }
    void SetWantedLevel(int level);
    void SetMaxWantedLevel(int level);
    Vec3 PlayerPosition() const;
    // A dead player wakes up at the nearest hospital this long after his death, with full health
    // and without his weapons, as in the game.
    static constexpr uint32_t kRespawnDelayMs = 8000;
    // Where the player will wake up, or woke up last.
    static Vec3 NearestHospital(Vec3 point);
    float PlayerHeading() const;
    // The leader of the player's group: the player unless a script named another ped.
    int GroupLeader() const { return m_groupLeader; }
    void SetGroupLeader(int ped) { m_groupLeader = ped; }
    // The ped the player aims at; 0 when none. The lock-on holds only within the weapon's range
    // (the weapons' own ranges are not modelled: kLockOnRange for all); a target beyond it is lost.
    void SetPlayerTarget(int ped) { m_playerTarget = ped; }
    int PlayerTarget() const { return m_playerTarget; }
    bool WithinPlayersAim(Vec3 point) const;

    // Markers and effects.
    int AddBlip(Vec3 position, int colour, int display);
    Blip* FindBlip(int handle);
    void RemoveBlip(int handle);
    const std::vector<Blip>& Blips() const { return m_blips; }
    int AddSphere(Vec3 position, float radius);
    void RemoveSphere(int handle);
    const std::vector<Sphere>& Spheres() const { return m_spheres; }
    void Explode(Vec3 position, int type);
    const std::vector<Explosion>& Explosions() const { return m_explosions; }

    AnimationBlocks& Animations() { return m_animationBlocks; }
    const AnimationBlocks& Animations() const { return m_animationBlocks; }
    // An animation a script asked for that did not start: its block is not in memory.
    void ReportAnimationRefused(int ped, const char* animation, std::size_t animationLength, const char* block,
                                std::size_t blockLength) const;

    Population& AmbientPopulation() { return m_population; }
    const Population& AmbientPopulation() const { return m_population; }

    Streaming& ModelStreaming() { return m_streaming; }
    const Streaming& ModelStreaming() const { return m_streaming; }
    const Camera& GameCamera() const { return m_camera; }
    void UpdateCamera();
    std::mt19937& Random() { return m_random; }

private:
    enum class EventKind : uint8_t { PedAdded, PedRemoved, VehicleAdded, VehicleRemoved };
    struct PendingEvent {
        EventKind kind;
        int handle;
        void* object;
    };

    void QueueAdded(EventKind kind, int handle, void* object);
    void QueueRemoved(EventKind kind, EventKind addedKind, int handle, void* object);
    void AdvancePeds(uint32_t dtMs);
    void MoveVehicles(float seconds);
    void Report(WorldEventKind kind, int handle, int model, bool scriptOwned, Vec3 position) const;
    void CarryOccupants(VehicleRecord& vehicle);
    void AdvancePlayerDeath(uint32_t dtMs);
    void RespawnPlayer(PedRecord& player);
    void CarryAttached();
    void CarryHeldObjects();
    void DropHeldObject(PedRecord& ped);
    void ReleaseAttachedTo(int vehicle);
    void SyncTransforms();
    void EjectOccupants(VehicleRecord& vehicle);

    Pool<PedRecord, kPedPoolSize> m_peds;
    Pool<VehicleRecord, kVehiclePoolSize> m_vehicles;
    Pool<ObjectRecord, kObjectPoolSize> m_objects;
    Streaming m_streaming;
    Camera m_camera;
    Population m_population;
    std::mt19937 m_random;
    EntityObserver* m_observer = nullptr;
    std::function<void(const WorldEvent&)> m_eventListener;
    std::vector<PendingEvent> m_events;
    std::vector<PendingEvent> m_delivering;

    std::vector<Blip> m_blips;
    std::vector<Sphere> m_spheres;
    std::vector<Explosion> m_explosions;
    AnimationBlocks m_animationBlocks;
    int m_nextBlipHandle = 1;
    int m_nextSphereHandle = 1;

    int m_playerPed = -1;
    int m_playerTarget = 0;
    int m_groupLeader = 0;
    uint32_t m_deadForMs = 0;  // how long the player has been dead
    int m_wantedLevel = 0;
    int m_maxWantedLevel = kMaxWantedLevel;
    uint32_t m_frame = 0;
    uint64_t m_timeMs = 0;
};

}  // namespace emu::game
