// The vehicle records: the registry's log lines and removal, documents and irregularity rolls,
// the shown documents of a swapped plate, owners and their validation, seats, the tap button, the
// repair of wrecked traffic, the police unit link and the sphere queries.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/radio_window.h"
#include "bridge/opcode_caller.h"
#include "host/mod_entry.h"
#include "hud/world_widgets.h"
#include "settings/mod_data.h"
#include "stops/trunk.h"
#include "support/checkpoints.h"
#include "support/police_vehicles.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

namespace {

using emu::game::Vec3;

// Runs vehicle records against an emulated game: a test creates cars and peds through game(), lets
// frames pass so the mod hears of them, then reads the Vehicle record, the log lines or the
// commands that were sent. Records come from the Vehicles registry and are looked up by game
// handle, except in the document test, which builds them directly. The order matters: a new car
// has no record until a frame has reported it. The police unit lists and the button switch are
// globals shared by all tests, so TearDown resets them before the base fixture shuts down.
class VehicleTest : public WorldTest {
protected:
    // These globals outlive the fixture. A unit definition or a switched-on button left behind
    // would change the results of whichever test runs next.
    void TearDown() override {
        PoliceVehicles::vehicles.clear();
        PoliceVehicles::helicopters.clear();
        g_canShowCarWidgetAnyTime = false;
        WorldTest::TearDown();
    }

    // Returns -1 for a car whose state cannot be read, so a vanished car fails a health comparison
    // instead of passing on a default value.
    static int HealthOf(int car) {
        emu::game::VehicleState state;
        return game().GetVehicleState(car, state) ? state.health : -1;
    }

    // A tracked car with a driver and passengers (seat 1, 2, ...), all reported to the mod.
    int CarWithOccupants(float ahead, int passengers, std::vector<int>& occupants) {
        // The peds are made three metres nearer than the car and then put straight into their
        // seats. With passengers = 2 the loop fills seats 0, 1 and 2, so occupants[i] is the ped
        // in seat i and occupants[0] is the driver. The tests rely on that index.
        const int car = game().CreateVehicle(kFourSeatCar, InFrontOfPlayer(ahead), 0.0f);
        occupants.clear();
        for (int seat = 0; seat <= passengers; ++seat) {
            const int ped = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(ahead - 3.0f));
            game().PutPedInVehicle(ped, car, seat);
            occupants.push_back(ped);
        }
        // Without this frame the mod has no records yet, and GetVehicle on the returned handle
        // would find nothing.
        Frame();
        return car;
    }
};

// ---- registry ----

TEST_F(VehicleTest, AddingLogsItsStepsAndRemovalFreesButtonTrunkAndCheckpoint) {
    BootReady();
    const int car = game().CreateVehicle(kFourSeatCar, InFrontOfPlayer(9.0f), 0.0f);
    // Cleared after the boot and the creation, so the first and last lines read below belong to
    // the frame that reports the car. Lines in between are left open; only the two ends are fixed.
    emu::log::ClearLines();
    game().AdvanceFrame(33);
    const auto added = LogTexts();
    ASSERT_GE(added.size(), 2u);
    EXPECT_EQ(added.front(), "Vehicles: Adding vehicle");
    EXPECT_EQ(added.back(), "Vehicles: vehicle added");

    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->gameVehicle, game().VehicleObject(car));
    ASSERT_NE(vehicle->trunk, nullptr);
    EXPECT_EQ(vehicle->trunk->vehicleRef, car);
    EXPECT_TRUE(vehicle->trunk->peds.empty());
    ASSERT_NE(vehicle->widget, nullptr);
    // This snapshot is kept for its id, which is the way to find the button again once the record
    // that held the pointer is gone.
    const emu::menu::WidgetView view = ViewOf(vehicle->widget);
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(view.touchEnabled);
    EXPECT_EQ(view.size, 100.0f);
    EXPECT_EQ(view.texturePath, modData->GetFile("assets/widgets/widget_frisk_car.png"));
    ASSERT_NE(vehicle->worldWidget, nullptr);
    // A world widget names its owner by one of two handles, and -1 marks the one that is not used.
    // A car's button therefore has no ped.
    EXPECT_EQ(vehicle->worldWidget->pedRef, -1);
    EXPECT_EQ(vehicle->worldWidget->vehicleRef, car);
    // Registering a handle that already has a record is refused with null, so an existing record
    // is never replaced under those who hold a pointer to it.
    EXPECT_EQ(Vehicles::RegisterVehicle(car), nullptr);

    // A new car has no escort checkpoint, so one is attached here to give the removal something to
    // free.
    vehicle->escortCheckpoint = Checkpoints::CreateCheckpoint(CVector(1.0f, 2.0f, 3.0f));
    emu::log::ClearLines();
    Vehicles::RemoveVehicle(car);
    // The whole log is compared, so this fixes both the order of the clean-up and that nothing
    // else is logged during it.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"deleting widgets", "deleting trunk", "deleting checkpoint"}));
    EXPECT_EQ(Vehicles::GetVehicle(car), nullptr);
    EXPECT_TRUE(Checkpoints::AllCheckpoints.empty());
    emu::menu::WidgetView removed;
    ASSERT_TRUE(FindWidget(view.id, removed));
    EXPECT_TRUE(removed.removed);
    EXPECT_TRUE(game().VehicleExists(car)) << "the game vehicle is not touched";

    // Removal must leave the handle free for use: the same car that was refused above gets a new
    // record now.
    Vehicle* registered = Vehicles::RegisterVehicle(car);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->gameVehicle, game().VehicleObject(car));
}

TEST_F(VehicleTest, DestroyImmediateAndQueuedDestructionWithOccupants) {
    BootReady();
    std::vector<int> occupants;
    const int car = CarWithOccupants(10.0f, 1, occupants);
    const int other = CarNearPlayer(20.0f);
    // The flag decides whether the occupants go with the car. Both requests are only queued here
    // and take effect in the next frame, which is why the checks come after Frame().
    Vehicles::GetVehicle(car)->QueueDestroy(true);
    Vehicles::GetVehicle(other)->QueueDestroy(false);
    Frame();
    EXPECT_FALSE(game().VehicleExists(car));
    EXPECT_FALSE(game().VehicleExists(other));
    EXPECT_EQ(Vehicles::GetVehicle(car), nullptr);
    for (int ped : occupants) {
        EXPECT_FALSE(game().PedExists(ped));
        EXPECT_EQ(Peds::GetPed(ped), nullptr);
    }

    const int third = CarNearPlayer(15.0f);
    // Unlike the queued form, this removes the car and its record before it returns, so no frame
    // is run. The record pointer must not be used afterwards.
    Vehicles::GetVehicle(third)->DestroyImmediate();
    EXPECT_FALSE(game().VehicleExists(third));
    EXPECT_EQ(Vehicles::GetVehicle(third), nullptr);
}

// ---- documents and irregularities ----

TEST_F(VehicleTest, IrregularitiesAreRolledInTheirProportionsAndASwappedPlateShowsOtherPapers) {
    BootReady();
    const int car = CarNearPlayer(10.0f);
    const int count = 3000;
    int stolen = 0, expired = 0, erased = 0, swappedStolen = 0, swappedOther = 0;
    for (int i = 0; i < count; ++i) {
        // Built directly and never registered, so each pass makes a fresh roll for the same car
        // without touching the registry's own record.
        Vehicle vehicle(car, nullptr);
        const VehicleDocInfo& real = vehicle.docs;
        const VehicleDocInfo& shown = vehicle.shownDocs;
        stolen += real.stolen;
        expired += real.docExpired;
        // Erasure depends on theft: an erased chassis number on a car that is not stolen would be
        // a contradiction, so the rate further down is measured against stolen cars alone.
        if (vehicle.chassisErased) {
            EXPECT_TRUE(real.stolen) << "only stolen vehicles have their chassis number erased";
        }
        erased += vehicle.chassisErased;
        (real.stolen ? swappedStolen : swappedOther) += vehicle.swappedPlate;
        // A swapped plate must change all three identifiers together and show neither
        // irregularity, even when the real papers are stolen or expired. Without a swap the shown
        // papers must match the real ones field by field.
        if (vehicle.swappedPlate) {
            EXPECT_NE(shown.plate, real.plate);
            EXPECT_NE(shown.chassis, real.chassis);
            EXPECT_NE(shown.renavam, real.renavam);
            EXPECT_FALSE(shown.stolen);
            EXPECT_FALSE(shown.docExpired);
        } else {
            EXPECT_EQ(shown.plate, real.plate);
            EXPECT_EQ(shown.chassis, real.chassis);
            EXPECT_EQ(shown.renavam, real.renavam);
            EXPECT_EQ(shown.stolen, real.stolen);
            EXPECT_EQ(shown.docExpired, real.docExpired);
        }
        // Stops at the first bad record, as the same fault could otherwise be reported up to 3000
        // times. The rates below are then taken from a cut-off sample and mean little.
        if (HasFailure()) break;
    }
    // The margins allow for chance: of 3000 cars about 600 are stolen, and 510 to 690 pass.
    EXPECT_NEAR(stolen / double(count), 0.20, 0.03);
    EXPECT_NEAR(expired / double(count), 0.20, 0.03);
    // Measured against roughly 600 stolen cars instead of 3000, so the sample is smaller and the
    // margin wider.
    EXPECT_NEAR(erased / double(stolen), 0.50, 0.07);
    EXPECT_NEAR(swappedStolen / double(stolen), 0.50, 0.07);
    // A swap is ten times rarer on cars that are not stolen, 5% against 50%, so the two groups are
    // counted apart. One common rate would hide a mix-up between them.
    EXPECT_NEAR(swappedOther / double(count - stolen), 0.05, 0.02);
}

// ---- seats and owners ----

TEST_F(VehicleTest, SeatsOfTheOccupants) {
    BootReady();
    std::vector<int> occupants;
    const int car = CarWithOccupants(10.0f, 2, occupants);
    const int walker = PedNearPlayer(3.0f);
    EXPECT_EQ(Vehicle::GetCurrentSeatOfPed(car, occupants[0]), 0);
    EXPECT_EQ(Vehicle::GetCurrentSeatOfPed(car, occupants[1]), 1);
    EXPECT_EQ(Vehicle::GetCurrentSeatOfPed(car, occupants[2]), 2);
    // A ped outside the car gives -1, which cannot be confused with the driver's seat 0.
    EXPECT_EQ(Vehicle::GetCurrentSeatOfPed(car, walker), -1);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->GetCurrentDriver(), occupants[0]);
    EXPECT_TRUE(vehicle->HasDriver());
    // Passengers come in seat order without the driver, while the occupants list puts the driver
    // first. Both orders are part of the comparison.
    EXPECT_EQ(vehicle->GetCurrentPassengers(), (std::vector<int>{occupants[1], occupants[2]}));
    EXPECT_EQ(vehicle->GetCurrentOccupants(), occupants);
}

TEST_F(VehicleTest, SetOwnersTakesTheCurrentOccupantsAndEveryOwnerKnowsItsSeat) {
    BootReady();
    std::vector<int> occupants;
    const int car = CarWithOccupants(10.0f, 2, occupants);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    // The frame inside CarWithOccupants may already have set this flag, so it is reset to prove
    // that SetOwners sets it itself.
    vehicle->pedsInitialized = false;
    emu::log::ClearLines();
    vehicle->SetOwners();
    EXPECT_EQ(LogTexts().front(), "Vehicle::SetOwners");
    EXPECT_TRUE(vehicle->pedsInitialized);
    EXPECT_TRUE(Logged("[InitializeOnVehicle] START vehicleRef=" + std::to_string(car)));
    EXPECT_EQ(vehicle->driverOwner, occupants[0]);
    EXPECT_EQ(Peds::GetPed(occupants[0])->ownedVehicle, car);
    EXPECT_EQ(vehicle->passengerOwners, (std::vector<int>{occupants[1], occupants[2]}));
    EXPECT_EQ(vehicle->GetOwners(), occupants);

    for (int seat = 0; seat < 3; ++seat) {
        // The start value -7 is neither a seat nor the -1 of a failed search, so a result that was
        // never written shows up.
        int found = -7;
        EXPECT_TRUE(vehicle->GetSeatThatPedBelongs(occupants[seat], found));
        EXPECT_EQ(found, seat);
    }
    int none = 5;
    // This needs a handle that belongs to no owner, so it holds only while the occupants' handles
    // are not consecutive. The 5 must be overwritten with -1 when the search fails.
    EXPECT_FALSE(vehicle->GetSeatThatPedBelongs(occupants[0] + 1, none));
    EXPECT_EQ(none, -1);

    EXPECT_TRUE(vehicle->IsAllOwnersInside());
    EXPECT_FALSE(vehicle->IsAnyOwnersLeavingOrEnteringCar());
    // Ordering the occupants out counts as leaving at once, before anyone has left a seat. One
    // passenger is then taken out directly, and a single missing owner is enough to make
    // IsAllOwnersInside false.
    vehicle->MakeOccupantsLeave();
    EXPECT_TRUE(vehicle->IsAnyOwnersLeavingOrEnteringCar());
    game().RemovePedFromVehicle(occupants[1]);
    EXPECT_FALSE(vehicle->IsAllOwnersInside());

    // An empty car owns nobody.
    const int empty = CarNearPlayer(20.0f);
    Vehicle* emptyVehicle = Vehicles::GetVehicle(empty);
    emptyVehicle->SetOwners();
    EXPECT_EQ(emptyVehicle->driverOwner, -1);
    EXPECT_TRUE(emptyVehicle->passengerOwners.empty());
    // With no owners the answer is false, not true by default, so a caller waiting for the owners
    // to be inside does not go ahead with an empty car.
    EXPECT_FALSE(emptyVehicle->IsAllOwnersInside());
}

TEST_F(VehicleTest, WhenTheDriverOwnerDiesTheFirstLivingPassengerOwnerTakesOver) {
    BootReady();
    std::vector<int> occupants;
    const int car = CarWithOccupants(10.0f, 3, occupants);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetOwners();
    ASSERT_EQ(vehicle->passengerOwners.size(), 3u);

    // The first passenger owner lies injured; the driver's death promotes the second.
    Peds::GetPed(occupants[1])->isInjured = true;
    game().SetPedHealth(occupants[0], 0);
    RunFor(99);  // the death is seen within 100 ms
    EXPECT_EQ(vehicle->driverOwner, occupants[2]);
    EXPECT_EQ(Peds::GetPed(occupants[2])->ownedVehicle, car);
    EXPECT_EQ(vehicle->passengerOwners, std::vector<int>{occupants[3]});

    // A passenger owner that vanished is dropped; with nobody left there is no driver-owner.
    game().DeletePed(occupants[3]);
    vehicle->ValidateOwners();
    EXPECT_EQ(vehicle->driverOwner, occupants[2]);
    EXPECT_TRUE(vehicle->passengerOwners.empty());
    Peds::RemovePed(occupants[2]);
    vehicle->ValidateOwners();
    EXPECT_EQ(vehicle->driverOwner, -1);

    // Nothing changes for a vehicle that no longer exists.
    vehicle->driverOwner = 12345;
    vehicle->passengerOwners = {777};
    game().DeleteVehicle(car);
    vehicle->ValidateOwners();
    EXPECT_EQ(vehicle->driverOwner, 12345);
    EXPECT_EQ(vehicle->passengerOwners, std::vector<int>{777});
}

// The passenger promoted when the driver died stays in charge once the dead driver's injured copy
// takes over his record.
TEST_F(VehicleTest, TheDeadDriversInjuredCopyLeavesThePromotedPassengerInCharge) {
    BootReady();
    LoadModel(kMalePedModel);
    std::vector<int> occupants;
    const int car = CarWithOccupants(10.0f, 2, occupants);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetOwners();
    const std::string driverRg = Peds::GetPed(occupants[0])->rg;

    game().SetPedHealth(occupants[0], 0);
    RunFor(99);
    ASSERT_EQ(vehicle->driverOwner, occupants[1]);
    RunFor(6600);
    ASSERT_EQ(Peds::GetPed(occupants[0]), nullptr) << "the injured copy has taken over";
    bool copied = false;
    for (const auto& entry : Peds::GetPedsMap()) copied = copied || entry.second->rg == driverRg;
    ASSERT_TRUE(copied);

    EXPECT_EQ(vehicle->driverOwner, occupants[1]);
    EXPECT_EQ(vehicle->passengerOwners, std::vector<int>{occupants[2]});
    int seat = -1;
    EXPECT_TRUE(vehicle->GetSeatThatPedBelongs(occupants[1], seat));
    EXPECT_EQ(seat, 0);
}

// Cars and people around the player when the game starts are reported before the first update,
// which is when the police units, names and items are read.
TEST_F(VehicleTest, RecordsMadeBeforeTheDataIsReadGetTheirDefinitionNameAndInventory) {
    // The start-up steps are called one by one instead of through BootReady, because the car and
    // the people have to exist before the first update reads the data.
    OnModPreLoad();
    OnModLoad();
    ASSERT_NE(modData, nullptr);
    // The shipped units, names and items, read at the first update.
    std::filesystem::copy(std::filesystem::path(CORVANE_DATA_SOURCE_DIR) / "data",
                          std::filesystem::path(modData->GetFolder()) / "data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    menu().RaisePlayerReady();
    const int policeCar = game().CreateVehicle(596, InFrontOfPlayer(8.0f), 0.0f);
    std::vector<int> people;
    for (int i = 0; i < 30; ++i)
        people.push_back(game().CreatePed(4, i % 2 ? kMalePedModel : kFemalePedModel, InFrontOfPlayer(4.0f, i * 0.5f)));
    Frame();  // reported first, then the first update reads the data

    Vehicle* vehicle = Vehicles::GetVehicle(policeCar);
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(vehicle->policeData, nullptr) << "a police car that was there from the start is no police car";
    // The record was made while the unit list was still unread, so its link can only have been
    // filled in afterwards.
    EXPECT_EQ(vehicle->policeData->vehicleModelId, 596);
    int carrying = 0;
    for (int handle : people) {
        Ped* ped = Peds::GetPed(handle);
        ASSERT_NE(ped, nullptr);
        // These two are the names a record carries until the name lists are read; finding one here
        // means the record was never completed.
        EXPECT_NE(ped->name, "Nome Masculino");
        EXPECT_NE(ped->name, "Nome Feminino");
        carrying += ped->inventory.items.empty() ? 0 : 1;
    }
    // Items are handed out by chance, so this asks for more than 10 of the 30 instead of for
    // everyone.
    EXPECT_GT(carrying, 10) << "the items any ped may carry were never given out";

    // Records made afterwards are as before, and nothing is handed out twice.
    const auto itemsBefore = Peds::GetPed(people[0])->inventory.items.size();
    const std::string nameBefore = Peds::GetPed(people[0])->name;
    RunFor(500);
    EXPECT_EQ(Peds::GetPed(people[0])->inventory.items.size(), itemsBefore);
    EXPECT_EQ(Peds::GetPed(people[0])->name, nameBefore);
    const int later = CarNearPlayer(20.0f, 0.0f, 596);
    ASSERT_NE(Vehicles::GetVehicle(later), nullptr);
    EXPECT_NE(Vehicles::GetVehicle(later)->policeData, nullptr);
}

TEST_F(VehicleTest, OwnersAreSentBackToTheSeatsTheyOwn) {
    BootReady();
    std::vector<int> occupants;
    const int car = CarWithOccupants(10.0f, 1, occupants);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    vehicle->SetOwners();
    // The owners are put out without changing the ownership, so MakeOwnersEnter has to work from
    // the stored owners and not from who is sitting in the car.
    for (int ped : occupants) game().RemovePedFromVehicle(ped);
    vehicle->MakeOwnersEnter();
    EXPECT_TRUE(vehicle->IsAnyOwnersLeavingOrEnteringCar());
    // The seat each ped is heading for is written to its record as soon as the order is given. The
    // count of two below is one command for each owner.
    EXPECT_EQ(Peds::GetPed(occupants[0])->seat, 0);
    EXPECT_EQ(Peds::GetPed(occupants[1])->seat, 1);
    EXPECT_EQ(CountOpcode(0x05D3), 2u);
}

TEST_F(VehicleTest, OccupantsAreProcessedOnceFromTheFirstUpdate) {
    BootReady();
    std::vector<int> occupants;
    emu::log::ClearLines();
    const int car = CarWithOccupants(10.0f, 1, occupants);
    RunFor(300);
    // The 300 ms cover several updates, so a count of one shows that pedsInitialized stops the
    // later ones from repeating the work.
    EXPECT_EQ(CountLogged("initializing peds of vehicle, from update"), 1u);
    EXPECT_EQ(CountLogged("[InitializeOnVehicle] START vehicleRef=" + std::to_string(car)), 2u)
        << "once for each occupant";
    EXPECT_TRUE(Vehicles::GetVehicle(car)->pedsInitialized);
}

// ---- tap button ----

struct CarButtonCase {
    const char* name;
    // Metres ahead of the player.
    float distance;
    // Copied to the record's own flag, so it affects this car alone, while anyTime goes to the
    // global switch for all cars.
    bool pulledOver;
    bool anyTime;
    bool shown;
};

class CarButtonTest : public VehicleTest, public ::testing::WithParamInterface<CarButtonCase> {};

TEST_P(CarButtonTest, ShownWithinTenMetresOfAStoppedCarOrOfAnyCarWhenSwitchedOn) {
    const CarButtonCase& c = GetParam();
    BootReady();
    const int car = CarNearPlayer(c.distance);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    // Both switches are set after the record exists, and the button changes only when the next
    // frame works out its visibility again.
    vehicle->pulledOver = c.pulledOver;
    g_canShowCarWidgetAnyTime = c.anyTime;
    Frame();
    EXPECT_EQ(ViewOf(vehicle->widget).visible, c.shown);
}

// 9.9 and 10.01 enclose the ten-metre limit. The last case shows that the global switch lifts the
// need for a stopped car but not the distance limit.
INSTANTIATE_TEST_SUITE_P(Cases, CarButtonTest,
                         ::testing::Values(CarButtonCase{"StoppedNear", 9.9f, true, false, true},
                                           CarButtonCase{"StoppedAtTenMetres", 10.01f, true, false, false},
                                           CarButtonCase{"NotStopped", 5.0f, false, false, false},
                                           CarButtonCase{"AnyCarSwitchedOn", 5.0f, false, true, true},
                                           CarButtonCase{"AnyCarButFar", 12.0f, false, true, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- repair ----

struct RepairCase {
    const char* name;
    int health;
    uint32_t aliveMs;  // time the record has been updated before the damage
    // Either 350, meaning a repair took place, or the unchanged health; the test uses 350 to
    // decide whether the log line must appear.
    int expected;
};

class RepairTest : public VehicleTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(RepairTest, WreckedTrafficIsSetBackTo350AtMostOncePerSecond) {
    const RepairCase& c = GetParam();
    BootReady();
    const int car = CarNearPlayer(30.0f);
    // The time before the damage matters: 1000 ms plus the 100 ms frame below passes the
    // one-second mark, whereas 800 ms plus 100 ms does not.
    RunFor(c.aliveMs, 100);
    CommandByID(0x0224, car, c.health);
    emu::log::ClearLines();
    Frame(100);
    EXPECT_EQ(HealthOf(car), c.expected);
    EXPECT_EQ(CountLogged("car health restored"), c.expected == 350 ? 1u : 0u);
}

// 299 is repaired and 300 is not, so the limit lies strictly below 300. The result is 350 whatever
// the damage, as the car at 10 shows.
INSTANTIATE_TEST_SUITE_P(Cases, RepairTest,
                         ::testing::Values(RepairCase{"At299", 299, 1000, 350}, RepairCase{"At300", 300, 1000, 300},
                                           RepairCase{"Burning", 10, 1000, 350},
                                           RepairCase{"TooSoonAfterArriving", 299, 800, 299}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(VehicleTest, ARepairedCarWaitsASecondBeforeTheNextRepairAndTimersStopAt100Seconds) {
    BootReady();
    const int car = CarNearPlayer(30.0f);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    // 1100 ms puts the new record past its first second, so the damage below is repaired in the
    // very next frame.
    RunFor(1100, 100);
    CommandByID(0x0224, car, 100);
    Frame(100);
    ASSERT_EQ(HealthOf(car), 350);
    EXPECT_EQ(vehicle->timeSinceRepair, 0);
    CommandByID(0x0224, car, 100);
    // Ten frames of 100 ms bring the timer from 0 to exactly 1000, which must not yet be enough;
    // the eleventh makes it 1100 and the repair follows.
    RunFor(1000, 100);
    EXPECT_EQ(HealthOf(car), 100) << "1000 ms is not more than a second";
    Frame(100);
    EXPECT_EQ(HealthOf(car), 350);

    // 99990 + 100 would be 100090, so the first frame must cut the value to 100000 and the second
    // must hold it there.
    vehicle->timeAlive = 99990;
    Frame(100);
    EXPECT_EQ(vehicle->timeAlive, 100000);
    Frame(100);
    EXPECT_EQ(vehicle->timeAlive, 100000);
}

// Most cars only drive by: each is asked its health once in 100 ms, a look that comes in a
// different frame for cars made one after another, and a wreck is still mended within 100 ms.
TEST_F(VehicleTest, EachCarIsLookedAtOnceIn100MsAndAWreckIsMendedWithinThem) {
    BootReady();
    std::vector<int> cars;
    for (int i = 0; i < 6; ++i) cars.push_back(CarNearPlayer(30.0f + 5.0f * float(i)));
    RunFor(1100);
    commands.clear();
    for (int frame = 0; frame < 9; ++frame) Frame();  // 297 ms
    std::vector<int> looksPerFrame(9, 0);
    for (int car : cars) {
        int looks = 0;
        for (const auto& command : commands) {
            if (command.opcode == 0x0227 && command.firstInteger == car) ++looks;
        }
        EXPECT_EQ(looks, 3) << "car " << car;
    }
    size_t mostInOneFrame = 0;
    for (uint32_t frame = commands.front().frame; frame <= commands.back().frame; ++frame) {
        const size_t looks = size_t(std::count_if(commands.begin(), commands.end(), [&](const auto& command) {
            return command.opcode == 0x0227 && command.frame == frame;
        }));
        mostInOneFrame = std::max(mostInOneFrame, looks);
    }
    EXPECT_LE(mostInOneFrame, 3u) << "the looks are spread over the frames";

    for (int car : cars) CommandByID(0x0224, car, 100);
    RunFor(99);
    for (int car : cars) EXPECT_EQ(HealthOf(car), 350) << "car " << car;
}

// ---- police units ----

TEST_F(VehicleTest, APoliceModelLinksToItsUnitDefinitionCarsFirst) {
    BootReady();
    PoliceVehicleData car;
    car.vehicleModelId = 596;
    car.name = "car";
    PoliceVehicleData heli;
    heli.vehicleModelId = 497;
    heli.name = "heli";
    // Model 497 now stands in both lists under different names, so the name a car ends up with
    // tells which list was searched first.
    PoliceVehicleData carAlsoHeli = heli;
    carAlsoHeli.name = "car listed as heli";
    // The lists hold copies, so all definitions must be complete before they are added, and added
    // before the cars below are created.
    PoliceVehicles::vehicles.push_back(car);
    PoliceVehicles::vehicles.push_back(carAlsoHeli);
    PoliceVehicles::helicopters.push_back(heli);
    PoliceVehicleData onlyHeli;
    onlyHeli.vehicleModelId = 487;
    onlyHeli.name = "only heli";
    PoliceVehicles::helicopters.push_back(onlyHeli);

    struct Case {
        int model;
        const char* name;  // null: not a police model
    };
    for (const Case& c :
         {Case{596, "car"}, Case{497, "car listed as heli"}, Case{487, "only heli"}, Case{kFourSeatCar, nullptr}}) {
        // Each case gets a new car because the link is read from a new record. Model 487 stands
        // only in the helicopter list and shows that this list is still searched when the first
        // has no match.
        const int handle = CarNearPlayer(20.0f, 0.0f, c.model);
        Vehicle* vehicle = Vehicles::GetVehicle(handle);
        ASSERT_NE(vehicle, nullptr);
        EXPECT_EQ(vehicle->GetModelId(), c.model);
        if (c.name == nullptr) {
            EXPECT_EQ(vehicle->policeData, nullptr);
        } else {
            ASSERT_NE(vehicle->policeData, nullptr);
            EXPECT_EQ(vehicle->policeData->name, c.name);
        }
    }
    Frame();
    EXPECT_TRUE(Checkpoints::AllCheckpoints.empty()) << "no trunk point while nobody is carried";
}

// ---- sphere queries and blips ----

TEST_F(VehicleTest, SphereQueriesIncludeTheEdgeAndTheFirstOfEqualsIsClosest) {
    BootReady();
    const Vec3 centre = InFrontOfPlayer(50.0f);
    // Two cars lie exactly 10 m from the centre, on opposite sides, and the third lies 10.5 m
    // away, so a radius of 10 takes the first two and leaves out the third.
    const int a = game().CreateVehicle(kFourSeatCar, Vec3{centre.x + 10.0f, centre.y, centre.z}, 0.0f);
    const int b = game().CreateVehicle(kFourSeatCar, Vec3{centre.x - 10.0f, centre.y, centre.z}, 0.0f);
    const int c = game().CreateVehicle(kFourSeatCar, Vec3{centre.x, centre.y + 10.5f, centre.z}, 0.0f);
    Frame();
    const CVector middle(centre.x, centre.y, centre.z);

    emu::log::ClearLines();
    const std::vector<Vehicle*> inside = Vehicles::GetAllCarsInSphere(middle, 10.0f);
    // The logged number is the size of the whole registry, not the number of cars found in the
    // sphere.
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"Vehicles count: " + std::to_string(Vehicles::vehicles.Size())});
    ASSERT_EQ(inside.size(), 2u);
    // The result comes in ascending handle order. Min and max are used so that the test does not
    // depend on which car was given the lower handle.
    EXPECT_EQ(inside[0], Vehicles::GetVehicle(std::min(a, b)));
    EXPECT_EQ(inside[1], Vehicles::GetVehicle(std::max(a, b)));

    // Both cars are equally far away, so the tie goes to the one met first, the lower handle.
    EXPECT_EQ(Vehicles::GetClosestVehicle(middle, middle, 10.0f), Vehicles::GetVehicle(std::min(a, b)));
    const CVector nearC(centre.x, centre.y + 9.0f, centre.z);
    // Car c is 10.5 m from middle but only 1.5 m from nearC, while a and b are 10 m and about 13.5
    // m away. Moving the second point alone is enough to make c the closest.
    EXPECT_EQ(Vehicles::GetClosestVehicle(middle, nearC, 11.0f), Vehicles::GetVehicle(c));
    EXPECT_EQ(Vehicles::GetClosestVehicleNotPlayer(middle, nearC, 11.0f), Vehicles::GetVehicle(c));
    EXPECT_EQ(Vehicles::GetClosestVehicle(middle, middle, 9.9f), nullptr);
}

TEST_F(VehicleTest, RemovingBlipsHidesTheOccupantsToo) {
    BootReady();
    std::vector<int> occupants;
    const int car = CarWithOccupants(10.0f, 1, occupants);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    vehicle->ShowBlip(CRGBA(0, 0, 255, 255));
    // The occupants' blips are switched on separately, so that their disappearance below can only
    // come from the call on the vehicle.
    for (int ped : occupants) Peds::GetPed(ped)->ShowBlip(CRGBA(255, 0, 0, 255));
    vehicle->RemoveBlips();
    EXPECT_FALSE(vehicle->blipVisible);
    for (int ped : occupants) EXPECT_FALSE(Peds::GetPed(ped)->blipVisible);

    // The commands recorded so far are dropped, so the counts cover RemoveReferences alone: one
    // for the car and two for its occupants.
    commands.clear();
    vehicle->RemoveReferences();
    EXPECT_EQ(CountOpcode(0x01C3), 1u);
    EXPECT_EQ(CountOpcode(0x01C2), 2u);
}

}  // namespace
