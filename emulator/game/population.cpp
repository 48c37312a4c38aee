/*
 * Keeps a ring of pedestrians and cars filled around the player. Update first deletes what lies
 * too far out, which frees pool slots, then counts what is left inside the radius and adds a few
 * more. Both kinds of addition draw a random point in the ring, snap it to the path network and
 * measure again, since snapping moves the point. The random draws all come from m_random, so their
 * order is part of the result: an extra or moved draw shifts the later choices for the same seed.
 */
#include "emulator/game/population.h"

#include <array>
#include <cmath>
#include <iterator>

#include "emulator/game/model_catalogue.h"
#include "emulator/game/path_network.h"
#include "emulator/game/ped_tasks.h"
#include "emulator/game/vehicle_driving.h"
#include "emulator/game/world.h"

namespace emu::game {
namespace {

constexpr int kPedTypeCivilianMale = 4;
constexpr int kPedTypeCivilianFemale = 5;

// Townsfolk and the everyday cars of the streets.
constexpr int kMalePedModels[] = {7,  14, 15, 17, 20, 21, 22, 23, 24, 25, 26, 28, 29,
                                  30, 32, 33, 34, 35, 36, 37, 43, 44, 46, 47, 48};
constexpr int kFemalePedModels[] = {9, 10, 11, 12, 13, 31, 38, 39, 40, 41, 53, 54, 55, 56, 69, 76, 88, 89, 90, 91};
constexpr int kCarModels[] = {400, 401, 404, 405, 410, 412, 419, 421, 426, 436, 439, 445, 458, 466, 467, 474,
                              475, 491, 492, 496, 507, 516, 517, 518, 526, 527, 529, 540, 542, 546, 547, 549,
                              550, 551, 560, 562, 565, 566, 567, 575, 576, 580, 585, 587, 589, 600, 602, 603};

// How many of each it makes in one frame, so that a fresh area fills over a few frames.
constexpr int kPedsPerFrame = 2;
constexpr int kVehiclesPerFrame = 1;
// Tries for all the peds of one frame, or for one car. When they are used up nothing more is made
// until a later frame, which bounds the work where few nodes suit.
constexpr int kSpotAttempts = 4;
// Room left in the pools for what the scripts create.
constexpr std::size_t kPedPoolReserve = 30;
// Creation stops once the count plus 30 reaches the pool size, so the last 30 slots are not filled
// from here.
constexpr std::size_t kVehiclePoolReserve = 30;
constexpr float kVehicleClearance = 10.0f;
constexpr float kMinimumCruiseSpeed = 8.0f;
constexpr float kMaximumCruiseSpeed = 14.0f;
// Seat 1 has its own chance and later seats share the other. A car with three passenger seats
// carries 0.30 + 0.15 + 0.15 = 0.6 passengers on average.
constexpr int kFirstPassengerPercent = 30;
constexpr int kOtherPassengerPercent = 15;
constexpr float kPi = 3.14159265358979f;

// Height is left out, so a car on a bridge counts as close to a spot right below it.
float HorizontalDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The table must be a real array with at least one entry, as the range 0 to -1 is not valid for
// the distribution.
template <typename Table>
int Pick(const Table& table, std::mt19937& random) {
    const int count = static_cast<int>(std::size(table));
    return table[std::uniform_int_distribution<int>(0, count - 1)(random)];
}

// The draw is 0 to 99, so 30 percent means 0 to 29, 0 is never true and 100 always is.
bool Chance(std::mt19937& random, int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; }

float RandomCardinalHeading(std::mt19937& random) {
    return HeadingOf(static_cast<Direction>(std::uniform_int_distribution<int>(0, 3)(random)));
}

// A handle without a record counts as not kept, so it does not hold a car in the world.
bool IsKept(const World& world, int ped) {
    const PedRecord* record = world.Ped(ped);
    return record && (record->scriptOwned || record->group != 0 || ped == world.PlayerPed());
}

// A car the game may take away: its own, and nobody a script or the player owns inside.
bool IsRemovableVehicle(const World& world, const VehicleRecord& vehicle) {
    if (vehicle.scriptOwned || IsKept(world, vehicle.driver)) return false;
    for (int passenger : vehicle.passengers) {
        if (IsKept(world, passenger)) return false;
    }
    return true;
}

}  // namespace

// Also switches the population off and restores the default settings, so SetEnabled and
// SetSettings have to come after this call.
void Population::Reset(uint32_t seed) {
    // Its own sequence, apart from the world's other choices.
    m_random.seed(seed ^ 0x5EEDu);
    m_enabled = false;
    m_settings = PopulationSettings{};
}

// The sex is drawn first, evenly, whatever the table lengths. One of the 25 male models therefore
// comes up 2% of the time and one of the 20 female models 2.5%.
int Population::RandomPedModel(std::mt19937& random) {
    return Chance(random, 50) ? Pick(kMalePedModels, random) : Pick(kFemalePedModels, random);
}

int Population::RandomCarModel(std::mt19937& random) { return Pick(kCarModels, random); }

void Population::Update(World& world) {
    if (!m_enabled) return;
    const Vec3 player = world.PlayerPosition();
    RemoveFar(world, player);
    AddPeds(world, player);
    AddVehicles(world, player);
}

// Handles are collected first and deleted afterwards, so a pool does not change while ForEach
// walks it. Cars go before peds because their occupants are deleted with them.
void Population::RemoveFar(World& world, Vec3 player) {
    std::array<int, kVehiclePoolSize> vehicles{};
    std::size_t vehicleCount = 0;
    world.VehiclePool().ForEach([&](int handle, const VehicleRecord& vehicle) {
        // A removalRadius smaller than radius would delete new arrivals between the two on the
        // next frame.
        if (HorizontalDistance(world.VehiclePosition(vehicle), player) > m_settings.removalRadius &&
            IsRemovableVehicle(world, vehicle)) {
            vehicles[vehicleCount++] = handle;
        }
    });
    for (std::size_t i = 0; i < vehicleCount; ++i) {
        const VehicleRecord* vehicle = world.Vehicle(vehicles[i]);
        if (!vehicle) continue;
        // Driver and passengers are copied out before the delete, because the record belongs to
        // the vehicle that is about to go.
        const int driver = vehicle->driver;
        const std::array<int, kMaxPassengerSeats> passengers = vehicle->passengers;
        world.DeleteVehicle(vehicles[i]);
        if (driver != 0) world.DeletePed(driver);
        for (int passenger : passengers) {
            if (passenger != 0) world.DeletePed(passenger);
        }
    }

    std::array<int, kPedPoolSize> peds{};
    std::size_t pedCount = 0;
    world.PedPool().ForEach([&](int handle, const PedRecord& ped) {
        // Peds in a vehicle are left to the car pass above, so the people in a car that stays are
        // not taken out of it.
        if (ped.scriptOwned || ped.group != 0 || ped.vehicle != 0 || handle == world.PlayerPed()) return;
        if (HorizontalDistance(world.PedPosition(ped), player) > m_settings.removalRadius) peds[pedCount++] = handle;
    });
    for (std::size_t i = 0; i < pedCount; ++i) world.DeletePed(peds[i]);
}

Vec3 Population::RandomPointAround(Vec3 player) {
    // Keeps the lower bound from passing the upper one: with nearest above radius, the ring
    // shrinks to the circle at radius.
    const float nearest = std::fmin(m_settings.nearest, m_settings.radius);
    const float angle = std::uniform_real_distribution<float>(0.0f, 2.0f * kPi)(m_random);
    // Even over the ring's area, not crowded at its inner edge.
    const float squared =
        std::uniform_real_distribution<float>(nearest * nearest, m_settings.radius * m_settings.radius)(m_random);
    // With nearest 30 and radius 50 the squares run from 900 to 2500. The middle, 1700, gives 41.2
    // rather than 40, as the outer half of the ring has more area.
    const float distance = std::sqrt(squared);
    return {player.x + distance * std::cos(angle), player.y + distance * std::sin(angle), player.z};
}

// Only peds on foot that no script owns count towards the wanted number.
void Population::AddPeds(World& world, Vec3 player) {
    int around = 0;
    world.PedPool().ForEach([&](int handle, const PedRecord& ped) {
        if (ped.scriptOwned || ped.vehicle != 0 || handle == world.PlayerPed()) return;
        if (HorizontalDistance(world.PedPosition(ped), player) <= m_settings.radius) ++around;
    });
    const GridRoute pavements = PathNetwork::Pavements();
    int made = 0;
    for (int attempt = 0; attempt < kSpotAttempts && around < m_settings.peds && made < kPedsPerFrame; ++attempt) {
        if (world.PedPool().Count() + kPedPoolReserve >= kPedPoolSize) return;
        const Vec3 spot = PathNetwork::NearestPedNode(RandomPointAround(player));
        const float distance = HorizontalDistance(spot, player);
        if (distance < m_settings.nearest || distance > m_settings.radius) continue;

        const int model = RandomPedModel(m_random);
        const RouteState route = pavements.Join(spot, RandomCardinalHeading(m_random));
        world.ModelStreaming().MarkLoaded(model);
        const int pedType = ModelCatalogue::IsMalePed(model) ? kPedTypeCivilianMale : kPedTypeCivilianFemale;
        const int handle =
            world.CreatePed(pedType, model, pavements.Position(route, spot.z), HeadingOf(route.direction), false);
        // A negative handle means creation failed; the remaining tries are dropped, and the
        // dereference below relies on this check.
        if (handle < 0) return;
        PedTasks::Wander(*world.Ped(handle), route);
        ++made;
        ++around;
    }
}

void Population::AddVehicles(World& world, Vec3 player) {
    int around = 0;
    world.VehiclePool().ForEach([&](int, const VehicleRecord& vehicle) {
        if (!vehicle.scriptOwned && HorizontalDistance(world.VehiclePosition(vehicle), player) <= m_settings.radius)
            ++around;
    });
    for (int made = 0; around + made < m_settings.vehicles && made < kVehiclesPerFrame; ++made) {
        if (world.VehiclePool().Count() + kVehiclePoolReserve >= kVehiclePoolSize) return;
        // Asks for room for a driver and a full set of passengers before the car is made, so its
        // people cannot eat into the reserve.
        if (world.PedPool().Count() + kPedPoolReserve + kMaxPassengerSeats + 1 >= kPedPoolSize) return;
        AddVehicle(world, player);
    }
}

// Makes at most one car. The distance is measured from the place in the lane, after joining the
// route, since that is where the car will stand.
void Population::AddVehicle(World& world, Vec3 player) {
    const GridRoute roads = PathNetwork::Roads();
    for (int attempt = 0; attempt < kSpotAttempts; ++attempt) {
        const Vec3 node = PathNetwork::NearestCarNode(RandomPointAround(player));
        const RouteState route = roads.Join(node, RandomCardinalHeading(m_random));
        const Vec3 spot = roads.Position(route, node.z);
        const float distance = HorizontalDistance(spot, player);
        if (distance < m_settings.nearest || distance > m_settings.radius) continue;
        bool clear = true;
        // Vehicles of scripts block a spot too, although they are not counted towards the density.
        world.VehiclePool().ForEach([&](int, const VehicleRecord& other) {
            if (HorizontalDistance(world.VehiclePosition(other), spot) < kVehicleClearance) clear = false;
        });
        if (!clear) continue;

        const int model = RandomCarModel(m_random);
        world.ModelStreaming().MarkLoaded(model);
        const int handle = world.CreateVehicle(model, spot, HeadingOf(route.direction), false);
        if (handle < 0) return;
        VehicleRecord& vehicle = *world.Vehicle(handle);
        vehicle.engineOn = true;
        VehicleDriving::Wander(vehicle);
        // Set after Wander, so the route joined above is the one that stands.
        vehicle.route = route;
        vehicle.onRoute = true;
        vehicle.cruiseSpeed = std::uniform_real_distribution<float>(kMinimumCruiseSpeed, kMaximumCruiseSpeed)(m_random);
        // The car starts at its cruise speed instead of pulling away from a standstill.
        vehicle.speed = vehicle.cruiseSpeed;

        const int driverModel = RandomPedModel(m_random);
        world.ModelStreaming().MarkLoaded(driverModel);
        const int driverType = ModelCatalogue::IsMalePed(driverModel) ? kPedTypeCivilianMale : kPedTypeCivilianFemale;
        const int driver = world.CreatePed(driverType, driverModel, spot, vehicle.headingDegrees, false);
        if (driver > 0) world.PutPedInVehicle(driver, handle, 0);
        AddPassengers(world, handle, vehicle.passengerSeats);
        return;
    }
}

// Each seat is drawn on its own, so seat 3 may be taken while seat 1 is empty. A failed creation
// ends the loop, and the count covers those already seated. Seat 0 is the driver's and is not
// touched.
int Population::AddPassengers(World& world, int vehicle, int seats) {
    int added = 0;
    for (int seat = 1; seat <= seats; ++seat) {
        if (!Chance(m_random, seat == 1 ? kFirstPassengerPercent : kOtherPassengerPercent)) continue;
        const int model = RandomPedModel(m_random);
        world.ModelStreaming().MarkLoaded(model);
        const int pedType = ModelCatalogue::IsMalePed(model) ? kPedTypeCivilianMale : kPedTypeCivilianFemale;
        const int ped = world.CreatePed(pedType, model, world.VehiclePosition(*world.Vehicle(vehicle)), 0.0f, false);
        if (ped < 0) break;
        world.PutPedInVehicle(ped, vehicle, seat);
        ++added;
    }
    return added;
}

}  // namespace emu::game
