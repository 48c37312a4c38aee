#include "emulator/game/game.h"

#include <algorithm>

#include "emulator/game/model_catalogue.h"
#include "emulator/game/path_network.h"
#include "emulator/game/ped_tasks.h"
#include "emulator/game/script_machine.h"
#include "emulator/game/vehicle_driving.h"
#include "emulator/game/world.h"

namespace emu::game {

namespace {
// World distance from the player that maps to 1.0 on the radar.
constexpr float kRadarRange = 200.0f;
constexpr int kDrivesThroughTraffic = 2;  // the driving style that goes around what is ahead
}  // namespace

// Holds the world and the machine by value, so they live and die together. Defining it here keeps
// their headers out of this class's users.
class Game::State {
public:
    World world;
    ScriptMachine machine;
};

// The instance is built on the first call, and C++ guarantees that this happens once even if
// several threads arrive together.
Game& Game::Instance() {
    static Game game;
    return game;
}

// Resetting with seed 0 puts the world through the same path as a later Reset, so it is usable
// before anyone picks a seed. The machine has only just been constructed and is left as it is.
Game::Game() : m_state(std::make_unique<State>()) { m_state->world.Reset(0); }

// Defined here rather than in the header because unique_ptr needs the complete State type to
// delete it.
Game::~Game() = default;

// Both halves have to restart together: a machine that kept its errors and counters would report
// on commands run against the previous world.
void Game::Reset(uint32_t seed) {
    m_state->world.Reset(seed);
    m_state->machine.Reset();
}

void Game::AdvanceFrame(uint32_t dtMs) { m_state->world.AdvanceFrame(dtMs); }
uint32_t Game::Frame() const { return m_state->world.Frame(); }
uint64_t Game::TimeMs() const { return m_state->world.TimeMs(); }
void Game::SetEntityObserver(EntityObserver* observer) { m_state->world.SetObserver(observer); }
void Game::SetWorldEventListener(std::function<void(const WorldEvent&)> listener) {
    m_state->world.SetEventListener(std::move(listener));
}

// ---- population ----

void Game::SetPopulation(bool enabled) { m_state->world.AmbientPopulation().SetEnabled(enabled); }
bool Game::PopulationEnabled() const { return m_state->world.AmbientPopulation().Enabled(); }
void Game::SetPopulationSettings(const PopulationSettings& settings) {
    m_state->world.AmbientPopulation().SetSettings(settings);
}
const PopulationSettings& Game::GetPopulationSettings() const { return m_state->world.AmbientPopulation().Settings(); }
World& Game::GetWorld() { return m_state->world; }

// ---- camera and radar ----

bool Game::WorldToScreen(Vec3 world, float& screenX, float& screenY) const {
    return m_state->world.GameCamera().Project(world, screenX, screenY);
}

// Gives an offset from the player in units of radar range, without turning it to the player's or
// camera's heading. With the player at x 100, a point at x 200 gives 0.5 and one at x 500 gives
// 2.0; nothing is clamped, so values beyond 1 or below -1 mean out of range.
void Game::WorldToRadar(float worldX, float worldY, float& radarX, float& radarY) const {
    const Vec3 player = m_state->world.PlayerPosition();
    radarX = (worldX - player.x) / kRadarRange;
    radarY = (worldY - player.y) / kRadarRange;
}

// Expects a pointer to memory that starts with the EntityObject layout. The position comes from
// the matrix, not from x, y and z, so a write made through the matrix is visible here even before
// the simple transform is synced. Null gives the origin.
Vec3 Game::EntityPosition(const void* gameEntity) const {
    if (!gameEntity) return {};
    return ObjectPosition(*static_cast<const EntityObject*>(gameEntity));
}

// ---- script machine ----

int8_t Game::ProcessCommand(void* scriptRecord) { return m_state->machine.Process(m_state->world, scriptRecord); }

// Copies the command table into the public form on first use and keeps it for the rest of the run,
// so the returned reference stays valid. The last field tells whether a handler exists: a command
// with a null handler is still listed, but marked as having no effect.
const std::vector<CommandInfo>& Game::Commands() {
    static const std::vector<CommandInfo> commands = [] {
        std::vector<CommandInfo> list;
        for (const CommandDefinition* entry = CommandTable::Begin(); entry != CommandTable::End(); ++entry) {
            list.push_back(
                CommandInfo{entry->opcode, entry->name, entry->signature, entry->condition, entry->handler != nullptr});
        }
        return list;
    }();
    return commands;
}

const std::vector<ProtocolError>& Game::ProtocolErrors() const { return m_state->machine.Errors(); }
uint64_t Game::CommandsExecuted() const { return m_state->machine.Executed(); }
const std::map<std::string, uint64_t>& Game::CommandsWithoutEffect() const { return m_state->machine.WithoutEffect(); }
void Game::SetCommandListener(std::function<void(const CommandRecord&)> listener,
                              std::function<bool(uint16_t opcode)> filter,
                              std::function<bool(uint16_t opcode)> withTexts) {
    m_state->machine.SetListener(std::move(listener), std::move(filter), std::move(withTexts));
}

// ---- pool conversions ----

void* Game::PedObject(int handle) const { return const_cast<PedRecord*>(m_state->world.Ped(handle)); }
void* Game::VehicleObject(int handle) const { return const_cast<VehicleRecord*>(m_state->world.Vehicle(handle)); }
int Game::PedHandle(const void* gamePed) const { return m_state->world.PedHandleOf(gamePed); }
int Game::VehicleHandle(const void* gameVehicle) const { return m_state->world.VehicleHandleOf(gameVehicle); }

// ---- player ----

int Game::PlayerPed() const { return m_state->world.PlayerPed(); }
int Game::PlayerModel() const { return m_state->world.PlayerModel(); }
int Game::WantedLevel() const { return m_state->world.WantedLevel(); }
int Game::MaxWantedLevel() const { return m_state->world.MaxWantedLevel(); }
void Game::SetPlayerTarget(int ped) {
    const PedRecord* target = m_state->world.Ped(ped);
    const bool inReach = target && m_state->world.WithinPlayersAim(m_state->world.PedPosition(*target));
    m_state->world.SetPlayerTarget(inReach ? ped : 0);
}
bool Game::WithinPlayersAim(Vec3 point) const { return m_state->world.WithinPlayersAim(point); }
int Game::PlayerTarget() const { return m_state->world.PlayerTarget(); }

// ---- peds ----

bool Game::PedExists(int ped) const { return m_state->world.Ped(ped) != nullptr; }

// Returns -1 without touching the world when the model is not a ped model. Otherwise the model is
// marked loaded before the ped is created, so callers need not request it and wait for streaming
// first.
int Game::CreatePed(int pedType, int model, Vec3 position, float heading, bool scriptOwned) {
    if (!ModelCatalogue::IsPed(model)) return -1;
    // A ped in the world has its model in memory.
    m_state->world.ModelStreaming().MarkLoaded(model);
    return m_state->world.CreatePed(pedType, model, position, heading, scriptOwned);
}

// The player's ped is silently kept, so a loop that deletes the handles returned by Peds does not
// remove the player.
void Game::DeletePed(int ped) {
    if (ped != m_state->world.PlayerPed()) m_state->world.DeletePed(ped);
}

// Fills a snapshot that does not follow later changes. With an unknown handle it returns false and
// leaves the caller's state untouched.
bool Game::GetPedState(int handle, PedState& state) const {
    const PedRecord* ped = m_state->world.Ped(handle);
    if (!ped) return false;
    // Clears what an earlier call left in a reused state; without it an old animation name would
    // survive, since that field is filled only while an animation is active.
    state = PedState{};
    state.handle = handle;
    state.model = ped->model;
    state.pedType = ped->pedType;
    state.position = m_state->world.PedPosition(*ped);
    state.heading = ped->headingDegrees;
    state.health = ped->health;
    state.dead = ped->dead;
    state.male = ModelCatalogue::IsMalePed(ped->model);
    state.vehicle = ped->vehicle;
    state.seat = ped->seat;
    state.scriptOwned = ped->scriptOwned;
    state.frozen = ped->frozen;
    state.stayInVehicleWhenJacked = ped->stayInVehicleWhenJacked;
    state.attachedTo = ped->attachedTo;
    state.task = PedTasks::TaskName(ped->task.kind);
    // The length is passed explicitly, so the copy does not depend on a terminating zero in the
    // record's buffer.
    if (ped->animation.active) state.animation.assign(ped->animation.name, ped->animation.nameLength);
    state.heldObject = ped->heldObject;
    state.group = ped->group;
    return true;
}

// Follows the same contract as GetPedState: false and an untouched state for an unknown handle, a
// freshly cleared one otherwise.
bool Game::GetObjectState(int handle, ObjectState& state) const {
    const ObjectRecord* object = m_state->world.Object(handle);
    if (!object) return false;
    state = ObjectState{};
    state.handle = handle;
    state.model = object->model;
    state.position = m_state->world.PositionOfObject(*object);
    state.scriptOwned = object->scriptOwned;
    state.heldBy = object->heldBy;
    return true;
}

std::vector<int> Game::Objects() const {
    std::vector<int> handles;
    m_state->world.ObjectPool().ForEach([&](int handle, const ObjectRecord&) { handles.push_back(handle); });
    return handles;
}

// Returns a separate list of handles, so a caller can create or delete peds while walking it
// without disturbing the pool's own iteration. A handle in the list may stop resolving once its
// ped is deleted.
std::vector<int> Game::Peds() const {
    std::vector<int> handles;
    m_state->world.PedPool().ForEach([&](int handle, const PedRecord&) { handles.push_back(handle); });
    return handles;
}

Vec3 Game::PedPosition(int ped) const {
    const PedRecord* record = m_state->world.Ped(ped);
    return record ? m_state->world.PedPosition(*record) : Vec3{};
}

void Game::SetPedPosition(int ped, Vec3 position) { m_state->world.SetPedPosition(ped, position); }

// Degrees, as kept in the record; the heading inside EntityObject is in radians. An unknown ped
// gives 0, the same value as facing north.
float Game::PedHeading(int ped) const {
    const PedRecord* record = m_state->world.Ped(ped);
    return record ? record->headingDegrees : 0.0f;
}

void Game::SetPedHeading(int ped, float headingDegrees) {
    if (PedRecord* record = m_state->world.Ped(ped)) m_state->world.SetPedHeading(*record, headingDegrees);
}

int Game::PedHealth(int ped) const {
    const PedRecord* record = m_state->world.Ped(ped);
    return record ? record->health : 0;
}

void Game::SetPedHealth(int ped, int health) {
    if (PedRecord* record = m_state->world.Ped(ped)) m_state->world.SetPedHealth(*record, health);
}

// A ped that no longer exists counts as dead, which agrees with PedHealth returning 0 for it. Use
// PedExists to tell a body from a missing ped.
bool Game::IsPedDead(int ped) const {
    const PedRecord* record = m_state->world.Ped(ped);
    return !record || record->dead;
}

void Game::PedGoTo(int ped, Vec3 target, bool run) {
    if (PedRecord* record = m_state->world.Ped(ped)) PedTasks::GoTo(*record, target, run ? kRunSpeed : kWalkSpeed, -1);
}

bool Game::IsPedPlayingAnimation(int ped, const std::string& name) const {
    const PedRecord* record = m_state->world.Ped(ped);
    return record && PedTasks::IsPlaying(*record, name.data(), name.size());
}

// Slots count from 1 here while the array counts from 0, so slot 1 reads weapons[0] and slot
// kWeaponSlots reads the last one checked for. Outside that range, or without a ped, the outputs
// are not written.
bool Game::PedWeaponInSlot(int ped, int slot, int& weaponType, int& ammo) const {
    const PedRecord* record = m_state->world.Ped(ped);
    if (!record || slot < 1 || slot > kWeaponSlots) return false;
    weaponType = record->weapons[static_cast<std::size_t>(slot - 1)].type;
    ammo = record->weapons[static_cast<std::size_t>(slot - 1)].ammo;
    return true;
}

// Looks only in the slot that the weapon table assigns to this type. That slot number is already a
// zero-based index, unlike the one PedWeaponInSlot takes: a weapon whose table slot is 2 is found
// there as slot 3. The ammo pointer may be null and is written only on success.
bool Game::PedHasWeapon(int ped, int weaponType, int* ammo) const {
    const PedRecord* record = m_state->world.Ped(ped);
    const WeaponInfo* info = WeaponTable::Find(weaponType);
    // Type 0 is refused up front, so a slot that holds type 0 is not reported as a carried weapon.
    if (!record || !info || weaponType == 0) return false;
    const CarriedWeapon& carried = record->weapons[static_cast<std::size_t>(info->slot)];
    // Different weapon types can share a slot, so the type found there has to be compared before
    // its ammo means anything.
    if (carried.type != weaponType) return false;
    if (ammo) *ammo = carried.ammo;
    return true;
}

void Game::GivePedWeapon(int ped, int weaponType, int ammo) {
    if (PedRecord* record = m_state->world.Ped(ped)) m_state->world.GiveWeapon(*record, weaponType, ammo);
}

void Game::PutPedInVehicle(int ped, int vehicle, int seat) { m_state->world.PutPedInVehicle(ped, vehicle, seat); }
void Game::RemovePedFromVehicle(int ped) { m_state->world.RemovePedFromVehicle(ped); }

int Game::VehicleOfPed(int ped) const {
    const PedRecord* record = m_state->world.Ped(ped);
    return record ? record->vehicle : 0;
}

// An unknown ped gives -1 rather than 0, unlike the vehicle and driver lookups, which fall back to
// 0.
int Game::SeatOfPed(int ped) const {
    const PedRecord* record = m_state->world.Ped(ped);
    return record ? record->seat : -1;
}

// ---- vehicles ----

bool Game::VehicleExists(int vehicle) const { return m_state->world.Vehicle(vehicle) != nullptr; }

// Works like CreatePed: -1 for a model that is not a vehicle, and the model marked loaded before
// the vehicle appears.
int Game::CreateVehicle(int model, Vec3 position, float heading) {
    if (!ModelCatalogue::IsVehicle(model)) return -1;
    m_state->world.ModelStreaming().MarkLoaded(model);
    return m_state->world.CreateVehicle(model, position, heading, true);
}

void Game::DeleteVehicle(int vehicle) { m_state->world.DeleteVehicle(vehicle); }

bool Game::GetVehicleState(int handle, VehicleState& state) const {
    const VehicleRecord* vehicle = m_state->world.Vehicle(handle);
    if (!vehicle) return false;
    state = VehicleState{};
    state.handle = handle;
    state.model = vehicle->model;
    state.position = m_state->world.VehiclePosition(*vehicle);
    state.heading = vehicle->headingDegrees;
    state.speed = vehicle->speed;
    state.health = vehicle->health;
    state.engineOn = vehicle->engineOn;
    state.sirenOn = vehicle->sirenOn;
    state.helicopter = ModelCatalogue::IsHelicopter(vehicle->model);
    state.rotorTurning = vehicle->rotorFullSpeed;
    state.flyingToPoint = vehicle->driving == DrivingTask::HeliFlyTo;
    state.landsAtPoint = state.flyingToPoint && vehicle->landsAtPoint;
    state.followedPed = vehicle->driving == DrivingTask::HeliFollow ? vehicle->followedPed : 0;
    state.driver = vehicle->driver;
    state.passengers.assign(vehicle->passengers.begin(), vehicle->passengers.begin() + vehicle->passengerSeats);
    state.scriptOwned = vehicle->scriptOwned;
    state.wandering = vehicle->driving == DrivingTask::Wander;
    state.cruiseSpeed = vehicle->cruiseSpeed;
    state.drivingStyle = vehicle->drivingStyle;
    state.drivingToPoint = vehicle->driving == DrivingTask::GoTo;
    state.destination = vehicle->destination;
    state.attachedTo = vehicle->attachedTo;
    return true;
}

std::vector<int> Game::Vehicles() const {
    std::vector<int> handles;
    m_state->world.VehiclePool().ForEach([&](int handle, const VehicleRecord&) { handles.push_back(handle); });
    return handles;
}

Vec3 Game::VehiclePosition(int vehicle) const {
    const VehicleRecord* record = m_state->world.Vehicle(vehicle);
    return record ? m_state->world.VehiclePosition(*record) : Vec3{};
}

void Game::SetVehiclePosition(int vehicle, Vec3 position) { m_state->world.SetVehiclePosition(vehicle, position); }

float Game::VehicleHeading(int vehicle) const {
    const VehicleRecord* record = m_state->world.Vehicle(vehicle);
    return record ? record->headingDegrees : 0.0f;
}

void Game::SetVehicleHeading(int vehicle, float headingDegrees) {
    if (VehicleRecord* record = m_state->world.Vehicle(vehicle))
        m_state->world.SetVehicleHeading(*record, headingDegrees);
}

// Sets the current speed alone. The cruise speed, which the driving calls below set, keeps its
// value.
void Game::SetVehicleSpeed(int vehicle, float metresPerSecond) {
    if (VehicleRecord* record = m_state->world.Vehicle(vehicle)) record->speed = metresPerSecond;
}

void Game::SetVehicleEngine(int vehicle, bool on) {
    if (VehicleRecord* record = m_state->world.Vehicle(vehicle)) record->engineOn = on;
}

void Game::DriveVehicleTo(int vehicle, Vec3 destination, float metresPerSecond) {
    VehicleRecord* record = m_state->world.Vehicle(vehicle);
    if (!record) return;
    record->engineOn = true;
    record->cruiseSpeed = metresPerSecond;
    record->drivingStyle = kDrivesThroughTraffic;
    VehicleDriving::DriveTo(*record, destination, true);
}

// Does nothing if either vehicle is missing or if a vehicle is told to follow itself; the checks
// come before the first write, so a refused call leaves the current task intact. Unlike
// DriveVehicleTo, it does not set a driving style here.
void Game::FollowVehicle(int vehicle, int leader, float distance, float metresPerSecond) {
    VehicleRecord* record = m_state->world.Vehicle(vehicle);
    if (!record || vehicle == leader || !m_state->world.Vehicle(leader)) return;
    record->engineOn = true;
    record->cruiseSpeed = metresPerSecond;
    VehicleDriving::FollowCar(*record, leader, distance);
}

int Game::DriverOfVehicle(int vehicle) const {
    const VehicleRecord* record = m_state->world.Vehicle(vehicle);
    return record ? record->driver : 0;
}

// ---- markers ----

const std::vector<Blip>& Game::Blips() const { return m_state->world.Blips(); }
const std::vector<Sphere>& Game::Spheres() const { return m_state->world.Spheres(); }
const std::vector<Explosion>& Game::Explosions() const { return m_state->world.Explosions(); }

// ---- models ----

void Game::SetModelLoadFrames(int frames) { m_state->world.ModelStreaming().SetLoadFrames(frames); }
void Game::SetModelLoadFrames(int model, int frames) {
    m_state->world.ModelStreaming().SetModelLoadFrames(model, frames);
}
bool Game::IsKnownModel(int model) const { return ModelCatalogue::IsKnown(model); }
bool Game::IsModelLoaded(int model) const { return m_state->world.ModelStreaming().IsLoaded(model); }
bool Game::IsModelRequested(int model) const { return m_state->world.ModelStreaming().IsRequested(model); }
void Game::RequestModel(int model) { m_state->world.ModelStreaming().Request(model); }
void Game::LoadRequestedModelsNow() { m_state->world.ModelStreaming().LoadRequestedNow(); }
const std::vector<std::string>& Game::RequestedAnimationBlocks() const {
    return m_state->world.Animations().Requested();
}

// ---- roads ----

Vec3 Game::NearestCarNode(Vec3 point) const { return PathNetwork::NearestCarNode(point); }
Vec3 Game::NearestPedNode(Vec3 point) const { return PathNetwork::NearestPedNode(point); }

}  // namespace emu::game
