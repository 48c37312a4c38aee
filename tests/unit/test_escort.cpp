// Escorting a suspect on foot into the back seat and carrying one to a police vehicle's trunk: the
// escort and carry windows, the fresh ped that follows the officer, the follow task's refresh and
// time limit, the seat window and its seat choice, boarding, the carried suspect held in front of
// the player, the trunk search, and the pointers let go when their records disappear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/opcode_caller.h"
#include "custody_fixture.h"
#include "hud/bottom_message.h"
#include "stops/escort.h"
#include "stops/trunk.h"
#include "support/checkpoints.h"

namespace {

using emu::game::Vec3;

class EscortTest : public CustodyTest {
protected:
    // The suspect escorted on foot, through the escort window's follow button.
    Ped* EscortedSuspect(float ahead = 3.0f) {
        Ped* suspect = StoppedSuspect(ahead);
        if (suspect == nullptr) return nullptr;
        Escort::OpenEscortWindow(suspect);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void and this one returns a pointer. Callers therefore check the result for null
        // themselves.
        EXPECT_TRUE(menu().PressButton("escort_follow"));
        EXPECT_NE(g_escortingPed, nullptr);
        // Following replaces the suspect with a new record, and the old one is destroyed by the
        // next frame, so the global is returned and not the local pointer.
        return g_escortingPed;
    }

    // Counterpart for carrying, through the window's carry button. Carrying keeps the same record,
    // so the suspect's own pointer can be returned, unlike after a follow.
    Ped* CarriedSuspect(float ahead = 2.0f) {
        Ped* suspect = StoppedSuspect(ahead);
        if (suspect == nullptr) return nullptr;
        Escort::OpenEscortWindow(suspect);
        EXPECT_TRUE(menu().PressButton("escort_carry"));
        EXPECT_EQ(g_carryingPed, suspect);
        return suspect;
    }

    void PlayerGetsInto(int car) {
        game().PutPedInVehicle(game().PlayerPed(), car, 0);
        // Getting in is noticed by the per-frame code. Without this frame a test would look for
        // the seat window before it had been opened.
        Frame();
    }

    void PlayerGetsOut() {
        game().RemovePedFromVehicle(game().PlayerPed());
        Frame();
    }

    size_t WindowsNamed(const std::string& name) const {
        size_t count = 0;
        // Counts instead of stopping at the first match, so tests can tell one window from two
        // stacked under the same name.
        for (const auto& window : menu().Windows()) count += window.name == name ? 1 : 0;
        return count;
    }

    // The player stands so that the point 1.1 m in front of him, where a carried suspect is
    // held, is the given one.
    // The player's middle at the point's height: in the game a car's position is the middle of its
    // body too, near a ped's; the stand-in's cars stand at the road's height.
    void PlayerHoldsSuspectAt(Vec3 point) {
        game().SetPedHeading(game().PlayerPed(), 0.0f);
        game().SetPedPosition(game().PlayerPed(), Vec3{point.x, point.y - 1.1f, point.z - emu::game::kPedBodyHeight});
    }
};

// ---- the escort window ----

TEST_F(EscortTest, EscortWindowOffersCarryFollowAndCloseAndCloseChangesNothing) {
    BootReady();
    Ped* suspect = StoppedSuspect(3.0f);
    ASSERT_NE(suspect, nullptr);
    Escort::OpenEscortWindow(suspect);

    emu::menu::WindowView window;
    ASSERT_TRUE(TopWindow(window));
    EXPECT_EQ(window.title, Text("window_escort"));
    EXPECT_EQ(window.name, "Escort");
    EXPECT_EQ(window.width, 800.0f);
    EXPECT_EQ(RowTexts(window),
              (std::vector<std::string>{Text("escort_carry"), Text("escort_follow"), "~r~" + Text("close")}));

    // Cleared after the window is open, so the empty list at the end speaks for the close button
    // alone.
    commands.clear();
    EXPECT_TRUE(menu().PressButton("close"));
    EXPECT_TRUE(menu().Windows().empty());
    EXPECT_EQ(g_escortingPed, nullptr);
    EXPECT_EQ(g_carryingPed, nullptr);
    EXPECT_TRUE(suspect->canInteract);
    EXPECT_TRUE(commands.empty());
}

TEST_F(EscortTest, FollowReplacesTheSuspectWithAFreshPedOfTheSamePersonThatFollowsThePlayer) {
    BootReady();
    Ped* suspect = StoppedSuspect(3.0f);
    ASSERT_NE(suspect, nullptr);
    const int oldHandle = suspect->ref;
    const std::string name = suspect->name;
    const std::string rg = suspect->rg;
    const Vec3 before = game().PedPosition(oldHandle);
    emu::game::PedState oldState;
    ASSERT_TRUE(game().GetPedState(oldHandle, oldState));

    Escort::OpenEscortWindow(suspect);
    emu::log::ClearLines();
    commands.clear();
    ASSERT_TRUE(menu().PressButton("escort_follow"));

    EXPECT_TRUE(menu().Windows().empty());
    ASSERT_NE(g_escortingPed, nullptr);
    EXPECT_TRUE(Escort::IsEscortingSomeone());
    const int newHandle = g_escortingPed->ref;
    EXPECT_NE(newHandle, oldHandle);
    EXPECT_EQ(g_escortingPed->name, name);
    EXPECT_EQ(g_escortingPed->rg, rg);
    EXPECT_TRUE(g_escortingPed->surrendered);
    EXPECT_FALSE(g_escortingPed->canInteract);
    EXPECT_TRUE(g_escortingPed->animName.empty());

    // The old ped is lifted out of the way, the new one stands where it stood.
    EXPECT_NEAR(game().PedPosition(oldHandle).z, before.z + 10.0f, 0.01f);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(newHandle, state));
    EXPECT_EQ(state.model, oldState.model);
    EXPECT_EQ(state.pedType, 23);
    EXPECT_NEAR(state.position.x, before.x, 0.01f);
    EXPECT_NEAR(state.position.y, before.y, 0.01f);
    // Created with its feet 0.8 m below the old one's middle.
    EXPECT_NEAR(state.position.z, before.z - 0.8f + emu::game::kPedBodyHeight, 0.01f);
    EXPECT_FALSE(state.scriptOwned) << "the game's hold on the new ped is released";

    const std::vector<std::string> steps = {"1 copy", "2 clear", "3 remove ref", "4 queue destroy", "5 ok"};
    std::vector<std::string> logged;
    for (const std::string& line : LogTexts()) {
        if (std::find(steps.begin(), steps.end(), line) != steps.end()) logged.push_back(line);
    }
    EXPECT_EQ(logged, steps);
    EXPECT_EQ(TopLine(), Text("escort_to_cop_vehicle"));
    const auto follows = ArgumentsOf(0x0850);
    ASSERT_EQ(follows.size(), 1u);
    EXPECT_EQ(follows[0], "ped=" + std::to_string(newHandle) + " target=" + std::to_string(game().PlayerPed()));
    // The follow order comes right after the ped's tasks are cleared.
    std::vector<uint16_t> tail;
    for (size_t i = commands.size() >= 3 ? commands.size() - 3 : 0; i < commands.size(); ++i)
        tail.push_back(commands[i].opcode);
    EXPECT_EQ(tail, (std::vector<uint16_t>{0x0687, 0x01F5, 0x0850}));

    Frame();
    EXPECT_FALSE(game().PedExists(oldHandle));
    EXPECT_EQ(Peds::GetPed(oldHandle), nullptr);
    EXPECT_EQ(g_escortingPed, Peds::GetPed(newHandle));
}

// Steps time in 100 ms frames so that the checks fall just before and just after each limit. The
// clock starts at the button press inside EscortedSuspect, which runs no frame afterwards.
TEST_F(EscortTest, FollowIsRenewedEveryThreeSecondsAndGivesUpAfterSeventySeconds) {
    BootReady();
    Ped* escorted = EscortedSuspect();
    ASSERT_NE(escorted, nullptr);
    const int handle = escorted->ref;
    commands.clear();

    RunFor(2900, 100);
    EXPECT_EQ(CountOpcode(0x0850), 0u);
    // This frame brings the total to 2900 + 100 = 3000 ms, the first renewal.
    Frame(100);
    EXPECT_EQ(CountOpcode(0x0850), 1u) << "renewed at 3 s";

    // Walking to a vehicle is not interrupted by the renewal.
    escorted->waitingToEnterVehicle = true;
    // Covers the next renewal period, up to 6000 ms, with the flag set by hand. The count staying
    // at 1 shows that this renewal was held back.
    RunFor(3000, 100);
    EXPECT_EQ(CountOpcode(0x0850), 1u);
    escorted->waitingToEnterVehicle = false;

    // 6000 ms have passed already (2900 + 100 + 3000), so this ends at exactly 70000 ms, where the
    // escort must still stand. The single frame after it makes 70100 ms and ends the task.
    RunFor(70000 - 6000, 100);
    EXPECT_EQ(g_escortingPed, escorted) << "70 s is still within the limit";
    EXPECT_EQ(TopLine(), Text("escort_to_cop_vehicle"));
    Frame(100);
    EXPECT_EQ(g_escortingPed, nullptr);
    EXPECT_FALSE(Escort::IsEscortingSomeone());
    EXPECT_EQ(TopLine(), "");
    EXPECT_NE(Peds::GetPed(handle), nullptr) << "the suspect stays in the world";
    EXPECT_TRUE(escorted->canInteract) << "his button is back, so he can be escorted again";
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(handle, state));
    EXPECT_EQ(state.task, "none") << "he no longer follows the officer";

    const size_t issued = CountOpcode(0x0850);
    // Six seconds span two renewal periods, so a task still running would have added to the count.
    RunFor(6000, 100);
    EXPECT_EQ(CountOpcode(0x0850), issued) << "the task is over";
}

TEST_F(EscortTest, ASecondEscortOrCarryIsRefusedWhileOneIsUnderway) {
    BootReady();
    // Runs the same refusal for both buttons. An escort blocks a second escort and a carry blocks
    // a second carry; one of each at once is allowed, as a later test shows.
    for (const char* button : {"escort_follow", "escort_carry"}) {
        SCOPED_TRACE(button);
        Ped* first = StoppedSuspect(3.0f);
        Ped* second = StoppedSuspect(3.0f, 2.0f);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        Escort::OpenEscortWindow(first);
        ASSERT_TRUE(menu().PressButton(button));
        // Both globals are saved although one of them is null in each pass, which also proves that
        // the refused press did not set the other.
        Ped* const escorting = g_escortingPed;
        Ped* const carrying = g_carryingPed;
        // No frame runs between this count and the one compared with it, so a queued removal of
        // the first suspect's old ped cannot hide a newly created one.
        const size_t peds = game().Peds().size();

        Escort::OpenEscortWindow(second);
        ASSERT_TRUE(menu().PressButton(button));
        EXPECT_TRUE(menu().Windows().empty());
        EXPECT_EQ(BottomLine(), Text("error_already_escorting"));
        EXPECT_EQ(g_escortingPed, escorting);
        EXPECT_EQ(g_carryingPed, carrying);
        EXPECT_TRUE(second->canInteract);
        EXPECT_EQ(game().Peds().size(), peds) << "no replacement ped for the refused suspect";
        RunFor(3100);
        EXPECT_EQ(BottomLine(), "") << "shown for 3 s";

        // The first suspect is still escorted or carried here. Clearing both pointers lets the
        // next button start from nobody.
        g_escortingPed = nullptr;
        g_carryingPed = nullptr;
    }
}

TEST_F(EscortTest, CarryOrFollowOfASuspectGoneSinceTheWindowOpenedOnlyReportsAnError) {
    BootReady();
    struct Case {
        const char* button;
        bool recordGone;  // else only the game ped is gone, the record not yet
    };
    // Crosses both buttons with both ways of vanishing. The window was opened with a pointer to
    // the suspect, so the button has to cope with a record that is gone as well as with a record
    // whose game ped is gone.
    for (const Case& c : {Case{"escort_carry", true}, Case{"escort_carry", false}, Case{"escort_follow", true},
                          Case{"escort_follow", false}}) {
        SCOPED_TRACE(std::string(c.button) + (c.recordGone ? ", record gone" : ", game ped gone"));
        Ped* suspect = StoppedSuspect(3.0f);
        ASSERT_NE(suspect, nullptr);
        const int handle = suspect->ref;
        Escort::OpenEscortWindow(suspect);
        if (c.recordGone) {
            Peds::RemovePed(handle);
        } else {
            // No frame follows before the press, so the record has had no chance to be dropped
            // along with its ped.
            game().DeletePed(handle);
        }
        commands.clear();
        ASSERT_TRUE(menu().PressButton(c.button));
        EXPECT_TRUE(menu().Windows().empty());
        EXPECT_EQ(BottomLine(), "~r~An error ocurred");
        EXPECT_EQ(g_carryingPed, nullptr);
        EXPECT_EQ(g_escortingPed, nullptr);
        EXPECT_EQ(CountOpcode(0x009A), 0u) << "no replacement ped";
        EXPECT_EQ(TopLine(), "");
        RunFor(2100);
        EXPECT_EQ(BottomLine(), "") << "shown for 2 s";
        EXPECT_TRUE(game().ProtocolErrors().empty());
    }
}

TEST_F(EscortTest, EscortAndCarryAreIndependent) {
    BootReady();
    Ped* escorted = EscortedSuspect();
    // The carry starts while the escort is underway and must leave g_escortingPed as it was; the
    // two use separate pointers.
    Ped* carried = CarriedSuspect();
    ASSERT_NE(escorted, nullptr);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(g_escortingPed, escorted);
    EXPECT_EQ(BottomLine(), "Carregando o suspeito");
    EXPECT_TRUE(Escort::IsPedBeeingCarried(carried));
    EXPECT_FALSE(Escort::IsPedBeeingCarried(escorted));
    // Null is a valid argument and counts as not carried.
    EXPECT_FALSE(Escort::IsPedBeeingCarried(nullptr));
}

// ---- the seat window ----

TEST_F(EscortTest, TheSeatWindowOpensEachTimeThePlayerGetsInWhileEscortingOnly) {
    BootReady();
    const int car = CarNearPlayer(6.0f);
    // Getting in with nobody escorted comes first, to show that the window depends on the escort
    // and not on the car alone.
    PlayerGetsInto(car);
    EXPECT_EQ(WindowsNamed("Escort"), 0u) << "nobody is escorted";
    PlayerGetsOut();

    EscortedSuspect();
    PlayerGetsInto(car);
    emu::menu::WindowView window;
    ASSERT_TRUE(TopWindow(window));
    EXPECT_EQ(window.title, Text("window_escort_to_seat"));
    EXPECT_EQ(window.name, "Escort");
    EXPECT_EQ(window.width, 800.0f);
    EXPECT_EQ(RowTexts(window), std::vector<std::string>{"Banco de tras"});
    EXPECT_EQ(TopLine(), "");

    Frame();
    EXPECT_EQ(WindowsNamed("Escort"), 1u) << "only on getting in";
    // Closed by hand, so the zero count after getting out proves that leaving the car opens no
    // window of its own.
    ASSERT_TRUE(menu().CloseWindow("Escort"));
    PlayerGetsOut();
    EXPECT_EQ(WindowsNamed("Escort"), 0u);
    PlayerGetsInto(car);
    EXPECT_EQ(WindowsNamed("Escort"), 1u) << "again on getting in again";
}

TEST_F(EscortTest, TheBackSeatsArePreferredAndAFullCarOnlySaysSo) {
    struct Case {
        std::vector<int> taken;  // seats already occupied (1 = front passenger)
        int expectedSeat;        // seat given to the suspect, -1 none
    };
    // The order of preference is 3, then 2, then 1. With {3} taken the suspect gets 2, with {2, 3}
    // he gets 1, and with {1} he still gets 3 because the front seat is the last choice. The
    // player sits in 0, so {1, 2, 3} leaves none.
    const Case cases[] = {
        {{}, 3}, {{3}, 2}, {{2, 3}, 1}, {{1}, 3}, {{1, 2, 3}, -1},
    };
    BootReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.taken));
        const int car = CarNearPlayer(6.0f);
        for (int seat : c.taken) {
            const int passenger = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(8.0f));
            game().PutPedInVehicle(passenger, car, seat);
        }
        Ped* escorted = EscortedSuspect();
        ASSERT_NE(escorted, nullptr);
        PlayerGetsInto(car);
        commands.clear();
        ASSERT_TRUE(menu().PressButton("Banco de tras"));
        EXPECT_EQ(WindowsNamed("Escort"), 0u);
        if (c.expectedSeat < 0) {
            EXPECT_EQ(BottomLine(), "~r~Nenhum assento livre");
            EXPECT_FALSE(escorted->waitingToEnterVehicle);
            // A full car is not a failure of the escort: the suspect is not sent anywhere and the
            // pointer stays, so the player can try another car.
            EXPECT_EQ(g_escortingPed, escorted) << "the escort goes on";
        } else {
            EXPECT_TRUE(escorted->waitingToEnterVehicle);
            EXPECT_EQ(escorted->vehicle, car);
            EXPECT_EQ(escorted->seat, c.expectedSeat);
        }
        // The next case starts from nobody escorted, in a car of its own.
        Peds::RemovePed(escorted->ref);
        PlayerGetsOut();
        game().SetPedPosition(game().PlayerPed(), Vec3{PlayerAt().x + 40.0f, PlayerAt().y, PlayerAt().z});
        Frame();
    }
}

TEST_F(EscortTest, ABoardedSuspectIsArrestedAndTheEscortEnds) {
    BootReady();
    const int car = CarNearPlayer(4.0f);
    Ped* escorted = EscortedSuspect(3.0f);
    ASSERT_NE(escorted, nullptr);
    const int handle = escorted->ref;
    PlayerGetsInto(car);
    ASSERT_TRUE(menu().PressButton("Banco de tras"));

    // Lets the suspect walk and board by himself, leaving the loop once he is in a vehicle. The
    // cap of 400 frames turns a suspect who does not arrive into a failed assertion instead of an
    // endless loop.
    for (int frame = 0; frame < 400 && game().VehicleOfPed(handle) == 0; ++frame) Frame();
    ASSERT_EQ(game().VehicleOfPed(handle), car) << "the suspect walks to the car and boards it";
    EXPECT_EQ(game().SeatOfPed(handle), 3);
    // The loop ends on the frame in which the game first reports him seated; one more lets the
    // escort code see this and make the arrest.
    Frame();
    EXPECT_EQ(g_escortingPed, nullptr);
    EXPECT_TRUE(escorted->arrested);
    EXPECT_EQ(TopLine(), "");
    EXPECT_EQ(BottomLine(), Text("escort_to_police_base"));
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(handle, state));
    EXPECT_TRUE(state.stayInVehicleWhenJacked);
    // Just under the 5 s limit, and the 200 ms after it pass the limit, so the message is checked
    // on both sides of its end.
    RunFor(4900);
    EXPECT_EQ(BottomLine(), Text("escort_to_police_base"));
    RunFor(200);
    EXPECT_EQ(BottomLine(), "") << "shown for 5 s";

    // A new escort may begin now.
    EXPECT_NE(EscortedSuspect(3.0f), nullptr);
}

// Boarding counts only in the police car and the seat he was sent to; anywhere else the escort
// goes on and nobody is arrested.
TEST_F(EscortTest, BoardingCountsOnlyInTheChosenCarAndSeat) {
    struct Case {
        const char* name;
        bool chosenCar;
        int seat;
        bool arrested;
    };
    BootReady();
    for (const Case& c : {Case{"another car", false, 0, false}, Case{"another seat", true, 1, false},
                          Case{"the chosen seat", true, 3, true}}) {
        SCOPED_TRACE(c.name);
        const int car = CarNearPlayer(4.0f);
        const int other = CarNearPlayer(4.0f, 6.0f);
        Ped* escorted = EscortedSuspect(3.0f);
        ASSERT_NE(escorted, nullptr);
        const int handle = escorted->ref;
        PlayerGetsInto(car);
        ASSERT_TRUE(menu().PressButton("Banco de tras"));
        // Every seat is free, so the choice falls on 3. The cases below differ from this target in
        // the car, in the seat or in neither.
        ASSERT_EQ(escorted->seat, 3);
        // Placed directly, without the walk, since the game would otherwise bring him to the
        // chosen seat and the wrong ones could not be tried.
        game().PutPedInVehicle(handle, c.chosenCar ? car : other, c.seat);
        Frame();
        Frame();

        EXPECT_EQ(escorted->arrested, c.arrested);
        // Compares two truth values, so each case is checked both ways: the escort must last
        // without an arrest and must end with one.
        EXPECT_EQ(g_escortingPed == escorted, !c.arrested);
        EXPECT_EQ(BottomLine() == Text("escort_to_police_base"), c.arrested);

        // The next case starts from nobody escorted, away from these cars.
        Peds::RemovePed(handle);
        g_escortingPed = nullptr;
        PlayerGetsOut();
        game().SetPedPosition(game().PlayerPed(), Vec3{PlayerAt().x + 40.0f, PlayerAt().y, PlayerAt().z});
        // Longer than the 5 s arrest message, so that no bottom line from this case is left to be
        // read in another.
        RunFor(5100);
    }
}

// ---- records that disappear ----

TEST_F(EscortTest, AnEscortedSuspectWhoseRecordGoesIsLetGoAndNeverTouchedAgain) {
    BootReady();
    const int car = CarNearPlayer(6.0f);
    Ped* escorted = EscortedSuspect();
    ASSERT_NE(escorted, nullptr);
    const int handle = escorted->ref;
    Frame();

    // Removes the record while the game ped still exists. The next two checks run without a frame,
    // so the pointer has to be cleared by the removal itself and not by a later update.
    Peds::RemovePed(handle);
    EXPECT_EQ(g_escortingPed, nullptr) << "let go the moment the record goes";
    EXPECT_FALSE(Escort::IsEscortingSomeone());
    Frame();
    // Unlike the pointer, the top line goes with the follow task, which needs a frame to notice
    // that its ped is gone.
    EXPECT_EQ(TopLine(), "") << "the follow task failed";
    game().DeletePed(handle);
    Frame();

    PlayerGetsInto(car);
    EXPECT_EQ(WindowsNamed("Escort"), 0u);
    // Runs past the 3 s renewal point, where a follow task still alive would have addressed the
    // deleted ped.
    RunFor(4000);
    EXPECT_TRUE(game().ProtocolErrors().empty());
}

TEST_F(EscortTest, TheSeatButtonOfASuspectOrCarGoneMeanwhileOnlyReportsAnError) {
    BootReady();
    for (bool removePed : {true, false}) {
        SCOPED_TRACE(removePed ? "suspect gone" : "car gone");
        const int car = CarNearPlayer(6.0f);
        Ped* escorted = EscortedSuspect();
        ASSERT_NE(escorted, nullptr);
        const int handle = escorted->ref;
        PlayerGetsInto(car);
        ASSERT_EQ(WindowsNamed("Escort"), 1u);
        // Takes the player out directly instead of through PlayerGetsOut, so no frame runs between
        // leaving the car and the deletion below. The seat window stays open with its button, now
        // aimed at something that no longer exists.
        game().RemovePedFromVehicle(game().PlayerPed());
        if (removePed) {
            game().DeletePed(handle);
        } else {
            game().DeleteVehicle(car);
        }
        Frame();
        commands.clear();
        ASSERT_TRUE(menu().PressButton("Banco de tras"));
        EXPECT_EQ(WindowsNamed("Escort"), 0u);
        EXPECT_EQ(CountOpcode(0x01EA), 0u);
        EXPECT_EQ(CountOpcode(0x05D3), 0u);
        EXPECT_EQ(BottomLine(), "~r~An error ocurred");
        RunFor(500);
        EXPECT_TRUE(game().ProtocolErrors().empty());
        // Cleared by hand, so the next pass does not depend on whether the failed button ended the
        // escort.
        g_escortingPed = nullptr;
    }
}

TEST_F(EscortTest, ACarriedSuspectWhoseRecordGoesIsNoLongerCarried) {
    BootReady();
    Ped* carried = CarriedSuspect();
    ASSERT_NE(carried, nullptr);
    const int handle = carried->ref;
    Frame();
    // Same order as for an escort: record first, game ped later. The pointer must be null before
    // any frame runs, because the per-frame holding of the suspect works on it.
    Peds::RemovePed(handle);
    EXPECT_EQ(g_carryingPed, nullptr) << "let go the moment the record goes";
    Frame();
    game().DeletePed(handle);
    Frame();
    EXPECT_FALSE(Escort::IsCarryingSomeone());
    EXPECT_EQ(Escort::GetClosestOpenTrunk(), nullptr);
    RunFor(300);
    EXPECT_TRUE(game().ProtocolErrors().empty());
}

// ---- carrying ----

TEST_F(EscortTest, TheCarriedSuspectIsHeldInFrontOfThePlayerWhereverHeGoes) {
    BootReady();
    Ped* carried = CarriedSuspect(3.0f);
    ASSERT_NE(carried, nullptr);
    const int handle = carried->ref;
    struct Case {
        Vec3 at;
        float heading;
    };
    const Vec3 start = PlayerAt();
    // The turns of 90 and 225 degrees make the held point depend on heading as well as position;
    // at 225 both x and y shift, so a swapped axis or sign would show.
    for (const Case& c : {Case{start, 0.0f}, Case{Vec3{start.x + 30.0f, start.y - 12.0f, start.z}, 90.0f},
                          Case{Vec3{start.x - 5.0f, start.y + 40.0f, start.z}, 225.0f}}) {
        game().SetPedPosition(game().PlayerPed(), c.at);
        game().SetPedHeading(game().PlayerPed(), c.heading);
        Frame();
        Frame();
        // Worked out from the player's position and heading after the frames, so it is the point
        // where the suspect should be now. Height is left out of the comparison.
        const Vec3 expected = InFrontOfPlayer(1.1f);
        const Vec3 held = game().PedPosition(handle);
        EXPECT_NEAR(held.x, expected.x, 0.05f) << c.heading;
        EXPECT_NEAR(held.y, expected.y, 0.05f) << c.heading;
    }
}

TEST_F(EscortTest, TheCarryWindowPutsTheSuspectDownWhereHeStands) {
    BootReady();
    Ped* carried = CarriedSuspect(3.0f);
    ASSERT_NE(carried, nullptr);
    Frame();
    // The carried suspect's own tap button opens the carry window.
    ASSERT_NE(carried->widget, nullptr);
    ASSERT_TRUE(menu().TapWidget(ViewOf(carried->widget).id));
    emu::menu::WindowView window;
    ASSERT_TRUE(TopWindow(window));
    EXPECT_EQ(window.title, Text("window_escort"));
    EXPECT_EQ(window.name, "Escort");
    EXPECT_EQ(RowTexts(window),
              (std::vector<std::string>{Text("stop_carry"), Text("put_ped_in_trunk"), "~r~" + Text("close")}));

    // Closing the window must not put the suspect down; that takes the stop_carry button.
    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_EQ(g_carryingPed, carried);

    Escort::OpenCarryingPedOptions(carried);
    ASSERT_TRUE(menu().PressButton("stop_carry"));
    EXPECT_TRUE(menu().Windows().empty());
    EXPECT_EQ(g_carryingPed, nullptr);
    // Read before the player moves 20 m away. If the suspect were still held he would be moved
    // along with the player, far beyond the 0.01 tolerance.
    const Vec3 putDown = game().PedPosition(carried->ref);
    game().SetPedPosition(game().PlayerPed(), Vec3{PlayerAt().x + 20.0f, PlayerAt().y, PlayerAt().z});
    RunFor(300);
    EXPECT_LT(Distance(game().PedPosition(carried->ref), putDown), 0.01) << "stays where it was put down";
}

TEST_F(EscortTest, TheTrunkIsOpenOnlyAtAPoliceCarsTrunkPointWhileCarrying) {
    BootReady();
    DefinePoliceUnit();
    // The two cars stand 6 m to either side, 12 m apart, so being near one trunk cannot be
    // mistaken for being near the other.
    const Vec3 carAt = InFrontOfPlayer(12.0f, 6.0f);
    const int policeCar = PoliceCarAt(carAt, 0.0f);
    const int ordinaryCar = CarNearPlayer(12.0f, -6.0f);
    const Vec3 ordinaryAt = game().VehiclePosition(ordinaryCar);
    EXPECT_EQ(Escort::GetClosestOpenTrunk(), nullptr) << "nothing carried";

    Ped* carried = CarriedSuspect();
    ASSERT_NE(carried, nullptr);
    struct Case {
        Vec3 heldAt;
        int expectedCar;  // 0: none
        const char* why;
    };
    // With the car at heading 0 its rear points to -y, so the trunk point lies 4 m behind the
    // centre: a car at y = 20 has it at y = 16. The cases at 1.1 m and 1.3 m to the side bracket
    // the reach, and the one in front of the car is 8 m away.
    const Vec3 trunkPoint{carAt.x, carAt.y - 4.0f, carAt.z};
    const Case cases[] = {
        {trunkPoint, policeCar, "at the police car's trunk point"},
        {Vec3{trunkPoint.x + 1.1f, trunkPoint.y, trunkPoint.z}, policeCar, "just inside"},
        {Vec3{trunkPoint.x + 1.3f, trunkPoint.y, trunkPoint.z}, 0, "just outside"},
        {Vec3{ordinaryAt.x, ordinaryAt.y - 4.0f, ordinaryAt.z}, 0, "behind a car without a police unit"},
        {Vec3{carAt.x, carAt.y + 4.0f, carAt.z}, 0, "in front of the police car"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // It is the suspect's position that is placed at the point, not the player's; the player
        // ends up 1.1 m further back, 5.1 m behind the car's centre in the first case.
        PlayerHoldsSuspectAt(c.heldAt);
        Frame();
        Frame();
        Vehicle* found = Escort::GetClosestOpenTrunk();
        if (c.expectedCar == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->ref, c.expectedCar);
        }
    }
}

// Presses the same button twice, first out of reach and then at the trunk point. The refusal must
// leave g_carryingPed set, otherwise the second half would have nobody to put in.
TEST_F(EscortTest, PutInTheTrunkSeatsTheSuspectOnlyAtTheTrunkPoint) {
    BootReady();
    DefinePoliceUnit();
    const Vec3 carAt = InFrontOfPlayer(12.0f);
    const int policeCar = PoliceCarAt(carAt, 0.0f);
    Ped* carried = CarriedSuspect();
    ASSERT_NE(carried, nullptr);
    const int handle = carried->ref;

    // Away from the trunk: refused, still carried.
    Frame();
    Escort::OpenCarryingPedOptions(carried);
    commands.clear();
    ASSERT_TRUE(menu().PressButton("put_ped_in_trunk"));
    EXPECT_EQ(BottomLine(), "~r~O suspeito nao esta perto de um porta malas");
    EXPECT_EQ(g_carryingPed, carried);
    EXPECT_EQ(CountOpcode(0x0464), 0u);

    PlayerHoldsSuspectAt(Vec3{carAt.x, carAt.y - 4.0f, carAt.z});
    Frame();
    Frame();
    Escort::OpenCarryingPedOptions(carried);
    // Cleared again so that the single 0x0464 counted below belongs to this press.
    commands.clear();
    ASSERT_TRUE(menu().PressButton("put_ped_in_trunk"));
    EXPECT_EQ(g_carryingPed, nullptr);
    Vehicle* vehicle = Vehicles::GetVehicle(policeCar);
    ASSERT_NE(vehicle, nullptr);
    // The trunk keeps game handles, not record pointers, and must hold this suspect once and
    // nobody else.
    EXPECT_EQ(vehicle->trunk->peds, std::vector<int>{handle});
    EXPECT_EQ(CountOpcode(0x0464), 1u);
    EXPECT_EQ(BottomLine(), "Colocado no porta-malas");
    // The car's trunk checkpoint is updated per frame, so it goes one frame after the carry has
    // ended.
    Frame();
    EXPECT_EQ(vehicle->escortCheckpoint, nullptr) << "no trunk point once nobody is carried";
}

TEST_F(EscortTest, PutInTheTrunkOnceNobodyIsCarriedAnyMoreSaysNoTrunkIsNear) {
    BootReady();
    DefinePoliceUnit();
    const Vec3 carAt = InFrontOfPlayer(12.0f);
    PoliceCarAt(carAt, 0.0f);
    Ped* carried = CarriedSuspect();
    ASSERT_NE(carried, nullptr);
    // The suspect is brought right to the trunk point first, so the refusal at the end comes from
    // nobody being carried and not from distance.
    PlayerHoldsSuspectAt(Vec3{carAt.x, carAt.y - 4.0f, carAt.z});
    Frame();
    Frame();
    // Two carry windows; the later one lets the suspect go before the earlier one is used.
    Escort::OpenCarryingPedOptions(carried);
    Escort::OpenCarryingPedOptions(carried);
    ASSERT_TRUE(menu().PressButton("stop_carry"));
    ASSERT_EQ(g_carryingPed, nullptr);
    commands.clear();
    // The later window is gone, so this reaches the button of the earlier one, opened while the
    // suspect was still carried. It has to go by the present state: no trunk counts as open when
    // g_carryingPed is null.
    ASSERT_TRUE(menu().PressButton("put_ped_in_trunk"));
    EXPECT_TRUE(menu().Windows().empty());
    EXPECT_EQ(BottomLine(), "~r~O suspeito nao esta perto de um porta malas");
    EXPECT_EQ(CountOpcode(0x0464), 0u);
    EXPECT_EQ(g_carryingPed, nullptr);
}

}  // namespace
