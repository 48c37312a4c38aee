// The stand-in game engine (libGTASA.so): a script machine that runs the game's script commands
// from the bytes of a script record, and a small deterministic world (peds, vehicles, objects,
// blips, spheres, explosions, a road grid, a model catalogue with streaming, a following camera).
//
// The mod reaches it only through the exported game symbols; the simulator, the menu library and
// the tests drive and inspect it through this class.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace emu::game {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A command the script machine refused: nothing of it ran.
struct ProtocolError {
    uint32_t frame = 0;
    uint16_t opcode = 0;
    std::string reason;
    std::string bytesHex;  // the bytes the machine looked at, upper-case hex without spaces
};

// A command as the script machine read and ran it.
struct CommandRecord {
    uint32_t frame = 0;
    uint16_t opcode = 0;
    std::string name;
    std::string arguments;   // decoded, e.g. "ped=1024 dx=0.00 dy=2.00 dz=0.00 -> x=2495.00 ..."
    std::string bytesHex;    // upper-case, space-free
    bool hadEffect = false;  // false for a command whose world is not emulated yet
    // The first argument when it is an integer (the ped or vehicle of most commands); kept also
    // when the texts above are not made.
    bool hasFirstInteger = false;
    int32_t firstInteger = 0;
};

// Entry of the command table, for tools and tests.
struct CommandInfo {
    uint16_t opcode = 0;
    const char* name = "";
    const char* signature = "";  // e.g. "i i f f f -> r"
    bool condition = false;      // callers use the condition result
    bool emulated = false;       // false: decoded and validated, no effect yet
};

class EntityObserver {
public:
    virtual ~EntityObserver() = default;
    virtual void OnPedAdded(void* gamePed, int handle) = 0;
    virtual void OnPedRemoved(void* gamePed, int handle) = 0;
    virtual void OnVehicleAdded(void* gameVehicle, int handle) = 0;
    virtual void OnVehicleRemoved(void* gameVehicle, int handle) = 0;
};

struct Blip {
    int handle = 0;
    Vec3 position;
    int colour = 0;
    int display = 0;
    int scale = 1;
};

struct Sphere {
    int handle = 0;
    Vec3 position;
    float radius = 0.0f;
};

struct Explosion {
    uint32_t frame = 0;
    Vec3 position;
    int type = 0;
};

// Something notable that happened in the world, for the simulator's timeline. Raised at once, from
// inside whatever caused it; a listener only reads.
enum class WorldEventKind {
    PedCreated,
    PedRemoved,
    PedDied,
    VehicleCreated,
    VehicleRemoved,
    ObjectCreated,
    ObjectRemoved,
    AnimationRefused,  // a script's animation did not start: its block was not loaded
    PlayerRespawned    // the dead player woke up at a hospital
};

struct WorldEvent {
    WorldEventKind kind = WorldEventKind::PedCreated;
    int handle = 0;
    int model = 0;
    bool scriptOwned = false;  // false: the game's own population
    Vec3 position;
    std::string detail;  // AnimationRefused: "ANIMATION of block BLOCK"
};

// The ambient population around the player: how many peds on foot and cars there are within the
// radius, and how far away the game's own entities are removed.
struct PopulationSettings {
    int peds = 12;
    int vehicles = 6;
    float radius = 100.0f;
    float removalRadius = 150.0f;
    float nearest = 20.0f;  // nothing appears closer to the player than this
};

// The game gives a ped's position as the middle of its body, this far above its feet, and puts a
// ped it is told to place at a point with its feet there.
constexpr float kPedBodyHeight = 1.0f;
// How far the player's aim locks on and his shots carry (the weapons' own ranges are not modelled).
constexpr float kLockOnRange = 50.0f;

// A read-only picture of one ped, for the simulator's reports and the tests.
struct PedState {
    int handle = 0;
    int model = 0;
    int pedType = 0;
    Vec3 position;
    float heading = 0.0f;  // degrees, 0 = north (+y), counter-clockwise
    int health = 0;
    bool dead = false;
    bool male = true;
    int vehicle = 0;  // 0 on foot
    int seat = -1;    // 0 driver, 1.. passengers, -1 on foot
    bool scriptOwned = false;
    bool frozen = false;
    bool stayInVehicleWhenJacked = false;
    int attachedTo = 0;     // vehicle the ped is fixed to, 0 when free
    std::string task;       // "none", "go to", "enter vehicle", "leave vehicle", "wander", "flee", "kill",
                            // "follow footsteps", "aim"
    std::string animation;  // the animation playing, empty when none
    int heldObject = 0;     // object in the ped's hand, 0 when none
    int group = 0;          // the group it follows as a member, 0 when none
};

// A read-only picture of one object.
struct ObjectState {
    int handle = 0;
    int model = 0;
    Vec3 position;
    bool scriptOwned = false;
    int heldBy = 0;  // ped holding it, 0 when it lies in the world
};

struct VehicleState {
    int handle = 0;
    int model = 0;
    Vec3 position;
    float heading = 0.0f;  // degrees
    float speed = 0.0f;    // metres per second
    int health = 1000;
    bool engineOn = false;
    bool sirenOn = false;
    bool helicopter = false;
    bool rotorTurning = false;    // helicopters: the blades turn at full speed
    bool flyingToPoint = false;   // helicopters: sent to a point
    bool landsAtPoint = false;    // helicopters sent to a point: land there (false: hover over it)
    int followedPed = 0;          // helicopters: the ped followed, 0 when none
    int driver = 0;               // ped handle, 0 when empty
    std::vector<int> passengers;  // index 0 = seat 1; 0 where free
    bool scriptOwned = false;
    bool wandering = false;    // driving around the roads at random
    float cruiseSpeed = 0.0f;  // metres per second
    int drivingStyle = 0;
    bool drivingToPoint = false;  // sent to a point, where it stops
    Vec3 destination;
    int attachedTo = 0;  // the vehicle towing it, 0 when free
};

class World;

class Game {
public:
    static Game& Instance();

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Fresh world for a seed: empty pools, player 0's ped on foot on a road in Los Santos.
    void Reset(uint32_t seed);
    // One frame: streaming, motion, population; raises the observer's events for what changed.
    void AdvanceFrame(uint32_t dtMs);
    uint32_t Frame() const;
    uint64_t TimeMs() const;

    void SetEntityObserver(EntityObserver* observer);
    void SetWorldEventListener(std::function<void(const WorldEvent&)> listener);

    // Ambient population: off after Reset, so that a test's world holds only what it made.
    void SetPopulation(bool enabled);
    bool PopulationEnabled() const;
    void SetPopulationSettings(const PopulationSettings& settings);
    const PopulationSettings& GetPopulationSettings() const;

    // Camera behind and above the player looking along the player's heading; the screen is
    // 1920 x 1080 units. False when the point lies behind the camera.
    bool WorldToScreen(Vec3 world, float& screenX, float& screenY) const;
    // Radar space: offset from the player divided by the radar range (200 m), y up.
    void WorldToRadar(float worldX, float worldY, float& radarX, float& radarY) const;
    Vec3 EntityPosition(const void* gameEntity) const;

    // Script machine. Runs the one command the record's instruction pointer points at.
    int8_t ProcessCommand(void* scriptRecord);
    static const std::vector<CommandInfo>& Commands();
    const std::vector<ProtocolError>& ProtocolErrors() const;
    uint64_t CommandsExecuted() const;
    const std::map<std::string, uint64_t>& CommandsWithoutEffect() const;  // name -> count
    // The listener hears every command the machine ran; with a filter, only the opcodes it
    // accepts (building a record costs far more than running the command). The records of the
    // opcodes that `withTexts` refuses carry the frame, opcode, effect and first integer argument
    // only, and cost little; without it every record has its texts.
    void SetCommandListener(std::function<void(const CommandRecord&)> listener,
                            std::function<bool(uint16_t opcode)> filter = nullptr,
                            std::function<bool(uint16_t opcode)> withTexts = nullptr);

    // Pool conversions as the game exports them.
    void* PedObject(int handle) const;  // null when no such ped
    void* VehicleObject(int handle) const;
    int PedHandle(const void* gamePed) const;  // -1 when not a live ped
    int VehicleHandle(const void* gameVehicle) const;

    // Player.
    int PlayerPed() const;
    int PlayerModel() const;
    int WantedLevel() const;
    int MaxWantedLevel() const;
    // Aiming: the ped the player targets (0 stops aiming). The lock-on reaches kLockOnRange, as
    // far as a shot carries; a target farther away is not locked on to, and one that moves beyond
    // it is lost.
    void SetPlayerTarget(int ped);
    int PlayerTarget() const;
    bool WithinPlayersAim(Vec3 point) const;

    // Peds.
    bool PedExists(int ped) const;
    // Created as the game's population would (not script-owned) unless asked otherwise; the model
    // need not be loaded, and counts as loaded from then on. A ped stands with its feet at the
    // point it is given (here, in SetPedPosition and in SET_CHAR_COORDINATES), and its position is
    // the middle of its body, kPedBodyHeight above them, as the game reports it.
    int CreatePed(int pedType, int model, Vec3 position, float heading = 0.0f, bool scriptOwned = false);
    void DeletePed(int ped);
    bool GetPedState(int ped, PedState& state) const;
    std::vector<int> Peds() const;  // live handles in slot order
    Vec3 PedPosition(int ped) const;
    void SetPedPosition(int ped, Vec3 feet);
    float PedHeading(int ped) const;
    void SetPedHeading(int ped, float headingDegrees);
    int PedHealth(int ped) const;
    void SetPedHealth(int ped, int health);  // 0 kills
    bool IsPedDead(int ped) const;
    // Walks (or runs) straight to the point, as the go-to task does.
    void PedGoTo(int ped, Vec3 target, bool run);
    bool IsPedPlayingAnimation(int ped, const std::string& name) const;
    // weapons by slot: type and ammunition of a ped's weapon in a slot (1..13)
    bool PedWeaponInSlot(int ped, int slot, int& weaponType, int& ammo) const;
    bool PedHasWeapon(int ped, int weaponType, int* ammo = nullptr) const;
    void GivePedWeapon(int ped, int weaponType, int ammo);
    void PutPedInVehicle(int ped, int vehicle, int seat);  // seat 0 driver, 1.. passengers
    void RemovePedFromVehicle(int ped);                    // stands beside the vehicle
    int VehicleOfPed(int ped) const;                       // 0 when on foot
    int SeatOfPed(int ped) const;                          // -1 when on foot

    // Vehicles.
    bool VehicleExists(int vehicle) const;
    int CreateVehicle(int model, Vec3 position, float heading);  // script-owned, raises vehicle added
    void DeleteVehicle(int vehicle);
    bool GetVehicleState(int vehicle, VehicleState& state) const;
    std::vector<int> Vehicles() const;
    Vec3 VehiclePosition(int vehicle) const;
    void SetVehiclePosition(int vehicle, Vec3 position);
    float VehicleHeading(int vehicle) const;
    void SetVehicleHeading(int vehicle, float headingDegrees);
    void SetVehicleSpeed(int vehicle, float metresPerSecond);
    void SetVehicleEngine(int vehicle, bool on);
    int DriverOfVehicle(int vehicle) const;
    // Drives the vehicle to the point at the speed, not stopping for what is ahead, and stops
    // there, off the road too, as the player steers; it needs a living driver, as every drive does.
    void DriveVehicleTo(int vehicle, Vec3 destination, float metresPerSecond);
    // Follows the leader at the distance, as SET_CAR_FOLLOW_CAR does, going no faster than the
    // speed unless the leader does; it needs a living driver too.
    void FollowVehicle(int vehicle, int leader, float distance, float metresPerSecond);

    // Objects.
    bool GetObjectState(int object, ObjectState& state) const;
    std::vector<int> Objects() const;  // live handles in slot order

    // Markers and effects the scripts created.
    const std::vector<Blip>& Blips() const;
    const std::vector<Sphere>& Spheres() const;
    const std::vector<Explosion>& Explosions() const;

    // Models and streaming.
    void SetModelLoadFrames(int frames);  // latency of a requested model (default 3)
    // Latency of one model, whatever the others take; kModelNeverLoads: requests of it never arrive.
    static constexpr int kModelNeverLoads = -1;
    void SetModelLoadFrames(int model, int frames);
    bool IsKnownModel(int model) const;
    bool IsModelLoaded(int model) const;
    bool IsModelRequested(int model) const;
    void RequestModel(int model);
    void LoadRequestedModelsNow();
    const std::vector<std::string>& RequestedAnimationBlocks() const;

    // Road network: nearest node on a road centre line (cars) or on a pavement (peds).
    Vec3 NearestCarNode(Vec3 point) const;
    Vec3 NearestPedNode(Vec3 point) const;

    World& GetWorld();

private:
    class State;

    Game();
    ~Game();
    std::unique_ptr<State> m_state;
};

}  // namespace emu::game
