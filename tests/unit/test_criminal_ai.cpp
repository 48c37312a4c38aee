// The criminal behaviour: the search for the nearest officer within reach, fleeing or attacking as
// the suspect's dispositions say, the bail-out chance of a halted fleeing car, giving up on foot
// after enough time near the police, the leave-vehicle subscription; and the same seen in the
// emulated world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/opcode_caller.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "suspect_fixture.h"

namespace {

using emu::game::Vec3;

// A spot away from everything else, with round numbers so that distances come out exact.
const Vec3 kSpot{500.0f, 500.0f, 10.0f};

// Only the horizontal coordinates change, so with dy left at 0 the distance back to the base is
// exactly |dx|; the boundary cases of 30.0 against 30.01 depend on that.
Vec3 Offset(Vec3 base, float dx, float dy = 0.0f) { return Vec3{base.x + dx, base.y + dy, base.z}; }

// Shared ground for the tests of the behaviour. The minimum surrender time is a global that
// several tests shorten, so the fixture saves it and puts it back; otherwise a value such as 40
// would leak into whichever test runs next.
class CriminalAITest : public SuspectTest {
protected:
    void SetUp() override {
        SuspectTest::SetUp();
        BootWithPlayerRecord();
        // Read after the boot, so that TearDown restores whatever value the boot left in place.
        m_savedMinTime = CHASE_MIN_TIME_TO_SURRENDER;
    }
    void TearDown() override {
        CHASE_MIN_TIME_TO_SURRENDER = m_savedMinTime;
        SuspectTest::TearDown();
    }

    // A suspect on foot at the spot, on the criminals list, with the given dispositions.
    AICriminal* SuspectOnFoot(bool willSurrender, bool willKillCops, Ped** record = nullptr) {
        // The dispositions go onto the record before AddCriminal starts the behaviour. The record
        // itself is handed back through the optional pointer, for tests that later change its
        // flags or need its ref.
        Ped* ped = TrackedPedAt(kSpot);
        EXPECT_NE(ped, nullptr);
        SetDispositions(ped, willSurrender, willKillCops);
        Criminals::AddCriminal(ped);
        if (record != nullptr) *record = ped;
        return CriminalAIOf(ped);
    }

    static void PlacePlayer(Vec3 position) { game().SetPedPosition(Player(), position); }

    // A tracked police car with a tracked officer at the wheel, on the backup list.
    int BackupOfficerAt(Vec3 position) {
        // The car stands 40 units to the side of the officer's position, so a search that measured
        // to the car instead of the officer would give a different answer.
        const int car = game().CreateVehicle(kFourSeatCar, Offset(position, 0.0f, 40.0f), 0.0f);
        const int officer = game().CreatePed(6, kMalePedModel, position);
        game().PutPedInVehicle(officer, car, 0);
        // A frame has to pass before Vehicles has a record for the new car to look up.
        Frame();
        Vehicle* vehicle = Vehicles::GetVehicle(car);
        // The owners are taken while the officer still sits at the wheel. Only afterwards is he
        // taken out and put back at the position, so the unit keeps him as its officer although he
        // is now on foot.
        vehicle->SetOwners();
        game().RemovePedFromVehicle(officer);
        game().SetPedPosition(officer, position);
        BackupUnits::backupVehicles.push_back(vehicle);
        return officer;
    }

    // The speed the game will report for the car, in its own units, whatever their relation to
    // metres per second.
    static void SetReportedSpeed(int car, float gameUnits) {
        // Finds the scale by trial: set 10, read what is reported, then scale in proportion. If 10
        // were reported as 20, asking for 8 would set 8 * 10 / 20 = 4. The assertion keeps a
        // reported 0 out of the division.
        game().SetVehicleSpeed(car, 10.0f);
        const float reportedForTen = Vehicles::GetVehicle(car)->GetSpeed();
        ASSERT_GT(reportedForTen, 0.0f);
        game().SetVehicleSpeed(car, gameUnits * 10.0f / reportedForTen);
    }

    int m_savedMinTime = 0;
};

// ---- the target search ----

TEST_F(CriminalAITest, TheSearchTakesTheNearestUsableOfficerWithinThirtyMetres) {
    struct Case {
        const char* name;
        float distance;
        bool playerInjured;
        bool found;
    };
    // The first two rows fix the limit as inclusive: 30.0 is found and 30.01 is not. The last row
    // differs from the one before it only in the injury, so that alone must rule the player out.
    const Case cases[] = {
        {"at exactly 30.0", 30.0f, false, true},
        {"at 30.01", 30.01f, false, false},
        {"close by", 4.0f, false, true},
        {"injured, close by", 4.0f, true, false},
    };
    Ped* suspect = nullptr;
    AICriminal* ai = SuspectOnFoot(false, false, &suspect);
    ASSERT_NE(ai, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePlayer(Offset(kSpot, c.distance));
        PlayerRecord()->isInjured = c.playerInjured;
        // Any non-zero value will do; it makes the reset to 0 visible, which would otherwise pass
        // unnoticed on a timer that never ran.
        ai->findTargetTimer = 1234;
        emu::log::ClearLines();
        ai->FindTarget();
        EXPECT_TRUE(Logged("AICriminal: FindTarget"));
        EXPECT_EQ(ai->targetRef, c.found ? Player() : -1);
        EXPECT_EQ(ai->findTargetTimer, 0);
        // Asked with the same limit of 30, the closest-officer search must agree with FindTarget,
        // including -1 for nobody.
        EXPECT_EQ(ai->GetClosestCop(30.0f), c.found ? Player() : -1);
    }
    // The last row leaves the player injured, which would hide him from the next two searches.
    // They show that the limit is the argument, again inclusive, and not a fixed 30.
    PlayerRecord()->isInjured = false;
    PlacePlayer(Offset(kSpot, 9.0f));
    EXPECT_EQ(ai->GetClosestCop(9.0f), Player());
    PlacePlayer(Offset(kSpot, 9.01f));
    EXPECT_EQ(ai->GetClosestCop(9.0f), -1);
}

TEST_F(CriminalAITest, BackupOfficersAreCandidatesAfterThePlayerAndMustBeStrictlyNearer) {
    AICriminal* ai = SuspectOnFoot(false, false);
    PlacePlayer(Offset(kSpot, 20.0f));
    // The officer is 10 away against the player's 20, so being listed later does not stop him from
    // winning.
    const int officer = BackupOfficerAt(Offset(kSpot, 0.0f, 10.0f));
    ai->FindTarget();
    EXPECT_EQ(ai->targetRef, officer);

    game().SetPedPosition(officer, Offset(kSpot, 0.0f, 20.0f));
    ai->FindTarget();
    EXPECT_EQ(ai->targetRef, Player()) << "of equally near officers the player, listed first, wins";

    // At 5 he is by far the nearest, so falling back to the player at 20 can only come from the
    // injury flag.
    game().SetPedPosition(officer, Offset(kSpot, 0.0f, 5.0f));
    Peds::GetPed(officer)->isInjured = true;
    ai->FindTarget();
    EXPECT_EQ(ai->targetRef, Player());
}

TEST_F(CriminalAITest, AVanishedBackupCarIsSkippedAndReportedOnlyByTheClosestOfficerSearch) {
    BottomMessage::Messages.clear();
    AICriminal* ai = SuspectOnFoot(false, false);
    PlacePlayer(Offset(kSpot, 20.0f));
    const int officer = BackupOfficerAt(Offset(kSpot, 0.0f, 5.0f));
    // No frame runs between this and the searches, so the backup list still holds the record of a
    // car the game no longer has.
    game().DeleteVehicle(BackupUnits::backupVehicles[0]->ref);  // the record stays for now

    ai->FindTarget();
    EXPECT_EQ(ai->targetRef, Player());
    EXPECT_TRUE(BottomMessage::Messages.empty());

    // Both searches skip the car and settle on the player at 20, although the officer is only 5
    // away. The difference is that this one also posts a message, so the count goes from none to
    // exactly one.
    EXPECT_EQ(ai->GetClosestCop(30.0f), Player());
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].text, "~r~Invalid vehicle 1");
    EXPECT_EQ(BottomMessage::Messages[0].time, 5000);
    // The officer is still in the world, so he was passed over because of his car and not because
    // he had gone.
    EXPECT_TRUE(game().PedExists(officer));
}

TEST_F(CriminalAITest, TheSearchRunsEveryThreeSecondsOfFrameTime) {
    AICriminal* ai = SuspectOnFoot(false, false);
    PlacePlayer(Offset(kSpot, 10.0f));
    emu::log::ClearLines();
    // 29 frames of 100 ms make 2900 ms, one frame short of the search interval; chaseTime confirms
    // the sum. The single frame that follows reaches 3000 and triggers the search.
    RunBehaviours(100, 29);
    EXPECT_FALSE(Logged("AICriminal: FindTarget"));
    EXPECT_EQ(ai->targetRef, -1);
    EXPECT_EQ(ai->chaseTime, 2900);
    RunBehaviours(100);
    EXPECT_EQ(CountLogged("AICriminal: FindTarget"), 1u);
    EXPECT_EQ(ai->targetRef, Player());
    EXPECT_EQ(ai->lastTargetRef, Player());
    EXPECT_EQ(ai->findTargetTimer, 0);
    // The timer went back to 0 with the search, so another 2900 ms must not bring a second one.
    RunBehaviours(100, 29);
    EXPECT_EQ(CountLogged("AICriminal: FindTarget"), 1u);
}

// Suspects listed together fall due together; their searches take turns, one a pass, so that no
// frame takes them all. The one kept waiting searches in the next pass.
TEST_F(CriminalAITest, SearchesFallingDueTogetherTakeTurnsOneAPass) {
    AICriminal* first = SuspectOnFoot(false, false);
    AICriminal* second = SuspectOnFoot(false, false);
    AICriminal* third = SuspectOnFoot(false, false);
    PlacePlayer(Offset(kSpot, 10.0f));
    emu::log::ClearLines();
    RunBehaviours(100, 29);
    EXPECT_FALSE(Logged("AICriminal: FindTarget"));
    for (int pass = 1; pass <= 3; ++pass) {
        RunBehaviours(100);
        EXPECT_EQ(CountLogged("AICriminal: FindTarget"), size_t(pass)) << "pass " << pass;
    }
    for (AICriminal* ai : {first, second, third}) EXPECT_EQ(ai->targetRef, Player());
    RunBehaviours(100);
    EXPECT_EQ(CountLogged("AICriminal: FindTarget"), 3u);
}

TEST_F(CriminalAITest, ATargetIsDroppedOnlyWhenStrictlyFartherThanThirtyMetres) {
    Ped* suspect = nullptr;
    AICriminal* ai = SuspectOnFoot(false, false, &suspect);
    // Both fields are set so that the frame starts with a settled target rather than a newly
    // changed one. Exactly 30.0 then keeps the target and issues no flee command.
    ai->targetRef = ai->lastTargetRef = Player();
    PlacePlayer(Offset(kSpot, 30.0f));
    size_t mark = commands.size();
    RunBehaviours(33);
    EXPECT_EQ(ai->targetRef, Player());
    EXPECT_TRUE(ArgumentsSince(mark, 0x05DD).empty());

    PlacePlayer(Offset(kSpot, 30.01f));
    // The mark is moved forward so that ArgumentsSince sees only the commands of the frame in
    // which the target is dropped.
    mark = commands.size();
    RunBehaviours(33);
    EXPECT_EQ(ai->targetRef, -1);
    EXPECT_EQ(ai->lastTargetRef, -1);
    // Nobody within reach: run from the player.
    EXPECT_EQ(ArgumentsSince(mark, 0x05DD),
              (std::vector<std::string>{"ped=" + std::to_string(suspect->ref) + " threat=" + std::to_string(Player()) +
                                        " radius=30.00 time=-1"}));

    // A ref without a ped behind it has no position to measure, and must end up as no target just
    // like one out of range.
    ai->targetRef = ai->lastTargetRef = 30000;  // a ped that does not exist
    RunBehaviours(33);
    EXPECT_EQ(ai->targetRef, -1);
}

// ---- what the suspect does ----

TEST_F(CriminalAITest, TheActionFollowsTheDispositionsTargetAndSeat) {
    // One row is one state of the suspect together with the single command expected from it. The
    // done column tells a run that reached its end without issuing anything from one that broke
    // off early.
    struct Case {
        const char* name;
        bool willSurrender;
        bool willKillCops;
        bool hasTarget;
        bool inCar;
        bool stopped;
        uint16_t opcode;   // 0: nothing issued
        const char* rest;  // the arguments after the suspect's own
        bool done;
    };
    // Fleeing uses a radius of 30 without a target and 200 with one. A suspect who gives up still
    // runs when nobody is near but does nothing once he has a target, and one in a car gets no
    // command either way. Only the stopped suspect breaks off before the DONE line.
    const Case cases[] = {
        {"no target, on foot", false, false, false, false, false, 0x05DD, "threat=PLAYER radius=30.00 time=-1", true},
        {"no target, on foot, gives up", true, false, false, false, false, 0x05DD, "threat=PLAYER radius=30.00 time=-1",
         true},
        {"target, kills cops", false, true, true, false, false, 0x05E2, "target=PLAYER", true},
        {"target, neither", false, false, true, false, false, 0x05DD, "threat=PLAYER radius=200.00 time=-1", true},
        {"target, gives up", true, false, true, false, false, 0, "", true},
        {"target, in a car", false, true, true, true, false, 0, "", true},
        {"no target, in a car", false, false, false, true, false, 0, "", true},
        {"stopped by the police", false, true, true, false, true, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ped* suspect = TrackedPedAt(kSpot);
        SetDispositions(suspect, c.willSurrender, c.willKillCops);
        // canInteract is the flag that marks a suspect as already stopped by the police.
        suspect->canInteract = c.stopped;
        int car = 0;
        if (c.inCar) {
            car = game().CreateVehicle(kFourSeatCar, Offset(kSpot, 0.0f, 8.0f), 0.0f);
            game().PutPedInVehicle(suspect->ref, car, 0);
        }
        Criminals::AddCriminal(suspect);
        AICriminal* ai = CriminalAIOf(suspect);
        // The target is set by hand, so the row depends on DoAction alone and not on a search or
        // on where the player stands.
        ai->targetRef = c.hasTarget ? Player() : -1;
        emu::log::ClearLines();
        const size_t mark = commands.size();

        ai->DoAction();
        std::vector<std::string> issued = ArgumentsSince(mark, 0x05DD);
        // Flee and attack commands are gathered into one list, so the size check below also
        // catches a command of the other kind issued beside the expected one.
        for (const auto& kill : ArgumentsSince(mark, 0x05E2)) issued.push_back(kill);
        if (c.opcode == 0) {
            // The message after << is evaluated only when the expectation fails, so front() is
            // never called on an empty list.
            EXPECT_TRUE(issued.empty()) << issued.front();
        } else {
            std::string rest = c.rest;
            // The player's ref is known only at run time, so the table holds a placeholder that is
            // filled in here.
            rest.replace(rest.find("PLAYER"), 6, std::to_string(Player()));
            EXPECT_EQ(ArgumentsSince(mark, c.opcode),
                      (std::vector<std::string>{"ped=" + std::to_string(suspect->ref) + " " + rest}));
            EXPECT_EQ(issued.size(), 1u);
        }
        EXPECT_TRUE(Logged("AICriminal: DoAction"));
        EXPECT_EQ(Logged("AICriminal: DoAction DONE"), c.done);

        // Each row cleans up after itself, because the next one puts a new suspect on the same
        // spot.
        Criminals::RemoveCriminal(suspect);
        if (car != 0) game().DeleteVehicle(car);
        game().DeletePed(suspect->ref);
        Frame();
    }
}

TEST_F(CriminalAITest, ADeadOrInjuredSuspectDoesNothing) {
    Ped* suspect = nullptr;
    AICriminal* ai = SuspectOnFoot(false, true, &suspect);
    ai->targetRef = Player();
    // The two reasons are tried one at a time: first injured but alive, then with no health left
    // and the injury flag cleared. Either must be enough by itself to stop DoAction, even for a
    // suspect with a target he would attack.
    suspect->isInjured = true;
    const size_t mark = commands.size();
    ai->DoAction();
    game().SetPedHealth(suspect->ref, 0);
    suspect->isInjured = false;
    ai->DoAction();
    EXPECT_TRUE(ArgumentsSince(mark, 0x05E2).empty());
    EXPECT_TRUE(ArgumentsSince(mark, 0x05DD).empty());
    EXPECT_FALSE(Logged("AICriminal: DoAction DONE"));
}

TEST_F(CriminalAITest, LeavingAVehicleTriggersTheActionOnlyForTheSuspectItself) {
    Ped* suspect = nullptr;
    SuspectOnFoot(false, false, &suspect);
    Ped* other = TrackedPedAt(Offset(kSpot, 50.0f));
    emu::log::ClearLines();
    // The event reaches every listener with the ref of the ped who got out. The suspect's listener
    // logs it first and only then compares the ref, hence one log line but no action.
    g_onPedLeaveVehicle.Emit(other->ref);
    EXPECT_EQ(CountLogged("Ped left vehicle"), 1u);
    EXPECT_FALSE(Logged("AICriminal: DoAction"));

    const size_t mark = commands.size();
    g_onPedLeaveVehicle.Emit(suspect->ref);
    EXPECT_TRUE(Logged("AICriminal: DoAction DONE"));
    // Nobody within reach yet: away from the player.
    EXPECT_EQ(ArgumentsSince(mark, 0x05DD).size(), 1u);
}

// ---- a fleeing car that halts ----

TEST_F(CriminalAITest, AHaltedFleeingCarGivesOneChanceToBailOutAfterTheMinimumTimeNearThePlayer) {
    // rollLow and rollHigh bound the first random roll. rolls says whether a roll may be drawn at
    // all, which is checked apart from whether the occupants get out.
    struct Case {
        const char* name;
        int minimumTime;
        float playerDistance;
        int rollLow, rollHigh;
        bool rolls;
        bool bailsOut;
    };
    // The chance is 20 in 100: a roll of 19 bails out and 20 does not. The player must be strictly
    // nearer than 40. About 2100 ms have passed at the halt, which satisfies a minimum of 1000 but
    // not one of 5000. The rows without a roll are given winning seeds, so staying in the car
    // cannot be put down to luck.
    const Case cases[] = {
        {"roll 0", 1000, 10.0f, 0, 0, true, true},
        {"roll 19", 1000, 10.0f, 19, 19, true, true},
        {"roll 20", 1000, 10.0f, 20, 20, true, false},
        {"roll 99", 1000, 10.0f, 99, 99, true, false},
        {"before the minimum time", 5000, 10.0f, 0, 19, false, false},
        {"the player at 40.0", 1000, 40.0f, 0, 19, false, false},
        {"the player at 39.9", 1000, 39.9f, 0, 19, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHASE_MIN_TIME_TO_SURRENDER = c.minimumTime;
        std::vector<int> occupants;
        const int car = CarWithOccupants(kSpot, 1, occupants);
        for (int occupant : occupants) {
            SetDispositions(Peds::GetPed(occupant), false, false);
            Criminals::AddCriminal(Peds::GetPed(occupant));
        }
        AICriminal* ai = CriminalAIOf(Peds::GetPed(occupants[0]));
        // A behaviour starts with carStopped set, so the car has to be seen moving first;
        // otherwise slowing down would not count as a new halt.
        SetReportedSpeed(car, 10.0f);
        RunBehaviours(100, 20);  // two seconds on the move
        EXPECT_FALSE(ai->carStopped);
        // The distance is laid off from the driver's own position, because rows at 39.9 and 40.0
        // leave no room for the gap between his seat and the car's centre.
        const Vec3 driverAt = game().PedPosition(occupants[0]);
        PlacePlayer(Offset(driverAt, c.playerDistance));

        // Just under 2.0, the speed at which a car still counts as moving.
        SetReportedSpeed(car, 1.9f);
        const unsigned seed = SeedWithFirstRoll(c.rollLow, c.rollHigh);
        srand(seed);
        // The first number of the seed is noted and the seed set again. If the frame draws
        // nothing, the next rand() in the test returns that same number.
        const int firstDraw = rand();
        srand(seed);
        const size_t mark = commands.size();
        RunBehaviours(100);
        EXPECT_TRUE(ai->carStopped);
        // One winning roll empties the car: two occupants, two leave commands. A losing roll or
        // none at all gives 0.
        EXPECT_EQ(ArgumentsSince(mark, 0x0633).size(), c.bailsOut ? 2u : 0u);
        EXPECT_EQ(Peds::GetPed(occupants[1])->waitingToLeaveVehicle, c.bailsOut);
        if (!c.rolls) {
            EXPECT_EQ(rand(), firstDraw) << "no roll was drawn";
        }

        Criminals::RemoveCriminal(Peds::GetPed(occupants[0]));
        Criminals::RemoveCriminal(Peds::GetPed(occupants[1]));
        game().DeleteVehicle(car);
        for (int occupant : occupants) game().DeletePed(occupant);
        Frame();
    }
}

TEST_F(CriminalAITest, ACarThatStaysHaltedGivesNoFurtherChanceButEachNewHaltDoes) {
    // With 40 ms as the minimum, a single frame of 100 ms already satisfies it, so only the halts
    // decide what happens here.
    CHASE_MIN_TIME_TO_SURRENDER = 40;
    std::vector<int> occupants;
    const int car = CarWithOccupants(kSpot, 0, occupants);
    Ped* driver = Peds::GetPed(occupants[0]);
    SetDispositions(driver, false, false);
    Criminals::AddCriminal(driver);
    PlacePlayer(Offset(game().PedPosition(occupants[0]), 15.0f));

    // At the start the car counts as standing: standing on gives nothing.
    const unsigned bail = SeedWithFirstRoll(0, 0);
    srand(bail);
    // The mark is not moved again in this test, so the final check for exactly one command covers
    // all the earlier phases as well.
    size_t mark = commands.size();
    SetReportedSpeed(car, 0.0f);
    RunBehaviours(100, 5);
    EXPECT_TRUE(ArgumentsSince(mark, 0x0633).empty());

    SetReportedSpeed(car, 8.0f);
    RunBehaviours(100, 5);
    // The first real halt gets a losing roll between 50 and 99, which uses up its chance.
    srand(SeedWithFirstRoll(50, 99));
    SetReportedSpeed(car, 0.5f);
    RunBehaviours(100);
    // A winning seed is set before each of the ten frames, so if any of them drew a roll the
    // driver would get out.
    for (int i = 0; i < 10; ++i) {
        srand(bail);
        RunBehaviours(100);
    }
    EXPECT_TRUE(ArgumentsSince(mark, 0x0633).empty()) << "one chance per halt";

    // One frame at exactly 2.0 is enough to end the halt, and the next stop then counts as a new
    // one with its own roll.
    SetReportedSpeed(car, 2.0f);  // 2.0 is moving
    RunBehaviours(100);
    srand(bail);
    SetReportedSpeed(car, 0.0f);
    RunBehaviours(100);
    EXPECT_EQ(ArgumentsSince(mark, 0x0633), (std::vector<std::string>{"ped=" + std::to_string(occupants[0])}));
}

// ---- giving up on foot ----

TEST_F(CriminalAITest, ASuspectOnFootGivesUpAfterFiveSecondsNearPoliceOverSeparateStretches) {
    Ped* suspect = nullptr;
    AICriminal* ai = SuspectOnFoot(false, false, &suspect);
    PlacePlayer(Offset(kSpot, 5.0f));
    // 25 frames of 100 ms at a distance of 5 put 2500 ms on the clock.
    RunBehaviours(100, 25);
    EXPECT_EQ(ai->nearCopTime, 2500);

    // 25 away is too far to count as near. The second it lasts neither adds to the time nor clears
    // it.
    PlacePlayer(Offset(kSpot, 25.0f));
    RunBehaviours(100, 10);
    EXPECT_EQ(ai->nearCopTime, 2500) << "kept while nobody is near";
    EXPECT_FALSE(suspect->surrendered);

    PlacePlayer(Offset(kSpot, 8.0f));
    // 2500 + 2400 = 4900, still short of 5000; the single frame after it completes the time and
    // makes him surrender.
    RunBehaviours(100, 24);
    EXPECT_FALSE(suspect->surrendered);
    RunBehaviours(100);
    EXPECT_EQ(ai->nearCopTime, 5000);
    EXPECT_TRUE(suspect->surrendered);
    EXPECT_TRUE(suspect->canInteract);
    EXPECT_EQ(suspect->animName, "handsup");
    EXPECT_EQ(suspect->animBlock, "PED");
    EXPECT_TRUE(game().IsPedPlayingAnimation(suspect->ref, "handsup"));

    // The player is still 8 away, so the clock stands still because of the surrender and not for
    // want of an officer nearby.
    RunBehaviours(100, 10);
    EXPECT_EQ(ai->nearCopTime, 5000) << "nothing more once given up";
}

TEST_F(CriminalAITest, OnlyASuspectWithNeitherDispositionGivesUpOnFoot) {
    struct Case {
        const char* name;
        bool willSurrender;
        bool willKillCops;
        bool givesUp;
    };
    // Having either disposition keeps this rule out altogether: the clock stays at 0 instead of
    // running without effect.
    const Case cases[] = {
        {"neither", false, false, true},
        {"kills cops", false, true, false},
        {"gives up when stopped", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ped* suspect = nullptr;
        AICriminal* ai = SuspectOnFoot(c.willSurrender, c.willKillCops, &suspect);
        PlacePlayer(Offset(kSpot, 3.0f));
        // 6000 ms is a full second more than needed, so a suspect who has not surrendered by then
        // is not merely late.
        RunBehaviours(100, 60);
        EXPECT_EQ(suspect->surrendered, c.givesUp);
        EXPECT_EQ(ai->nearCopTime, c.givesUp ? 5000 : 0);
        Criminals::RemoveCriminal(suspect);
        game().DeletePed(suspect->ref);
        Frame();
    }
}

TEST_F(CriminalAITest, TheBehaviourStopsListeningWhenDestroyed) {
    Ped* suspect = nullptr;
    SuspectOnFoot(false, false, &suspect);
    // Counted while the suspect's listener is subscribed, so the later count must be exactly one
    // lower.
    const size_t listeners = g_onPedLeaveVehicle.Count();
    game().DeletePed(suspect->ref);
    // Deleting the game ped does not unsubscribe by itself; the next pass over the behaviours
    // destroys this one and takes its listener away.
    RunBehaviours(33);
    EXPECT_EQ(g_onPedLeaveVehicle.Count(), listeners - 1);
    emu::log::ClearLines();
    g_onPedLeaveVehicle.Emit(suspect->ref);
    EXPECT_FALSE(Logged("Ped left vehicle"));
}

// ---- in the emulated world ----

class CriminalAIWorldTest : public CriminalAITest {
protected:
    // Height is left out, so uneven ground does not add to the distance.
    float PlayerDistanceTo(int ped) const {
        const Vec3 a = game().PedPosition(ped);
        const Vec3 b = game().PedPosition(Player());
        return std::hypot(a.x - b.x, a.y - b.y);
    }
};

TEST_F(CriminalAIWorldTest, AfterTheFleeingCarHaltsNearThePlayerTheOccupantsMayBailOutAndRun) {
    CHASE_MIN_TIME_TO_SURRENDER = 40;
    std::vector<int> occupants;
    const int car = CarWithOccupants(game().NearestCarNode(InFrontOfPlayer(30.0f)), 1, occupants);
    for (int occupant : occupants) SetDispositions(Peds::GetPed(occupant), false, false);
    CommandByID(0x0918, car, 1);
    // The test puts nobody on the criminals list itself; it relies on the start of the chase to
    // set the occupants' behaviours going.
    Chase::StartChaseWithVehicle(Vehicles::GetVehicle(car));
    const int driver = game().DriverOfVehicle(car);
    RunFor(2000);

    // The car is brought to a halt with the player right beside it; every draw bails out.
    CommandByID(0x02D4, car);
    const unsigned bail = SeedWithFirstRoll(0, 0);
    // Runs for at most 90 frames and ends early once the driver is out. The player is moved beside
    // the car and the winning seed set again in each frame, since the frame in which the halt is
    // noticed is not known beforehand.
    for (int i = 0; i < 90 && game().VehicleOfPed(driver) == car; ++i) {
        const Vec3 at = game().VehiclePosition(car);
        PlacePlayer(Offset(at, 6.0f));
        srand(bail);
        Frame();
    }
    ASSERT_EQ(game().VehicleOfPed(driver), 0) << "the driver got out";
    // The player was last put 6 units from the car, so more than 15 after these four seconds means
    // they really ran.
    RunFor(4000);
    for (int suspect : {driver, occupants[1]}) {
        EXPECT_EQ(game().VehicleOfPed(suspect), 0);
        EXPECT_GT(PlayerDistanceTo(suspect), 15.0f) << "ran away from the player";
    }
}

TEST_F(CriminalAIWorldTest, ASuspectWhoWillKillCopsAttacksThePlayer) {
    Ped* suspect = TrackedPedAt(InFrontOfPlayer(10.0f));
    SetDispositions(suspect, false, true);
    game().GivePedWeapon(suspect->ref, 22, 100);
    const int healthBefore = game().PedHealth(Player());
    Criminals::AddCriminal(suspect);
    // Just over the three-second search interval, so the first search has run and found the player
    // 10 units ahead.
    RunFor(3100);
    ASSERT_EQ(CriminalAIOf(suspect)->targetRef, Player());
    RunFor(5000);
    EXPECT_LT(game().PedHealth(Player()), healthBefore);
    // He began 10 units away; one who fled instead would have left this range in five seconds.
    EXPECT_LT(PlayerDistanceTo(suspect->ref), 15.0f) << "stays on the attack";
}

}  // namespace
