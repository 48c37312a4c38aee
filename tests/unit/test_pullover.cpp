// Stopping suspects: the targeted-ped refresh, the tap on the pullover widget (the targeted ped
// first, else the nearest vehicle ahead), what a stopped ped or vehicle does by its dispositions,
// and releasing them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "pullover_fixture.h"
#include "stops/escort.h"
#include "stops/trunk.h"
#include "support/chase.h"

namespace {

using emu::game::Vec3;

// The packed colours are compared, so the alpha has to match as well as the red, green and blue.
bool IsRed(CRGBA color) { return color.ToInt() == CRGBA(255, 0, 0, 255).ToInt(); }

// Pending waits are found by name, which lets a test see whether a delayed step is still
// outstanding without running it.
bool HasWait(const std::string& name) {
    return std::any_of(waitFunctions.begin(), waitFunctions.end(),
                       [&](const WaitFunction* wait) { return wait->name == name; });
}

// ---- targeted ped ----

// Each refresh probes every tracked ped once, in increasing handle order, a slice a frame over its
// 300 ms: a full street's probes would make one frame much dearer than the others.
TEST_F(PulloverTest, TheTargetedPedIsLookedForEvery300MsAmongTheTrackedPedsOnly) {
    Boot();
    for (int i = 0; i < 40; ++i) PedWithRecord(Ahead(3.0f + 0.5f * float(i), float(i % 5)), true, false);
    // A ped of the game that the mod no longer tracks: it is no candidate even when targeted.
    const int untracked = game().CreatePed(4, kMalePedModel, Ahead(4.0f, -2.0f));
    Frame();
    Peds::RemovePed(untracked);
    ASSERT_TRUE(game().PedExists(untracked));
    game().SetPlayerTarget(untracked);
    // Whatever was stored before, the end of a refresh without a targeted ped replaces it.
    aimingPed = 1234;
    for (int i = 0; i < 20 && aimingPed == 1234; ++i) Frame(33);
    ASSERT_EQ(aimingPed, -1) << "the targeted ped has no record";

    const std::vector<int> tracked = TrackedHandles();
    ASSERT_GE(tracked.size(), 40u);
    const size_t mostPerFrame = (tracked.size() * 33 + 299) / 300;
    std::vector<int> refresh;
    aimingPed = 1234;
    for (int frame = 0; frame < 10; ++frame) {  // 330 ms: one whole refresh
        probedHandles.clear();
        Frame(33);
        EXPECT_LE(probedHandles.size(), mostPerFrame) << "frame " << frame;
        refresh.insert(refresh.end(), probedHandles.begin(), probedHandles.end());
        if (frame < 9) {
            EXPECT_EQ(aimingPed, 1234) << "kept until the refresh ends";
        }
    }
    EXPECT_EQ(refresh, tracked) << "every tracked ped once, in increasing handle order";
    EXPECT_EQ(std::count(refresh.begin(), refresh.end(), untracked), 0);
    EXPECT_EQ(aimingPed, -1);

    // A long frame takes a slice as long as the frame: here, the whole refresh.
    probedHandles.clear();
    Frame(299);
    Frame(1);
    EXPECT_EQ(probedHandles, tracked);
}

TEST_F(PulloverTest, TheRefreshStoresTheTargetedPedAndTheTapStopsIt) {
    Boot();
    Ped* ped = PedWithRecord(Ahead(3.0f), true, false);
    Ped* later = PedWithRecord(Ahead(5.0f), true, false);
    ASSERT_NE(ped, nullptr);
    ASSERT_NE(later, nullptr);
    // The targeted ped must have the lower handle. Only then is there a tracked ped after him
    // whose absence from the probes proves that the search stopped early.
    ASSERT_LT(ped->ref, later->ref);
    game().SetPlayerTarget(ped->ref);
    probedHandles.clear();

    // 330 ms is longer than the refresh interval, so at least one refresh falls within this step
    // wherever the accumulator stood.
    Step(330);

    EXPECT_EQ(aimingPed, ped->ref);
    std::vector<int> upToTarget;
    for (int handle : TrackedHandles()) {
        if (handle <= ped->ref) upToTarget.push_back(handle);
    }
    EXPECT_EQ(probedHandles, upToTarget) << "the search stops at the targeted handle";
    // The tap uses up the stored handle: it stops that ped and resets the handle to -1, so a
    // second tap before the next refresh would not find him again.
    Pullover::OnClickWidget();
    EXPECT_TRUE(ped->surrendered);
    EXPECT_EQ(aimingPed, -1) << "until the next refresh";
    // The game's own target is cleared too; otherwise the next refresh would store the same ped
    // again.
    game().SetPlayerTarget(0);
    Step(330);
    EXPECT_EQ(aimingPed, -1);
}

// ---- the tap ----

TEST_F(PulloverTest, OnFootTheTargetedPedIsStoppedEvenWithACarAhead) {
    Boot();
    GiveVoice(audioPulloverPed, "pull_over_ped", 400);
    Vehicle* car = CarWithRecords(Ahead(4.0f), 1);
    Ped* ped = PedWithRecord(Ahead(2.0f, 2.0f), true, false);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(ped, nullptr);
    // The handle is stored directly, and no frame runs before the tap, so no refresh can overwrite
    // it. The car 4 m ahead is within reach of the vehicle search and would be stopped if the ped
    // did not come first.
    aimingPed = ped->ref;
    emu::log::ClearLines();

    Pullover::OnClickWidget();

    const auto logs = LogTexts();
    // The size is asserted before three entries are copied out. The log was emptied just before
    // the tap, so these are the first lines it wrote.
    ASSERT_GE(logs.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(logs.begin(), logs.begin() + 3),
              (std::vector<std::string>{"Clicked pullover widget", "TryPulloverOnFoot", "try pullover on foot"}));
    EXPECT_FALSE(Logged("TryPulloverClosestVehicle"));
    EXPECT_TRUE(ped->surrendered);
    EXPECT_TRUE(ped->canInteract);
    EXPECT_EQ(ped->animName, "handsup");
    EXPECT_EQ(ped->animBlock, "PED");
    EXPECT_TRUE(ped->blipVisible);
    EXPECT_TRUE(IsRed(ped->blipColor));
    EXPECT_TRUE(Criminals::IsCriminal(ped));
    EXPECT_EQ(TimesPlayed("pull_over_ped.wav"), 1);
    EXPECT_EQ(aimingPed, -1);
    EXPECT_FALSE(car->pulledOver);
}

// A stored handle uses up the tap even when it has no record. It is reset, and the search does not
// fall back to the car, which stands well within range.
TEST_F(PulloverTest, ATargetedHandleWithoutRecordStopsNobody) {
    Boot();
    Vehicle* car = CarWithRecords(Ahead(4.0f), 0);
    const int untracked = game().CreatePed(4, kMalePedModel, Ahead(2.0f));
    aimingPed = untracked;  // not reported to the mod yet: no record

    Pullover::OnClickWidget();

    EXPECT_EQ(aimingPed, -1);
    EXPECT_FALSE(car->pulledOver);
    EXPECT_TRUE(Criminals::GetCriminals().empty());
}

// One distance case for the vehicle search. The tested cars are empty, so a successful stop shows
// its final message at once.
struct SearchCase {
    const char* name;
    bool playerInCar;
    float carAhead;  // metres from the player
    bool stopped;
};

class PulloverSearchTest : public PulloverTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(PulloverSearchTest, TheNearestVehicleIsLookedForAheadWithinFiveMetres) {
    const SearchCase& c = GetParam();
    Boot();
    if (c.playerInCar) {
        // The player's own car stands at his position and he takes the driver's seat. The frame
        // lets the mod notice this before the tap, which then takes the vehicle branch.
        const int own = game().CreateVehicle(kFourSeatCar, Ahead(0.0f), 0.0f);
        game().PutPedInVehicle(game().PlayerPed(), own, 0);
        Frame();
    }
    Vehicle* car = CarWithRecords(Ahead(c.carAhead), 0);
    ASSERT_NE(car, nullptr);
    emu::log::ClearLines();

    Pullover::OnClickWidget();

    // The log tells which branch ran. Both branches go on to the same search for the closest
    // vehicle and differ in how far ahead they look and in the failure text.
    EXPECT_TRUE(Logged(c.playerInCar ? "TryPulloverFromVehicle" : "TryPulloverOnFoot"));
    EXPECT_TRUE(Logged("TryPulloverClosestVehicle"));
    EXPECT_EQ(car->pulledOver, c.stopped);
    if (c.stopped) {
        EXPECT_EQ(BottomText(), Text("pullover_get_close_to_vehicle"));
    } else {
        EXPECT_EQ(BottomText(), Text(c.playerInCar ? "pullover_from_vehicle_fail" : "pullover_on_foot_fail"));
        // A failed search leaves exactly one message for three seconds and does not mark the car.
        ASSERT_EQ(BottomMessage::Messages.size(), 1u);
        EXPECT_EQ(BottomMessage::Messages[0].time, 3000);
        EXPECT_FALSE(car->blipVisible);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, PulloverSearchTest,
                         // On foot the distance is taken from the middle of the player's body, a
                         // metre above the road the car stands on.
                         ::testing::Values(SearchCase{"OnFootAtTheEdge", false, 8.8f, true},
                                           SearchCase{"OnFootJustOutside", false, 9.5f, false},
                                           SearchCase{"OnFootNearThePlayer", false, 1.0f, true},
                                           SearchCase{"InCarAtTheEdge", true, 12.0f, true},
                                           SearchCase{"InCarJustOutside", true, 12.5f, false},
                                           SearchCase{"InCarTooClose", true, 1.5f, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- stopping a ped ----

struct PedCase {
    const char* name;
    bool injured;
    bool willSurrender;
    bool willKillCops;
    // OnlyInteract leaves the ped unmarked and no criminal. The other two mark him in red and list
    // him as a criminal, but only Surrender makes him raise his hands and stay open to
    // interaction.
    enum { OnlyInteract, Surrender, Attack } outcome;
};

class PulloverPedTest : public PulloverTest, public ::testing::WithParamInterface<PedCase> {};

TEST_P(PulloverPedTest, TheOutcomeFollowsTheDispositions) {
    const PedCase& c = GetParam();
    Boot();
    // The models the first update asks for (the ATMs') stream in before the stop.
    for (int frame = 0; frame < 10; ++frame) Frame();
    GiveVoice(audioPulloverPed, "pull_over_ped", 400);
    Ped* ped = PedWithRecord(Ahead(3.0f), c.willSurrender, c.willKillCops);
    ASSERT_NE(ped, nullptr);
    ped->isInjured = c.injured;
    commands.clear();

    Pullover::PulloverPed(ped);

    EXPECT_TRUE(ped->canInteract || c.outcome == PedCase::Attack);
    switch (c.outcome) {
        case PedCase::OnlyInteract:
            EXPECT_TRUE(ped->canInteract);
            EXPECT_FALSE(ped->surrendered);
            EXPECT_FALSE(ped->blipVisible);
            EXPECT_FALSE(Criminals::IsCriminal(ped));
            EXPECT_EQ(TimesPlayed("pull_over_ped.wav"), 0);
            EXPECT_TRUE(ped->animName.empty());
            break;
        case PedCase::Surrender:
            EXPECT_TRUE(ped->surrendered);
            EXPECT_EQ(ped->animName, "handsup");
            EXPECT_TRUE(ped->blipVisible);
            EXPECT_TRUE(IsRed(ped->blipColor));
            EXPECT_TRUE(Criminals::IsCriminal(ped));
            EXPECT_EQ(TimesPlayed("pull_over_ped.wav"), 1);
            EXPECT_EQ(CountOpcode(0x05E2), 0u);
            break;
        case PedCase::Attack: {
            EXPECT_FALSE(ped->surrendered);
            EXPECT_FALSE(ped->canInteract);
            EXPECT_TRUE(ped->blipVisible);
            EXPECT_TRUE(IsRed(ped->blipColor));
            EXPECT_TRUE(Criminals::IsCriminal(ped));
            EXPECT_EQ(TimesPlayed("pull_over_ped.wav"), 1);
            // The attack starts at once; the pistol comes when its model is in.
            EXPECT_EQ(ArgumentsOf(0x0247), (std::vector<std::string>{"model=346"}));
            const auto kills = ArgumentsOf(0x05E2);
            ASSERT_FALSE(kills.empty());
            EXPECT_EQ(kills.front(),
                      "ped=" + std::to_string(ped->ref) + " target=" + std::to_string(game().PlayerPed()));
            const int handle = ped->ref;
            Step(1000);
            int ammo = 0;
            EXPECT_TRUE(game().PedHasWeapon(handle, 22, &ammo));
            EXPECT_EQ(ammo, 500);
            break;
        }
    }
}

// The rows give the order of precedence. An injury wins over everything, then willSurrender wins
// over willKillCops. A ped attacks only when he is uninjured, will not surrender and will kill;
// with both flags false he still gives up.
INSTANTIATE_TEST_SUITE_P(Dispositions, PulloverPedTest,
                         ::testing::Values(PedCase{"Injured", true, true, false, PedCase::OnlyInteract},
                                           PedCase{"InjuredWhoWouldAttack", true, false, true, PedCase::OnlyInteract},
                                           PedCase{"GivesUp", false, true, false, PedCase::Surrender},
                                           PedCase{"WantedButHarmless", false, false, false, PedCase::Surrender},
                                           PedCase{"GivingUpWins", false, true, true, PedCase::Surrender},
                                           PedCase{"Attacks", false, false, true, PedCase::Attack}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- stopping a vehicle ----

TEST_F(PulloverTest, AnEmptyVehicleIsMarkedAtOnceWithoutVoiceOrEngineCommand) {
    // Without a driver there is nobody to address, so the stop skips the spoken order and goes
    // straight to the mark and the final message.
    Boot();
    GiveVoice(audioPulloverCar, "pull_over_vehicle", 400);
    Vehicle* car = CarWithRecords(Ahead(6.0f), 0);
    ASSERT_NE(car, nullptr);

    Pullover::PulloverVehicle(car);

    EXPECT_TRUE(car->pulledOver);
    EXPECT_TRUE(car->blipVisible);
    EXPECT_TRUE(IsRed(car->blipColor));
    EXPECT_EQ(BottomText(), Text("pullover_get_close_to_vehicle"));
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].time, 3000);
    // Three seconds outlast the delays of a stop with a driver, so a voice or an engine command
    // queued for later would have shown up by now.
    Step(3000);
    EXPECT_EQ(TimesPlayed("pull_over_vehicle.wav"), 0);
    EXPECT_EQ(CountOpcode(0x02D4), 0u);
}

TEST_F(PulloverTest, ADriverWhoGivesUpStopsAndTheEngineGoesOffASecondLater) {
    Boot();
    GiveVoice(audioPulloverCar, "pull_over_vehicle", 400);
    Vehicle* car = CarWithRecords(Ahead(6.0f), 2, true, true);  // willKillCops plays no part here
    ASSERT_NE(car, nullptr);
    const int handle = car->ref;
    // The engine is switched on first, so that finding it off later proves something. The command
    // log is emptied afterwards to keep this call out of the counts.
    CommandByID(0x0918, handle, 1);
    commands.clear();

    Pullover::PulloverVehicle(car);

    EXPECT_EQ(BottomText(), Text("officer_pullover_vehicle"));
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].time, 3000);
    EXPECT_EQ(TimesPlayed("pull_over_vehicle.wav"), 1);
    EXPECT_TRUE(car->pulledOver);
    EXPECT_TRUE(IsRed(car->blipColor));
    EXPECT_FALSE(Chase::IsVehicleRunningFromCops(car));

    // The engine command is still absent after 900 ms and present after 1100 ms, which places the
    // delay of about one second between the two.
    Step(900);
    EXPECT_EQ(CountOpcode(0x02D4), 0u);
    Step(200);
    EXPECT_EQ(ArgumentsOf(0x02D4), (std::vector<std::string>{"car=" + std::to_string(handle)}));
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(handle, state));
    EXPECT_FALSE(state.engineOn);
    EXPECT_EQ(state.driver, car->GetCurrentDriver()) << "the occupants stay inside";

    // So far 900 + 200 + 1300 = 2400 ms have passed, and the first message still stands. At 2600
    // ms the second has replaced it, before the first one's own 3000 ms were over, and the list
    // still holds a single message.
    Step(1300);  // 2400 ms
    EXPECT_EQ(BottomText(), Text("officer_pullover_vehicle"));
    Step(200);
    EXPECT_EQ(BottomText(), Text("pullover_get_close_to_vehicle"));
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].time, 3000);
}

TEST_F(PulloverTest, ADriverWhoWillNotGiveUpFleesAndTheVehicleStaysUnmarked) {
    Boot();
    GiveVoice(audioPulloverCar, "pull_over_vehicle", 400);
    Vehicle* car = CarWithRecords(Ahead(6.0f), 1, false, false);
    ASSERT_NE(car, nullptr);
    // The log is emptied so that the two SetMessage lines counted below both come from this stop.
    emu::log::ClearLines();

    Pullover::PulloverVehicle(car);

    EXPECT_EQ(TimesPlayed("pull_over_vehicle.wav"), 1);
    // "officer_pullover_vehicle" came first and was replaced at once.
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].text, Text("suspect_ran_away"));
    EXPECT_EQ(BottomMessage::Messages[0].time, 3000);
    EXPECT_EQ(BottomText(), Text("suspect_ran_away"));
    EXPECT_EQ(CountLogged("BottomMessage.SetMessage"), 2u);
    EXPECT_TRUE(Logged("Chase: StartChaseWithVehicle"));
    EXPECT_TRUE(Chase::IsVehicleRunningFromCops(car));
    EXPECT_FALSE(car->pulledOver);
    // The engine step belongs to the surrender alone. Waiting past its one second delay shows that
    // none was queued for a fleeing driver.
    Step(3000);
    EXPECT_EQ(CountOpcode(0x02D4), 0u);
}

// The first stop starts the chase, and the second must change nothing. A repeated start would list
// the car twice, put in another driver and announce the flight again.
TEST_F(PulloverTest, ACarAlreadyFleeingIsNeitherStoppedNorChasedAgain) {
    Boot();
    Vehicle* car = CarWithRecords(Ahead(6.0f), 1, false, false);
    ASSERT_NE(car, nullptr);
    Pullover::PulloverVehicle(car);
    ASSERT_TRUE(Chase::IsVehicleRunningFromCops(car));
    // The driver commands and the criminals are counted after the chase has begun, so the later
    // comparison covers only what the second stop adds.
    const size_t driversMade = CountOpcode(0x0129);
    const size_t criminals = Criminals::GetCriminals().size();
    // The first stop's message is removed, so that any message found later must come from the
    // second.
    BottomMessage::Messages.clear();

    Pullover::PulloverVehicle(car);

    EXPECT_EQ(std::count(Chase::vehiclesInChase.begin(), Chase::vehiclesInChase.end(), car), 1);
    EXPECT_EQ(CountOpcode(0x0129), driversMade) << "no new driver is put in";
    EXPECT_EQ(CountLogged("Chase: StartChaseWithVehicle"), 1u);
    EXPECT_EQ(Criminals::GetCriminals().size(), criminals);
    EXPECT_TRUE(BottomMessage::Messages.empty()) << "the flight is not announced again";
    EXPECT_FALSE(car->pulledOver);
}

// The car the player drives, or left standing beside him, is never the one stopped; another car
// just as near still is.
TEST_F(PulloverTest, ThePlayersOwnCarIsNeverTheStoppedOne) {
    Boot();
    const int player = game().PlayerPed();
    // The car stands 4 m ahead, within reach of the search on foot. The player is seated in it for
    // one frame so that the mod remembers it as his last vehicle.
    const int own = game().CreateVehicle(kFourSeatCar, Ahead(4.0f), 0.0f);
    game().PutPedInVehicle(player, own, 0);
    Frame();
    game().RemovePedFromVehicle(player);
    // Position and heading are set back to the starting values, so the distances given by Ahead
    // hold again once he is out of the car.
    game().SetPedPosition(player, Vec3{kPlayerX, kPlayerY, kPlayerZ});
    game().SetPedHeading(player, 0.0f);
    Frame();
    // This is the condition the exclusion rests on. Without it, a car passed over for another
    // reason could make the test pass.
    ASSERT_EQ(g_lastPlayerVehicle, own);
    ASSERT_NE(Vehicles::GetVehicle(own), nullptr);

    Pullover::OnClickWidget();
    EXPECT_FALSE(Vehicles::GetVehicle(own)->pulledOver);
    EXPECT_EQ(BottomText(), Text("pullover_on_foot_fail"));

    // The own car is still there and a little closer. The search must pass over it and go on to
    // this one instead of giving up.
    Vehicle* other = CarWithRecords(Ahead(4.5f, 1.0f), 0);
    ASSERT_NE(other, nullptr);
    Pullover::OnClickWidget();
    EXPECT_TRUE(other->pulledOver);
    EXPECT_FALSE(Vehicles::GetVehicle(own)->pulledOver);
}

// The driver is still in the car, but his dispositions are kept in the record that is removed
// here. With nothing to decide by, the stop is dropped: no mark, no chase and no delayed engine
// command.
TEST_F(PulloverTest, ADriverWithoutRecordSkipsTheStop) {
    Boot();
    Vehicle* car = CarWithRecords(Ahead(6.0f), 1);
    ASSERT_NE(car, nullptr);
    const int driver = car->GetCurrentDriver();
    Peds::RemovePed(driver);
    ASSERT_TRUE(game().PedExists(driver));

    Pullover::PulloverVehicle(car);

    EXPECT_FALSE(car->pulledOver);
    EXPECT_FALSE(car->blipVisible);
    EXPECT_FALSE(Chase::IsVehicleRunningFromCops(car));
    Step(3000);
    EXPECT_EQ(CountOpcode(0x02D4), 0u);
}

// The delayed steps outlive the stop, so the engine step has to cope with a car that has gone in
// the meantime, while the closing message still appears. The handle is copied first because the
// record may not outlast the car.
TEST_F(PulloverTest, AVehicleGoneBeforeItsEngineWouldBeTurnedOffGetsNoCommand) {
    Boot();
    Vehicle* car = CarWithRecords(Ahead(6.0f), 1);
    ASSERT_NE(car, nullptr);
    const int handle = car->ref;
    Pullover::PulloverVehicle(car);
    car->QueueDestroy(true);

    Step(3000);

    EXPECT_FALSE(game().VehicleExists(handle));
    EXPECT_EQ(CountOpcode(0x02D4), 0u);
    EXPECT_EQ(BottomText(), Text("pullover_get_close_to_vehicle")) << "the message needs no vehicle";
}

// ---- releasing ----

TEST_F(PulloverTest, FreePedUndoesTheStop) {
    Boot();
    GiveVoice(audioFreePed, "all_clear", 300);
    Ped* ped = PedWithRecord(Ahead(3.0f), true, false);
    ASSERT_NE(ped, nullptr);
    Pullover::PulloverPed(ped);
    ASSERT_TRUE(ped->surrendered);
    // The commands of the stop are dropped, so the single 0x0687 expected below must come from the
    // release.
    commands.clear();

    Pullover::FreePed(ped);

    EXPECT_EQ(TimesPlayed("all_clear.wav"), 1);
    EXPECT_FALSE(ped->surrendered);
    EXPECT_FALSE(ped->canInteract);
    EXPECT_FALSE(ped->blipVisible);
    EXPECT_TRUE(ped->animName.empty());
    EXPECT_FALSE(Criminals::IsCriminal(ped));
    EXPECT_EQ(ArgumentsOf(0x0687), (std::vector<std::string>{"ped=" + std::to_string(ped->ref)}));
}

// The release tests share this start: a stopped car standing empty with both of its owners
// outside. The release then leaves a named wait that runs until the owners are seated again.
class PulloverFreeVehicleTest : public PulloverTest {
protected:
    // A stopped car whose two occupants were ordered out and gave up.
    Vehicle* StoppedCarWithOwnersOutside() {
        Vehicle* car = CarWithRecords(Ahead(8.0f), 2);
        if (car == nullptr) return nullptr;
        Pullover::PulloverVehicle(car);
        // The owners are set while both occupants are still in their seats. Once they have left,
        // the car has no occupants to take them from, and the release would not know whom to send
        // back.
        car->SetOwners();
        car->MakeOccupantsLeave();
        for (int owner : car->GetOwners()) {
            Ped* ped = Peds::GetPed(owner);
            // These marks are set by hand in place of a real surrender, which gives FreeVehicle
            // something to undo on each owner.
            Criminals::AddCriminal(ped);
            ped->ShowBlip(CRGBA(255, 0, 0, 255));
            ped->surrendered = true;
            ped->canInteract = true;
        }
        // Getting out takes game time, so up to 300 steps of 33 ms, about 9.9 seconds, are
        // allowed. The loop ends as soon as the car is empty.
        for (int i = 0; i < 300 && !car->GetCurrentOccupants().empty(); ++i) Step(33);
        EXPECT_TRUE(car->GetCurrentOccupants().empty()) << "the occupants did not get out";
        EXPECT_EQ(car->GetOwners().size(), 2u);
        return car;
    }

    // Reaching the limit is not a failure here, so the callers check HasWait again afterwards. A
    // limit of 20000 ms allows at most 607 steps of 33 ms.
    void RunUntilNoWait(int maxMs) {
        for (int passed = 0; passed < maxMs && HasWait("passengers_enter_vehicle_to_free"); passed += 33) Step(33);
    }
};

TEST_F(PulloverFreeVehicleTest, TheOwnersGetBackInAndTheDriverDrivesOff) {
    Boot();
    GiveVoice(audioFreePed, "all_clear", 300);
    Vehicle* car = StoppedCarWithOwnersOutside();
    ASSERT_NE(car, nullptr);
    // The owners are copied before the release, so the checks do not depend on what it does to the
    // car's own list.
    const std::vector<int> owners = car->GetOwners();
    commands.clear();

    Pullover::FreeVehicle(car);

    EXPECT_FALSE(car->pulledOver);
    EXPECT_FALSE(car->blipVisible);
    EXPECT_EQ(TimesPlayed("all_clear.wav"), 1);
    for (int owner : owners) {
        Ped* ped = Peds::GetPed(owner);
        ASSERT_NE(ped, nullptr);
        EXPECT_FALSE(Criminals::IsCriminal(ped));
        EXPECT_FALSE(ped->blipVisible);
        EXPECT_FALSE(ped->surrendered);
        EXPECT_FALSE(ped->canInteract);
    }
    EXPECT_TRUE(HasWait("passengers_enter_vehicle_to_free"));
    // 0x00A8 is the command that sends the car off. It must not be issued while the owners are
    // still outside, or the car would leave without them.
    EXPECT_EQ(CountOpcode(0x00A8), 0u);

    RunUntilNoWait(20000);

    EXPECT_FALSE(HasWait("passengers_enter_vehicle_to_free"));
    EXPECT_EQ(car->GetCurrentOccupants().size(), 2u);
    // Comparing the whole list also proves that the order was given once, although the wait is
    // tested repeatedly.
    EXPECT_EQ(ArgumentsOf(0x00A8), (std::vector<std::string>{"car=" + std::to_string(car->ref)}));
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(car->ref, state));
    EXPECT_TRUE(state.wandering);
}

// A driver in the officer's hands stays with him when the car is released; the passenger takes
// the wheel and drives off alone.
struct CustodyCase {
    const char* name;
    // Each value is a different record of custody: the escorting global, the carrying global, the
    // list of a car's trunk, or the ped's own arrested flag. The release has to respect all four.
    enum { Escorted, Carried, InATrunk, Arrested } how;
};

class FreeVehicleCustodyTest : public PulloverFreeVehicleTest, public ::testing::WithParamInterface<CustodyCase> {
protected:
    void TearDown() override {
        // The escort's follow task ends, and frees itself, once its suspect's record is gone.
        Frame();
        Peds::ForEachPed([](Ped* ped) { Peds::RemovePed(ped->ref); });
        Frame();
        // The records were removed above, so these globals would otherwise carry dangling pointers
        // into the next test. The base class is torn down last, because the frames above still
        // need its game.
        g_escortingPed = nullptr;
        g_carryingPed = nullptr;
        PulloverFreeVehicleTest::TearDown();
    }

    // Puts the driver in the officer's hands as the case says; the record that then stands for him.
    Ped* TakeIntoCustody(Ped* driver) {
        switch (GetParam().how) {
            case CustodyCase::Escorted:
                driver->canInteract = false;
                Escort::EscortPed(driver);
                // The escort may continue with another record than the one passed in, so the
                // pointer it stored is returned and not the argument.
                return g_escortingPed;
            case CustodyCase::Carried: g_carryingPed = driver; return driver;
            case CustodyCase::InATrunk: {
                // The car with the trunk stands 8 m behind the player, apart from the stopped one.
                // The driver's handle is put straight into its trunk list, without playing the
                // loading scene.
                Vehicle* police = CarWithRecords(Ahead(-8.0f), 0);
                if (police == nullptr) return nullptr;
                police->trunk->peds.push_back(driver->ref);
                return driver;
            }
            case CustodyCase::Arrested: driver->arrested = true; return driver;
        }
        return nullptr;
    }
};

TEST_P(FreeVehicleCustodyTest, ASuspectInTheOfficersHandsIsNotSentBackIntoTheReleasedCar) {
    Boot();
    Vehicle* car = StoppedCarWithOwnersOutside();
    ASSERT_NE(car, nullptr);
    // The at call throws when there is no passenger owner, which fails the test instead of reading
    // past the end of the list.
    const int passenger = car->passengerOwners.at(0);
    Ped* held = TakeIntoCustody(Peds::GetPed(car->driverOwner));
    ASSERT_NE(held, nullptr);
    const int heldRef = held->ref;
    Step(100);
    // The driver must still be the registered owner at this point, even if the escort has changed
    // his handle. Otherwise he would be left out simply for not being an owner, and custody would
    // not be tested.
    ASSERT_EQ(car->driverOwner, heldRef) << "he still owns the car";

    Pullover::FreeVehicle(car);
    RunUntilNoWait(20000);

    EXPECT_FALSE(HasWait("passengers_enter_vehicle_to_free"));
    // He must not be in the released car, but he may be in no vehicle or in another one. His blip
    // must also survive, although the release removes it from owners who are let go.
    EXPECT_NE(game().VehicleOfPed(heldRef), car->ref) << "he went back to the wheel";
    EXPECT_TRUE(held->blipVisible) << "he is still the officer's suspect";
    // The passenger had another seat before. He has to end up at the wheel, or the car would have
    // nobody to drive it away.
    EXPECT_EQ(car->GetCurrentDriver(), passenger);
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(car->ref, state));
    EXPECT_TRUE(state.wandering);
    if (GetParam().how == CustodyCase::Escorted) {
        EXPECT_EQ(g_escortingPed, held) << "the escort goes on";
    }
}

INSTANTIATE_TEST_SUITE_P(Custody, FreeVehicleCustodyTest,
                         ::testing::Values(CustodyCase{"Escorted", CustodyCase::Escorted},
                                           CustodyCase{"Carried", CustodyCase::Carried},
                                           CustodyCase{"InATrunk", CustodyCase::InATrunk},
                                           CustodyCase{"Arrested", CustodyCase::Arrested}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PulloverFreeVehicleTest, AVehicleDestroyedBeforeTheOwnersAreBackEndsTheWaitAtItsNextTest) {
    Boot();
    Vehicle* car = StoppedCarWithOwnersOutside();
    ASSERT_NE(car, nullptr);
    const int handle = car->ref;
    Pullover::FreeVehicle(car);
    commands.clear();

    // The car is deleted in the game directly, without telling the mod, so the wait has to find
    // out by itself. The 66 ms allow two steps of 33 ms for that.
    game().DeleteVehicle(handle);
    Step(66);

    EXPECT_FALSE(HasWait("passengers_enter_vehicle_to_free"));
    EXPECT_EQ(CountOpcode(0x00A8), 0u);
}

// Here the driver disappears after the release has already handed out the seats. The passenger
// returns to his own seat and the wait ends, but nobody moves over to the wheel, so the car stays.
// This differs from a driver held in custody, who is left out from the start.
TEST_F(PulloverFreeVehicleTest, NothingDrivesOffWhenTheDriverIsGoneOnceTheOthersAreIn) {
    Boot();
    Vehicle* car = StoppedCarWithOwnersOutside();
    ASSERT_NE(car, nullptr);
    const int driver = car->driverOwner;
    Pullover::FreeVehicle(car);
    game().DeletePed(driver);
    commands.clear();

    RunUntilNoWait(20000);

    EXPECT_FALSE(HasWait("passengers_enter_vehicle_to_free"));
    // One occupant and no driver show that the passenger did get in, so the missing drive command
    // is not due to an unfinished boarding.
    EXPECT_EQ(car->GetCurrentOccupants().size(), 1u);
    EXPECT_FALSE(car->HasDriver());
    EXPECT_EQ(CountOpcode(0x00A8), 0u);
}

}  // namespace
