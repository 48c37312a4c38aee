// The behaviours of the backup crews: officers who remove their car far from the player, choose
// the nearest suspect, drive to it, get out near it and act on it as its dispositions say, and
// leave once nobody is wanted; the helicopter crew who follow and fly off; the paramedics who
// revive the injured and drive away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "emulator/game/world.h"
#include "settings/mod_data.h"
#include "support/ai_cop.h"
#include "support/ai_helicopter_cop.h"
#include "support/ai_medic.h"
#include "suspect_fixture.h"

namespace {

using emu::game::Vec3;

// The spot is well away from the world origin, so an x of zero can be read as a vehicle that no
// longer exists.
const Vec3 kSpot{500.0f, 500.0f, 10.0f};
const int kPoliceCar = 596;
const int kPoliceHelicopter = 497;
const int kOfficerSkin = 280;

Vec3 Offset(Vec3 base, float dx, float dy = 0.0f) { return Vec3{base.x + dx, base.y + dy, base.z}; }

bool Has(const std::vector<int>& handles, int handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

class CopAITest : public SuspectTest {
protected:
    void SetUp() override {
        SuspectTest::SetUp();
        game().SetPopulation(false);
        BootWithPlayerRecord();
        game().SetPedPosition(Player(), kSpot);
        // The list is shared by the whole program, so it is emptied before the one helicopter the
        // tests use is entered.
        PoliceVehicles::helicopters.clear();
        PoliceVehicles::helicopters.push_back(PoliceVehicleData());
        PoliceVehicles::helicopters.back().vehicleModelId = kPoliceHelicopter;
        PoliceVehicles::helicopters.back().pedSkinId = kOfficerSkin;
        Frame();
    }

    // A backup unit of the model at the point with `crew` officers aboard, as the spawner makes it.
    Vehicle* BackupUnitAt(Vec3 position, int crew, int model = kPoliceCar) {
        const int car = game().CreateVehicle(model, position, 0.0f);
        // Seat 0 is the driver's, so the first officer made is the one who drives.
        for (int seat = 0; seat < crew; ++seat) {
            const int officer = game().CreatePed(23, kOfficerSkin, position, 0.0f, true);
            game().PutPedInVehicle(officer, car, seat);
        }
        // The mod gets its own record of the car during a frame; looked up before that, the car
        // would not be found.
        Frame();
        Vehicle* vehicle = Vehicles::GetVehicle(car);
        EXPECT_NE(vehicle, nullptr);
        BackupUnits::AddVehicleAsBackup(vehicle, false);
        return vehicle;
    }

    // Gives null when the ped has no behaviour or one of another type, so it also serves to ask
    // which behaviour a ped has.
    template <typename Behaviour>
    static Behaviour* BehaviourOf(int ped) {
        return dynamic_cast<Behaviour*>(Criminals::GetAIOfPed(Peds::GetPed(ped)));
    }

    Ped* WantedPedAt(Vec3 position, bool willSurrender = false, bool willKillCops = false) {
        Ped* ped = TrackedPedAt(position);
        EXPECT_NE(ped, nullptr);
        // The dispositions are fixed before the ped goes on the criminals list, so no officer can
        // pick it while they are still unset.
        SetDispositions(ped, willSurrender, willKillCops);
        Criminals::AddCriminal(ped);
        return ped;
    }

    // A suspect at the wheel of a car at the point, on the criminals list.
    Ped* WantedDriverAt(Vec3 position, int& car) {
        std::vector<int> occupants;
        car = CarWithOccupants(position, 0, occupants);
        Ped* driver = Peds::GetPed(occupants[0]);
        SetDispositions(driver, false, false);
        Criminals::AddCriminal(driver);
        return driver;
    }

    static void StandOutside(int ped, Vec3 position) {
        // The ped leaves the seat at once, with no task to get out, and is then put at the point.
        // The order matters, as a seated ped belongs where its vehicle is.
        game().RemovePedFromVehicle(ped);
        game().SetPedPosition(ped, position);
    }

    // Remembers the present length of the command log. Passed to ArgumentsSince, it limits a check
    // to commands sent later, without clearing the log.
    size_t Mark() const { return commands.size(); }
};

// ---- removal far from the player ----

TEST_F(CopAITest, ACarMoreThanThreeHundredMetresFromThePlayerGoesWithItsCrew) {
    struct Case {
        float away;
        bool removed;
    };
    // Measured from the player's middle, a metre above the road the car is on.
    for (const Case& c : {Case{299.99f, false}, Case{300.5f, true}}) {
        Vehicle* car = BackupUnitAt(Offset(kSpot, 0.0f, 40.0f), 2);
        const int carRef = car->ref;
        const std::vector<int> crew = car->GetOwners();
        game().SetVehiclePosition(carRef, Offset(kSpot, c.away));
        g_pedsToDestroy.clear();
        g_vehiclesToDestroy.clear();
        emu::log::ClearLines();
        const size_t mark = Mark();
        RunBehaviours(33);
        EXPECT_EQ(Has(g_vehiclesToDestroy, carRef), c.removed) << c.away;
        for (int officer : crew) EXPECT_EQ(Has(g_pedsToDestroy, officer), c.removed) << c.away;
        EXPECT_EQ(CountLogged("AICop: Destroy vehicle (too far)"), c.removed ? 1u : 0u) << "once for the crew";
        const auto measured = std::count_if(commands.begin() + long(mark), commands.end(), [&](const auto& command) {
            return command.opcode == 0x0407 && command.firstInteger == carRef;
        });
        EXPECT_EQ(measured, 1) << "the crew of two measures its car once";
        Frame();
        EXPECT_EQ(game().VehiclePosition(carRef).x == 0.0f && !Vehicles::GetVehicle(carRef), c.removed) << c.away;
        if (!c.removed) g_vehiclesToDestroy.push_back(carRef);
        Frame();
    }
}

// ---- the target ----

TEST_F(CopAITest, TheNearestFreeSuspectIsChosenAndAStoppedOneOnlyWhenAlone) {
    Vehicle* car = BackupUnitAt(Offset(kSpot, 0.0f, 5.0f), 1);
    const int officer = car->GetOwners()[0];
    // The suspects are placed around the officer's real position and not the car's, which makes
    // the two at 10 m exactly equally near.
    const Vec3 at = game().PedPosition(officer);
    AICop* cop = BehaviourOf<AICop>(officer);
    ASSERT_NE(cop, nullptr);

    Ped* first = WantedPedAt(Offset(at, 10.0f));
    Ped* second = WantedPedAt(Offset(at, -10.0f));
    cop->FindTarget();
    EXPECT_EQ(cop->targetRef, first->ref) << "equally near: the earlier listed";

    first->canInteract = true;  // stopped
    cop->FindTarget();
    EXPECT_EQ(cop->targetRef, second->ref);
    second->isInjured = true;
    // A free suspect at 40 m is preferred to the stopped and the injured one at 10 m: being free
    // counts before distance.
    Ped* farFree = WantedPedAt(Offset(at, 0.0f, 40.0f));
    cop->FindTarget();
    EXPECT_EQ(cop->targetRef, farFree->ref);
    Criminals::RemoveCriminal(farFree);
    cop->FindTarget();
    EXPECT_EQ(cop->targetRef, first->ref) << "nobody free: the nearest of all";
    Criminals::RemoveCriminal(first);
    Criminals::RemoveCriminal(second);
    cop->FindTarget();
    // With the list empty the old target is dropped and not kept.
    EXPECT_EQ(cop->targetRef, -1);
}

// ---- driving to the target ----

TEST_F(CopAITest, TheDriverChasesACarWithTheSirenAndDrivesToASuspectOnFoot) {
    // The limit is set here so that the speed in the expected order is known: 45 appears there as
    // 45.00.
    CHASE_POLICE_MAX_SPEED = 45;
    int fleeing = 0;
    Ped* driver = WantedDriverAt(Offset(kSpot, 0.0f, 80.0f), fleeing);
    Vehicle* car = BackupUnitAt(Offset(kSpot, 0.0f, 5.0f), 2);
    const size_t mark = Mark();
    // 95 steps of 33 ms make about 3.1 s, just over the 3 s between two searches.
    RunBehaviours(33, 95);  // past the first search
    EXPECT_EQ(car->driveTarget, driver->ref);
    // Each list is compared as a whole, so the siren, style, speed and follow orders must be given
    // once each and not repeated at every step.
    EXPECT_EQ(ArgumentsSince(mark, 0x0397), (std::vector<std::string>{"car=" + std::to_string(car->ref) + " on=1"}));
    EXPECT_EQ(ArgumentsSince(mark, 0x00AE), (std::vector<std::string>{"car=" + std::to_string(car->ref) + " style=2"}));
    EXPECT_EQ(ArgumentsSince(mark, 0x00AD),
              (std::vector<std::string>{"car=" + std::to_string(car->ref) + " speed=45.00"}));
    EXPECT_EQ(ArgumentsSince(mark, 0x07F8), (std::vector<std::string>{"car=" + std::to_string(car->ref) + " target=" +
                                                                      std::to_string(fleeing) + " distance=7.00"}));

    // He runs off on foot: within about 3 s the drive order is renewed towards where he stands.
    StandOutside(driver->ref, Offset(kSpot, 0.0f, 90.0f));
    const size_t afterFoot = Mark();
    RunBehaviours(33, 100);
    const auto driveTo = ArgumentsSince(afterFoot, 0x00A7);
    ASSERT_FALSE(driveTo.empty());
    // The suspect now stands 90 m along y from the spot, and 500 + 90 gives 590. The last order is
    // read, as earlier ones may have been given before he was seen on foot.
    EXPECT_NE(driveTo.back().find("y=590.00"), std::string::npos) << driveTo.back();
    EXPECT_EQ(car->driveTarget, driver->ref);
}

TEST_F(CopAITest, OfficersGetOutNearASuspectOnFootOrInAStoppedCarOnly) {
    struct Case {
        float distance;
        bool suspectInCar;
        float speed;
        bool getOut;
    };
    // At 15 m the officers get out for a suspect on foot or in a car slowed to 1.5, but not for a
    // car still doing 5. At 25 m they stay in even if the suspect stands still.
    const Case cases[] = {
        {15.0f, true, 5.0f, false}, {15.0f, true, 1.5f, true},   {15.0f, false, 0.0f, true},
        {25.0f, true, 0.0f, false}, {25.0f, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        int fleeing = 0;
        Ped* suspect = nullptr;
        if (c.suspectInCar) {
            suspect = WantedDriverAt(Offset(kSpot, c.distance), fleeing);
            game().SetVehicleSpeed(fleeing, c.speed);
        } else {
            suspect = WantedPedAt(Offset(kSpot, c.distance));
        }
        Vehicle* car = BackupUnitAt(kSpot, 2);
        AICop* cop = BehaviourOf<AICop>(car->GetOwners()[0]);
        // The target is set by hand, and as the last target too, so that the step under test
        // starts with a settled target rather than a new one.
        cop->targetRef = suspect->ref;
        cop->lastTargetRef = suspect->ref;
        cop->findTargetTimer = -100000;  // no new search during the test
        const size_t mark = Mark();
        RunBehaviours(33);
        // Two orders to get out, one for each of the two officers aboard.
        EXPECT_EQ(ArgumentsSince(mark, 0x0633).size(), c.getOut ? 2u : 0u)
            << c.distance << (c.suspectInCar ? " in car at " : " on foot ") << c.speed;

        // Clear the stage for the next case.
        for (Vehicle* backup : BackupUnits::backupVehicles) backup->QueueDestroy(true);
        BackupUnits::backupVehicles.clear();
        Criminals::RemoveCriminal(suspect);
        g_pedsToDestroy.push_back(suspect->ref);
        // The number stays 0 when the suspect was on foot and no car was made.
        if (fleeing != 0) g_vehiclesToDestroy.push_back(fleeing);
        Frame();
        Frame();
    }
}

// ---- on foot ----

TEST_F(CopAITest, AnOfficerOnFootAimsAttacksOrFollowsAsTheSuspectsDispositionsSay) {
    struct Case {
        const char* name;
        bool suspectInCar;
        bool willSurrender;
        bool willKillCops;
        bool follows, aims, attacks;
    };
    // Willingness to fight decides first: the officer attacks and neither follows nor aims.
    // Otherwise he follows, and aims as well if the suspect gives up or sits in a car. Of those
    // who do neither, only the one on foot is followed without a gun on him.
    const Case cases[] = {
        {"on foot, gives up", false, true, false, true, true, false},
        {"on foot, fights", false, false, true, false, false, true},
        {"on foot, neither", false, false, false, true, false, false},
        {"in a car, gives up", true, true, false, true, true, false},
        {"in a car, fights", true, false, true, false, false, true},
        {"in a car, neither", true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        int fleeing = 0;
        Ped* suspect =
            c.suspectInCar ? WantedDriverAt(Offset(kSpot, 10.0f), fleeing) : WantedPedAt(Offset(kSpot, 10.0f));
        Vehicle* car = BackupUnitAt(kSpot, 1);
        const int officer = car->GetOwners()[0];
        // The officer stands 7 m from the suspect, who is 10 m from the spot.
        StandOutside(officer, Offset(kSpot, 3.0f));
        AICop* cop = BehaviourOf<AICop>(officer);
        // The helpers that made the suspect set both dispositions to false, so the case's own are
        // put in afterwards.
        SetDispositions(suspect, c.willSurrender, c.willKillCops);
        cop->targetRef = suspect->ref;
        const size_t mark = Mark();
        // The action is called directly, so the result does not depend on timers or on a search
        // for a target.
        cop->DoAction();
        EXPECT_EQ(ArgumentsSince(mark, 0x0850).size(), c.follows ? 1u : 0u) << c.name;
        const auto aims = ArgumentsSince(mark, 0x0635);
        EXPECT_EQ(aims.size(), c.aims ? 1u : 0u) << c.name;
        if (c.aims && !aims.empty()) {
            EXPECT_NE(aims[0].find("time=8000"), std::string::npos) << c.name;
        }
        EXPECT_EQ(ArgumentsSince(mark, 0x05E2).size(), c.attacks ? 1u : 0u) << c.name;

        // An officer still getting in or out is given nothing.
        Peds::GetPed(officer)->waitingToEnterVehicle = true;
        const size_t busy = Mark();
        cop->DoAction();
        EXPECT_EQ(ArgumentsSince(busy, 0x0850).size() + ArgumentsSince(busy, 0x05E2).size(), 0u) << c.name;
        Peds::GetPed(officer)->waitingToEnterVehicle = false;

        for (Vehicle* backup : BackupUnits::backupVehicles) backup->QueueDestroy(true);
        BackupUnits::backupVehicles.clear();
        // The officer was taken out of the car, so he is queued by himself as well as through the
        // car.
        g_pedsToDestroy.push_back(officer);
        Criminals::RemoveCriminal(suspect);
        g_pedsToDestroy.push_back(suspect->ref);
        if (fleeing != 0) g_vehiclesToDestroy.push_back(fleeing);
        Frame();
        Frame();
    }
}

// ---- leaving the scene ----

TEST_F(CopAITest, WithNobodyWantedTheCrewBoardsSwitchesTheSirenOffAndJoinsTheTraffic) {
    // The suspect is there before the crew. With nobody wanted, the officers would begin to leave
    // during the set-up itself.
    Ped* suspect = WantedPedAt(Offset(kSpot, 12.0f));
    Vehicle* car = BackupUnitAt(kSpot, 2);
    const std::vector<int> crew = car->GetOwners();
    StandOutside(crew[0], Offset(kSpot, 4.0f));
    StandOutside(crew[1], Offset(kSpot, -4.0f));
    Frame();
    Criminals::RemoveCriminal(suspect);
    // Marked after the suspect is gone, so the orders checked below belong to the departure.
    const size_t mark = Mark();
    Frame();
    for (int officer : crew) EXPECT_TRUE(BehaviourOf<AICop>(officer)->leavingScene);
    EXPECT_EQ(CountLogged("AICop: Cops leaving scene"), 2u) << "once per officer";
    EXPECT_FALSE(car->blipVisible);
    EXPECT_TRUE(ArgumentsSince(mark, 0x0397).empty()) << "the siren stays on until everyone is in";

    // Time for both officers to walk the 4 m back and take their seats.
    RunFor(8000);
    EXPECT_TRUE(car->IsAllOwnersInside());
    const auto siren = ArgumentsSince(mark, 0x0397);
    ASSERT_FALSE(siren.empty());
    // The first siren order since the departure began must already be the one that switches it
    // off.
    EXPECT_NE(siren[0].find("on=0"), std::string::npos);
    EXPECT_FALSE(ArgumentsSince(mark, 0x00A8).empty()) << "the driver wanders off";
    // The orders show what was asked for; the game's own state shows that the car really drives on
    // by itself and is handed back.
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(car->ref, state));
    EXPECT_TRUE(state.wandering);
    EXPECT_FALSE(state.sirenOn);
    EXPECT_FALSE(state.scriptOwned);
}

TEST_F(CopAITest, ACarDestroyedBeforeItsCrewBoardedEndsTheWaitWithoutActing) {
    Ped* suspect = WantedPedAt(Offset(kSpot, 12.0f));
    Vehicle* car = BackupUnitAt(kSpot, 1);
    StandOutside(car->GetOwners()[0], Offset(kSpot, 4.0f));
    Frame();
    Criminals::RemoveCriminal(suspect);
    // In this frame the officer starts to leave and the wait for boarding begins, which is what
    // the deletion then interrupts.
    Frame();
    const size_t mark = Mark();
    // Deleted in the game directly and not through the mod's queue, so the mod has to notice the
    // loss by itself.
    game().DeleteVehicle(car->ref);
    RunFor(1000);
    EXPECT_TRUE(ArgumentsSince(mark, 0x0397).empty());
    EXPECT_TRUE(ArgumentsSince(mark, 0x00A8).empty());
    // The wait must be gone from the list, not merely silent, or it would go on asking after a car
    // that no longer exists.
    for (const auto* wait : waitFunctions) EXPECT_NE(wait->name, "cops_entercar_to_leave");
}

// ---- the helicopter ----

TEST_F(CopAITest, TheHelicopterFollowsTheSuspectAndFliesOffWhenNobodyIsLeft) {
    Ped* suspect = WantedPedAt(Offset(kSpot, 30.0f));
    const size_t mark = Mark();
    Vehicle* helicopter = BackupUnitAt(Offset(kSpot, 0.0f, 0.0f), 2, kPoliceHelicopter);
    game().SetVehiclePosition(helicopter->ref, Offset(Vec3{kSpot.x, kSpot.y, kSpot.z + 100.0f}, 0.0f));
    // The crew learn their helicopter as it joins the backup, after they started: the first
    // order comes with the first search.
    RunFor(3100);
    const auto follows = ArgumentsSince(mark, 0x0726);
    ASSERT_EQ(follows.size(), 2u) << "each crew member orders it at each search";
    EXPECT_EQ(follows[0], "heli=" + std::to_string(helicopter->ref) + " ped=" + std::to_string(suspect->ref) +
                              " car=-1 radius=16.00");

    Criminals::RemoveCriminal(suspect);
    RunFor(3200);
    for (int crew : helicopter->GetOwners()) EXPECT_TRUE(BehaviourOf<AIHelicopterCop>(crew)->leaving);
    // Sent off to fly (0x04A2), not to land (0x0743) far away, where it would stay in the world.
    const auto flights = ArgumentsSince(mark, 0x04A2);
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_NE(flights[0].find("x=0.00 y=0.00 z=200.00 lowest=200.00 highest=200.00"), std::string::npos) << flights[0];
    EXPECT_TRUE(ArgumentsSince(mark, 0x0743).empty());
    emu::game::VehicleState flight;
    ASSERT_TRUE(game().GetVehicleState(helicopter->ref, flight));
    EXPECT_TRUE(flight.flyingToPoint);
    EXPECT_FALSE(flight.landsAtPoint);
    EXPECT_TRUE(Logged("BottomMessage.SetMessage"));

    const int helicopterRef = helicopter->ref;
    // Far enough from the player: announced and removed.
    game().SetVehiclePosition(helicopterRef, Offset(kSpot, 200.0f));
    RunFor(500);
    EXPECT_EQ(Vehicles::GetVehicle(helicopterRef), nullptr);
    const auto* line = menu().FindElement("bottomMessage");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, "O aguia sumiu");
}

// ---- the paramedics ----

TEST_F(CopAITest, AParamedicLooksForTheInjuredCloserThanFiftyMetresNotYetAttended) {
    Ped* medicRecord = TrackedPedAt(kSpot);
    AIMedic medic;
    // The medic is a bare behaviour tied to a ped at the spot, without an ambulance or a
    // colleague, so the search can be called alone.
    medic.pedRef = medicRecord->ref;
    struct Case {
        float away;
        bool attended;
        bool chosen;
    };
    // Fifty metres is just out of reach and 49.9 is within it. The last one is much nearer, but
    // somebody already attends him.
    for (const Case& c : {Case{50.0f, false, false}, Case{49.9f, false, true}, Case{10.0f, true, false}}) {
        Ped* injured = TrackedPedAt(Offset(kSpot, c.away));
        injured->isInjured = true;
        injured->attended = c.attended;
        medic.FindTarget();
        EXPECT_EQ(medic.targetRef == injured->ref, c.chosen) << c.away;
        // The ped stays in the world but no longer counts as injured, so the next case has one
        // candidate of its own.
        injured->isInjured = false;
    }
}

TEST_F(CopAITest, TheAmbulanceComesWithItsSirenRevivesTheInjuredAndDrivesAway) {
    Ped* injured = TrackedPedAt(Offset(kSpot, 6.0f, 3.0f));
    injured->isInjured = true;
    Ped* second = TrackedPedAt(Offset(kSpot, -6.0f, 3.0f));
    second->isInjured = true;
    const size_t mark = Mark();
    BackupUnits::SpawnMedicUnit(CVector(kSpot.x, kSpot.y, kSpot.z));
    RunFor(1000);
    ASSERT_FALSE(ArgumentsSince(mark, 0x00A5).empty());
    EXPECT_NE(ArgumentsSince(mark, 0x00A5)[0].find("model=416"), std::string::npos);
    EXPECT_TRUE(BackupUnits::backupVehicles.empty()) << "the ambulance is no backup car";
    // Its crew wear the paramedics' own skin, loaded in spite of the model loader's warning.
    const auto crew = ArgumentsSince(mark, 0x0129);
    ASSERT_FALSE(crew.empty());
    EXPECT_NE(crew[0].find("type=23 model=274"), std::string::npos) << crew[0];
    EXPECT_FALSE(ArgumentsSince(mark, 0x0397).empty());

    bool cpr = false;
    for (int t = 0; t < 120000 && (injured->isInjured || second->isInjured); t += 500) {
        RunFor(500);
        for (int handle : game().Peds()) {
            emu::game::PedState state;
            if (game().GetPedState(handle, state) && state.animation == "CPR") cpr = true;
        }
    }
    EXPECT_TRUE(cpr);
    EXPECT_FALSE(injured->isInjured);
    EXPECT_FALSE(second->isInjured);

    // Both done, both aboard: the ambulance leaves, handed back to the game.
    Vehicle* ambulance = nullptr;
    for (const auto& entry : Vehicles::GetVehiclesMap())
        if (entry.second->GetModelId() == 416) ambulance = entry.second;
    ASSERT_NE(ambulance, nullptr);
    for (int t = 0; t < 30000 && !ambulance->leaving; t += 500) RunFor(500);
    EXPECT_TRUE(ambulance->leaving);
    EXPECT_TRUE(ambulance->IsAllOwnersInside());
    EXPECT_TRUE(Logged("AIMedic: todos dentro, indo embora"));
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(ambulance->ref, state));
    EXPECT_TRUE(state.wandering);
    EXPECT_FALSE(state.scriptOwned);
}

TEST_F(CopAITest, TwoParamedicsNeverAttendOneInjuredManTogether) {
    Ped* injured = TrackedPedAt(Offset(kSpot, 6.0f, 3.0f));
    injured->isInjured = true;
    BackupUnits::SpawnMedicUnit(CVector(kSpot.x, kSpot.y, kSpot.z));
    std::vector<Ped*> medics;
    // Waits until both paramedics are on foot in the same sample. A single one is thrown away and
    // the count starts afresh, so the loop ends with two or with none.
    for (int t = 0; t < 60000 && medics.empty(); t += 500) {
        RunFor(500);
        for (const auto& entry : Peds::GetPedsMap()) {
            if (dynamic_cast<AIMedic*>(Criminals::GetAIOfPed(entry.second)) != nullptr && !entry.second->IsInAnyCar())
                medics.push_back(entry.second);
        }
        if (medics.size() < 2) medics.clear();
    }
    ASSERT_EQ(medics.size(), 2u) << "both paramedics got out";
    // Half a second more lets both of them choose a patient.
    RunFor(500);
    const bool firstAttends = medics[0]->medicPatient == injured->ref;
    const bool secondAttends = medics[1]->medicPatient == injured->ref;
    // The two answers must differ, which rules out both of them going to him as well as neither.
    EXPECT_NE(firstAttends, secondAttends) << "exactly one of them goes to him";
    EXPECT_TRUE(injured->attended);
    // The one who was left without a patient must be marked as done; the ambulance cannot be
    // expected to leave while a paramedic still has work.
    EXPECT_TRUE(firstAttends ? medics[1]->medicDone : medics[0]->medicDone) << "the other has nobody to attend";
    // The approach and the revival run to their end, so that no task is left waiting.
    for (int t = 0; t < 30000 && injured->isInjured; t += 500) RunFor(500);
    EXPECT_FALSE(injured->isInjured);
}

// ---- the paramedics reach the injured wherever they lie ----

class MedicArrivalTest : public CopAITest {
protected:
    // A ped killed at the point gives way, six seconds later, to its injured copy lying there.
    Ped* InjuredLyingAt(Vec3 position) {
        Ped* victim = TrackedPedAt(position);
        if (victim == nullptr) return nullptr;
        const int handle = victim->ref;
        game().SetPedHealth(handle, 0);
        RunFor(6500);
        for (const auto& entry : Peds::GetPedsMap()) {
            if (entry.second->isInjured && entry.first != handle &&
                Distance(entry.second->GetPosition(), CVector(position.x, position.y, position.z)) < 1.0)
                return entry.second;
        }
        return nullptr;
    }

    static size_t CountLoggedStarting(const std::string& start) {
        const auto texts = LogTexts();
        return static_cast<size_t>(std::count_if(texts.begin(), texts.end(),
                                                 [&](const std::string& text) { return text.rfind(start, 0) == 0; }));
    }

    static Vehicle* Ambulance() {
        for (const auto& entry : Vehicles::GetVehiclesMap())
            if (entry.second->GetModelId() == 416) return entry.second;
        return nullptr;
    }

    // Runs until every patient is revived and the ambulance has left, or the time is up.
    void RunUntilTheAmbulanceLeaves(const std::vector<int>& patients, int limitMs) {
        for (int t = 0; t < limitMs; t += 500) {
            RunFor(500);
            Vehicle* ambulance = Ambulance();
            const bool allRevived = std::none_of(patients.begin(), patients.end(), [](int handle) {
                Ped* patient = Peds::GetPed(handle);
                return patient != nullptr && patient->isInjured;
            });
            if (allRevived && ambulance != nullptr && ambulance->leaving) return;
        }
    }

    void ExpectRevivedAndGone(const std::vector<int>& patients) {
        for (int handle : patients) {
            Ped* patient = Peds::GetPed(handle);
            ASSERT_NE(patient, nullptr);
            EXPECT_FALSE(patient->isInjured) << "patient " << handle << " was not treated";
        }
        Vehicle* ambulance = Ambulance();
        ASSERT_NE(ambulance, nullptr);
        EXPECT_TRUE(ambulance->leaving) << "the ambulance never left";
    }
};

class MedicArrivalDirectionTest : public MedicArrivalTest, public ::testing::WithParamInterface<int> {};

// One patient lying 8 m from the point the ambulance was called to, in each of eight directions.
TEST_P(MedicArrivalDirectionTest, ThePatientIsTreatedAndTheAmbulanceLeaves) {
    const float angle = static_cast<float>(GetParam()) * 3.14159265f / 4.0f;
    Ped* patient = InjuredLyingAt(Offset(kSpot, 8.0f * std::cos(angle), 8.0f * std::sin(angle)));
    ASSERT_NE(patient, nullptr);
    const std::vector<int> patients = {patient->ref};
    BackupUnits::SpawnMedicUnit(CVector(kSpot.x, kSpot.y, kSpot.z));
    RunUntilTheAmbulanceLeaves(patients, 120000);
    ExpectRevivedAndGone(patients);
    EXPECT_EQ(CountLoggedStarting("AIMedic: patient "), 0u) << "reached on foot, not after the time limit";
}

INSTANTIATE_TEST_SUITE_P(EightDirections, MedicArrivalDirectionTest, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& testCase) {
                             return "At" + std::to_string(testCase.param * 45) + "Degrees";
                         });

TEST_F(MedicArrivalTest, TwoPatientsAreBothTreatedAndTheAmbulanceLeaves) {
    Ped* first = InjuredLyingAt(Offset(kSpot, 5.0f, 6.0f));
    Ped* second = InjuredLyingAt(Offset(kSpot, -8.0f, 0.0f));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::vector<int> patients = {first->ref, second->ref};
    BackupUnits::SpawnMedicUnit(CVector(kSpot.x, kSpot.y, kSpot.z));
    RunUntilTheAmbulanceLeaves(patients, 120000);
    ExpectRevivedAndGone(patients);
    EXPECT_EQ(CountLoggedStarting("AIMedic: patient "), 0u) << "reached on foot, not after the time limit";
}

// The ambulance that has left is removed with its crew once it is more than 300 m from the
// player, as a backup car left behind is; until then it drives on.
TEST_F(MedicArrivalTest, TheAmbulanceThatLeftIsRemovedWithItsCrewOnceFarBehind) {
    Ped* patient = InjuredLyingAt(Offset(kSpot, 6.0f, 0.0f));
    ASSERT_NE(patient, nullptr);
    BackupUnits::SpawnMedicUnit(CVector(kSpot.x, kSpot.y, kSpot.z));
    RunUntilTheAmbulanceLeaves({patient->ref}, 120000);
    Vehicle* ambulance = Ambulance();
    ASSERT_NE(ambulance, nullptr);
    ASSERT_TRUE(ambulance->leaving);
    const int ambulanceRef = ambulance->ref;
    std::vector<int> crew;
    ambulance->ForEachOwner([&](int owner) { crew.push_back(owner); });
    ASSERT_EQ(crew.size(), 2u);

    RunFor(1000);
    EXPECT_TRUE(game().VehicleExists(ambulanceRef)) << "still near the player";
    game().SetPedPosition(Player(), Offset(kSpot, 400.0f, 0.0f));
    RunFor(1000);
    EXPECT_FALSE(game().VehicleExists(ambulanceRef));
    EXPECT_EQ(Vehicles::GetVehicle(ambulanceRef), nullptr);
    for (int medic : crew) {
        EXPECT_FALSE(game().PedExists(medic)) << "paramedic " << medic;
        EXPECT_EQ(Peds::GetPed(medic), nullptr);
    }
}

// A paramedic held where he stands never reaches his patient: twenty seconds after he set off he
// treats him all the same, and the ambulance leaves.
TEST_F(MedicArrivalTest, APatientNotReachedInTwentySecondsIsTreatedAllTheSame) {
    Ped* patient = InjuredLyingAt(Offset(kSpot, 8.0f, 0.0f));
    ASSERT_NE(patient, nullptr);
    const int patientRef = patient->ref;
    BackupUnits::SpawnMedicUnit(CVector(kSpot.x, kSpot.y, kSpot.z));
    Ped* medic = nullptr;
    for (int t = 0; t < 60000 && medic == nullptr; t += 33) {
        Frame();
        for (const auto& entry : Peds::GetPedsMap())
            if (entry.second->medicPatient == patientRef) medic = entry.second;
    }
    ASSERT_NE(medic, nullptr) << "a paramedic set off to the patient";
    const int medicRef = medic->ref;
    game().GetWorld().Ped(medicRef)->frozen = true;

    auto inCpr = [&]() {
        emu::game::PedState state;
        return game().GetPedState(medicRef, state) && state.animation == "CPR";
    };
    RunFor(19500);
    EXPECT_FALSE(inCpr()) << "still on his way";
    EXPECT_TRUE(patient->isInjured);
    RunFor(1500);  // the treatment may wait a few frames for its animation
    EXPECT_TRUE(inCpr()) << "treating the patient he could not reach";
    EXPECT_TRUE(
        Logged("AIMedic: patient " + std::to_string(patientRef) + " not reached in time, treated where he lies"));
    game().GetWorld().Ped(medicRef)->frozen = false;

    RunUntilTheAmbulanceLeaves({patientRef}, 60000);
    ExpectRevivedAndGone({patientRef});
}

}  // namespace
