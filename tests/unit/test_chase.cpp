// Chases: the fleeing driver replaced by a ped of the mod's own with the same record data, the
// flee orders and the configured speed, owners, red blips, armed suspects, the per-frame pruning
// of the list and aborting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bridge/opcode_caller.h"
#include "settings/mod_data.h"
#include "suspect_fixture.h"

namespace {

using emu::game::Vec3;

// Alpha is compared too, so a red that is partly transparent does not pass.
bool IsRed(CRGBA colour) { return colour.r == 255 && colour.g == 0 && colour.b == 0 && colour.a == 255; }

// Starts every test with a booted mod and a player record, and restores the one setting these
// tests change, the chase speed, which is a global and would otherwise leak into later tests.
class ChaseTest : public SuspectTest {
protected:
    void SetUp() override {
        SuspectTest::SetUp();
        BootWithPlayerRecord();
        // Read after booting, so the value put back is the one in force once the mod has started.
        m_savedSpeed = CHASE_VEHICLE_MAX_SPEED;
    }
    void TearDown() override {
        CHASE_VEHICLE_MAX_SPEED = m_savedSpeed;
        SuspectTest::TearDown();
    }

    // Gives -1 when the ped's state cannot be read, so a missing ped does not pass for one with a
    // real model.
    int PedModelOf(int ped) const {
        emu::game::PedState state;
        return game().GetPedState(ped, state) ? state.model : -1;
    }

    // As for a car that was being driven when it was stopped.
    static void StartEngine(int car) { CommandByID(0x0918, car, 1); }

    int m_savedSpeed = 0;
};

TEST_F(ChaseTest, TheDriverIsReplacedByANewPedWithTheSameIdentityAndDocuments) {
    std::vector<int> occupants;
    // One passenger is asked for besides the driver. The list has the driver first and the
    // passenger second.
    const int car = CarWithOccupants(InFrontOfPlayer(20.0f), 1, occupants);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    Ped* oldDriver = Peds::GetPed(occupants[0]);
    ASSERT_NE(oldDriver, nullptr);
    auto knife = std::make_shared<ItemDefinition>();
    knife->name = "knife";
    oldDriver->inventory.items.push_back(InventoryItem{knife, 2});
    // These are copies, because the old driver's record is removed during the chase start and must
    // not be read afterwards.
    const std::string name = oldDriver->name, rg = oldDriver->rg, cpf = oldDriver->cpf;
    const std::string birth = oldDriver->birthDate, category = oldDriver->cnhCategory,
                      validity = oldDriver->cnhValidity;
    const bool wanted = oldDriver->wantedByJustice;
    // Fixes the random side of the suspect: he will neither surrender nor shoot at police, so he
    // flees without being armed.
    SetDispositions(oldDriver, false, false);
    const int oldHandle = occupants[0];
    const int model = PedModelOf(oldHandle);
    // Empties the log so that the line looked for below can only come from this chase.
    emu::log::ClearLines();

    Chase::StartChaseWithVehicle(vehicle);
    EXPECT_TRUE(Logged("Chase: StartChaseWithVehicle"));
    const int newHandle = game().DriverOfVehicle(car);
    ASSERT_GT(newHandle, 0);
    EXPECT_NE(newHandle, oldHandle);
    EXPECT_FALSE(game().PedExists(oldHandle)) << "the old driver is deleted at once";
    EXPECT_EQ(Peds::GetPed(oldHandle), nullptr);
    EXPECT_EQ(PedModelOf(newHandle), model);
    emu::game::PedState newState;
    ASSERT_TRUE(game().GetPedState(newHandle, newState));
    EXPECT_EQ(newState.pedType, 4);

    Ped* newDriver = Peds::GetPed(newHandle);
    ASSERT_NE(newDriver, nullptr);
    EXPECT_EQ(newDriver->ref, newHandle);
    EXPECT_EQ(newDriver->name, name);
    EXPECT_EQ(newDriver->rg, rg);
    EXPECT_EQ(newDriver->cpf, cpf);
    EXPECT_EQ(newDriver->birthDate, birth);
    EXPECT_EQ(newDriver->cnhCategory, category);
    EXPECT_EQ(newDriver->cnhValidity, validity);
    EXPECT_EQ(newDriver->wantedByJustice, wanted);
    EXPECT_FALSE(newDriver->willSurrender);
    ASSERT_EQ(newDriver->inventory.items.size(), 1u);
    // The new driver shares the very same definition object, so the pointers are equal and the
    // item keeps its identity; the amount of 2 moves over with it.
    EXPECT_EQ(newDriver->inventory.items[0].definition, knife);
    EXPECT_EQ(newDriver->inventory.items[0].amount, 2);
    EXPECT_EQ(newDriver->seat, 0);

    // The car's owners and the criminals are the people now inside.
    EXPECT_EQ(vehicle->driverOwner, newHandle);
    // The passenger keeps his handle; only the person at the wheel is exchanged.
    EXPECT_EQ(vehicle->passengerOwners, (std::vector<int>{occupants[1]}));
    EXPECT_EQ(newDriver->ownedVehicle, car);
    Ped* passenger = Peds::GetPed(occupants[1]);
    // The order is checked as well: the driver joins the list before the passenger.
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{newDriver, passenger}));
    EXPECT_NE(CriminalAIOf(newDriver), nullptr);
    EXPECT_NE(CriminalAIOf(passenger), nullptr);
    EXPECT_TRUE(vehicle->blipVisible);
    EXPECT_TRUE(IsRed(vehicle->blipColor));
    for (Ped* ped : {newDriver, passenger}) {
        EXPECT_TRUE(ped->blipVisible);
        EXPECT_TRUE(IsRed(ped->blipColor));
    }
    EXPECT_EQ(Chase::vehiclesInChase, (std::vector<Vehicle*>{vehicle}));
    EXPECT_TRUE(Chase::IsVehicleRunningFromCops(vehicle));
}

TEST_F(ChaseTest, TheCarIsOrderedToFleeAtTheConfiguredSpeed) {
    CHASE_VEHICLE_MAX_SPEED = 37;
    std::vector<int> occupants;
    const int car = CarWithOccupants(InFrontOfPlayer(20.0f), 0, occupants);
    SetDispositions(Peds::GetPed(occupants[0]), false, false);
    // Commands sent while the scene was set up do not count; the checks look only at what is
    // recorded from this position on.
    const size_t mark = commands.size();

    Chase::StartChaseWithVehicle(Vehicles::GetVehicle(car));
    const std::string carArgument = "car=" + std::to_string(car);
    // This command names the old driver's handle, so it is sent before he is replaced.
    EXPECT_EQ(ArgumentsSince(mark, 0x09C9),
              (std::vector<std::string>{"ped=" + std::to_string(occupants[0]) + " " + carArgument}));
    EXPECT_EQ(ArgumentsSince(mark, 0x00AE), (std::vector<std::string>{carArgument + " style=2"}));
    EXPECT_EQ(ArgumentsSince(mark, 0x00A8), (std::vector<std::string>{carArgument}));
    // The whole-number setting reaches the game as a decimal value, 37 becoming 37.00.
    EXPECT_EQ(ArgumentsSince(mark, 0x00AD), (std::vector<std::string>{carArgument + " speed=37.00"}));
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(car, state));
    // Beyond the commands themselves, the emulated car must really have taken on the order and the
    // driving style.
    EXPECT_TRUE(state.wandering);
    EXPECT_EQ(state.drivingStyle, 2);
}

TEST_F(ChaseTest, SuspectsWhoWillKillCopsAreAllArmedOnceThePistolHasLoaded) {
    // Makes a model take three frames to load, so the weapons cannot be handed out in the call
    // that starts the chase.
    game().SetModelLoadFrames(3);
    std::vector<int> occupants;
    const int car = CarWithOccupants(InFrontOfPlayer(20.0f), 2, occupants);
    SetDispositions(Peds::GetPed(occupants[0]), false, true);
    SetDispositions(Peds::GetPed(occupants[1]), false, false);
    SetDispositions(Peds::GetPed(occupants[2]), false, true);
    // Without this the test could pass with a model that was already there, and the waiting would
    // go untested.
    ASSERT_FALSE(game().IsModelLoaded(346));

    Chase::StartChaseWithVehicle(Vehicles::GetVehicle(car));
    // The driver's handle is read again after the start because he has been replaced. The
    // passengers can still be found under their first handles.
    const int driver = game().DriverOfVehicle(car);
    RunFor(500);
    int ammo = 0;
    EXPECT_TRUE(game().PedHasWeapon(driver, 22, &ammo));
    EXPECT_EQ(ammo, 100);
    EXPECT_TRUE(game().PedHasWeapon(occupants[2], 22, &ammo));
    EXPECT_EQ(ammo, 100);
    // The first passenger is not set to shoot at police. He sits between two who are, so arming by
    // seat or arming the whole car would show here.
    EXPECT_FALSE(game().PedHasWeapon(occupants[1], 22));
}

TEST_F(ChaseTest, AVehicleWithoutADriverIsOnlyListed) {
    std::vector<int> occupants;
    const int car = CarWithOccupants(InFrontOfPlayer(20.0f), 1, occupants);
    // The driver steps out; the passenger stays.
    game().RemovePedFromVehicle(occupants[0]);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    const size_t mark = commands.size();

    Chase::StartChaseWithVehicle(vehicle);
    // The vehicle still joins the list, although none of the steps that need a driver take place:
    // no criminals, no blip and no orders.
    EXPECT_EQ(Chase::vehiclesInChase, (std::vector<Vehicle*>{vehicle}));
    EXPECT_TRUE(Criminals::GetCriminals().empty());
    EXPECT_FALSE(vehicle->blipVisible);
    EXPECT_TRUE(ArgumentsSince(mark, 0x00A8).empty());
    EXPECT_TRUE(ArgumentsSince(mark, 0x0129).empty());
    // The man who stepped out is not treated as the driver to be replaced, so he must not be
    // deleted.
    EXPECT_TRUE(game().PedExists(occupants[0]));
}

TEST_F(ChaseTest, TheListDropsVehiclesThatAreGoneAndKeepsTheRestInOrder) {
    std::vector<int> a, b, c;
    const int carA = CarWithOccupants(InFrontOfPlayer(20.0f), 0, a);
    const int carB = CarWithOccupants(InFrontOfPlayer(30.0f), 0, b);
    const int carC = CarWithOccupants(InFrontOfPlayer(40.0f), 0, c);
    Vehicle* vehicleA = Vehicles::GetVehicle(carA);
    Vehicle* vehicleB = Vehicles::GetVehicle(carB);
    Vehicle* vehicleC = Vehicles::GetVehicle(carC);
    for (Vehicle* vehicle : {vehicleA, vehicleB, vehicleC}) Chase::StartChaseWithVehicle(vehicle);
    // Starting again for a car that is already listed adds a second entry. The later checks expect
    // both entries to survive the pruning in their places.
    Chase::StartChaseWithVehicle(vehicleA);
    EXPECT_EQ(Chase::vehiclesInChase, (std::vector<Vehicle*>{vehicleA, vehicleB, vehicleC, vehicleA}));

    game().DeleteVehicle(carB);  // the record stays until the game reports it
    // Here the car is gone from the game but its record still exists, so the pruning has to ask
    // the game and not just the record list.
    Chase::Update();
    EXPECT_EQ(Chase::vehiclesInChase, (std::vector<Vehicle*>{vehicleA, vehicleC, vehicleA}));
    EXPECT_FALSE(Chase::IsVehicleRunningFromCops(vehicleB));

    Vehicles::RemoveVehicle(carC);
    // From here on the pointer refers to a removed record. It may be compared but not read, and
    // the answer must be false even though the list has not been pruned yet.
    EXPECT_FALSE(Chase::IsVehicleRunningFromCops(vehicleC)) << "a freed record is not taken for a chased one";
    Chase::Update();
    EXPECT_EQ(Chase::vehiclesInChase, (std::vector<Vehicle*>{vehicleA, vehicleA}));
    EXPECT_TRUE(Chase::IsVehicleRunningFromCops(vehicleA));
    EXPECT_FALSE(Chase::IsVehicleRunningFromCops(nullptr));
}

TEST_F(ChaseTest, AbortingTakesEveryOccupantOffTheListAndLeavesTheCarsFleeing) {
    std::vector<int> a, b;
    const int carA = CarWithOccupants(InFrontOfPlayer(20.0f), 1, a);
    const int carB = CarWithOccupants(InFrontOfPlayer(40.0f), 0, b);
    Ped* onFoot = TrackedPedAt(InFrontOfPlayer(8.0f));
    for (int car : {carA, carB}) {
        SetDispositions(Peds::GetPed(game().DriverOfVehicle(car)), false, false);
        Chase::StartChaseWithVehicle(Vehicles::GetVehicle(car));
    }
    Criminals::AddCriminal(onFoot);
    // Two people in the first car, one in the second and one on foot.
    ASSERT_EQ(Criminals::GetCriminals().size(), 4u);
    std::vector<Ped*> chased;
    // Collected after the chases have begun, since the handles from the setup still name the
    // drivers who were replaced.
    for (int car : {carA, carB}) {
        for (int occupant : Vehicles::GetVehicle(car)->GetCurrentOccupants()) chased.push_back(Peds::GetPed(occupant));
    }

    Chase::AbortChase();
    EXPECT_TRUE(Chase::vehiclesInChase.empty());
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{onFoot})) << "only the chased occupants leave the list";
    for (Ped* ped : chased) {
        EXPECT_FALSE(ped->blipVisible);
        EXPECT_EQ(Criminals::GetAIOfPed(ped), nullptr);
    }
    for (int car : {carA, carB}) {
        EXPECT_FALSE(Vehicles::GetVehicle(car)->blipVisible);
        emu::game::VehicleState state;
        ASSERT_TRUE(game().GetVehicleState(car, state));
        EXPECT_TRUE(state.wandering) << "the cars keep their orders";
    }
    // The one AI left belongs to the man on foot, who was never part of a chase.
    EXPECT_EQ(AIController::pedsAI.size(), 1u);
}

TEST_F(ChaseTest, AbortingSkipsVehiclesThatAreGone) {
    std::vector<int> a;
    const int car = CarWithOccupants(InFrontOfPlayer(20.0f), 0, a);
    SetDispositions(Peds::GetPed(a[0]), false, false);
    Chase::StartChaseWithVehicle(Vehicles::GetVehicle(car));
    // The record disappears while the list still points to it, so aborting has to notice this
    // before it asks the vehicle for its occupants.
    Vehicles::RemoveVehicle(car);
    Chase::AbortChase();
    EXPECT_TRUE(Chase::vehiclesInChase.empty());
    EXPECT_EQ(Criminals::GetCriminals().size(), 1u) << "nothing can be read from a vehicle that is gone";
}

// ---- in the emulated world ----

TEST_F(ChaseTest, InTheWorldAFleeingCarDrivesOffAtTheConfiguredSpeedWithTheOldName) {
    CHASE_VEHICLE_MAX_SPEED = 12;
    std::vector<int> occupants;
    // The car is placed on the nearest road node, which gives the emulated driver a road to
    // follow.
    const int car = CarWithOccupants(game().NearestCarNode(InFrontOfPlayer(30.0f)), 0, occupants);
    Ped* oldDriver = Peds::GetPed(occupants[0]);
    SetDispositions(oldDriver, false, false);
    const std::string name = oldDriver->name;
    // Noted before the chase, so the distance at the end covers the whole flight.
    const Vec3 start = game().VehiclePosition(car);
    StartEngine(car);

    Chase::StartChaseWithVehicle(Vehicles::GetVehicle(car));
    const int driver = game().DriverOfVehicle(car);
    ASSERT_GT(driver, 0);
    ASSERT_NE(driver, occupants[0]);
    EXPECT_EQ(Peds::GetPed(driver)->name, name);

    float fastest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        Frame();
        // Keeps the highest speed of the 300 frames, because the car also has to gather speed and
        // may slow down on the way. The record is looked up afresh in each frame.
        fastest = std::max(fastest, Vehicles::GetVehicle(car)->GetSpeed());
    }
    // The speed as the game reports it, in the same units the setting is given in.
    EXPECT_NEAR(fastest, 12.0f, 0.5f);
    const Vec3 now = game().VehiclePosition(car);
    // Measures along the ground and leaves height out, so a car that falls or climbs does not
    // count as having driven off.
    EXPECT_GT(std::hypot(now.x - start.x, now.y - start.y), 50.0f);
    EXPECT_EQ(game().DriverOfVehicle(car), driver);
}

}  // namespace
