// The test window: its rows in order, the callout number it keeps between openings, freezing the
// chased cars, the dangerous pedestrian and the car that always flees, and the buttons that open
// the partner menu and put the player on duty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "callouts/callouts.h"
#include "stops/pullover.h"
#include "stops/test_window.h"
#include "support/partners.h"
#include "suspect_fixture.h"

namespace {

using emu::game::Vec3;
using emu::menu::RowKind;

// A callout type that records instead of acting: it has no audio, and accepting it raises a
// counter, so a test holding two of them can tell which one the accept button reached.
class RecordingCallout : public CalloutBase {
public:
    std::string GetBroadcastMessage() override { return "test call"; }
    AudioVariationGroup* GetBroadcastAudio() override { return nullptr; }
    void OnAccept() override { accepted++; }

    int accepted = 0;
};

class TestWindowTest : public SuspectTest {
protected:
    void SetUp() override {
        SuspectTest::SetUp();
        // The index is a global that outlives both the window and a single test, so it goes back
        // to 0 here; a number left by an earlier test would otherwise be the one the next window
        // opens with.
        g_testCalloutIndex = 0;
    }

    // Copies the last window of the list, taken here as the topmost, into view. With no window
    // open it returns false and leaves view as it was, so callers assert the result before reading
    // the rows.
    static bool Window(emu::menu::WindowView& view) {
        const auto windows = menu().Windows();
        if (windows.empty()) return false;
        view = windows.back();
        return true;
    }

    static std::string BottomLine() {
        const auto* line = menu().FindElement("bottomMessage");
        return line != nullptr ? line->text : "<no bottom line>";
    }

    // Presses the row's button in a freshly opened window; the window is closed afterwards.
    void Press(const std::string& label) {
        TestWindow::OpenWindow();
        ASSERT_TRUE(menu().PressButton(label)) << label;
        EXPECT_TRUE(menu().Windows().empty()) << label << " closes the window first";
    }

    // The first ped or vehicle the mod made since the test began, of the model.
    static int MadeByMod(const std::vector<int>& handles, const std::vector<int>& before) {
        for (int handle : handles) {
            // Handles are compared, not models: with 4 and 7 before and 4, 7 and 9 now, 9 is
            // returned. When nothing new is found the result is -1, which callers catch by
            // asserting a handle above 0.
            if (std::find(before.begin(), before.end(), handle) == before.end()) return handle;
        }
        return -1;
    }

    static std::string Text(const std::string& key) {
        std::string text;
        EXPECT_TRUE(menu().LookUpText(key, text)) << key;
        return text;
    }

    Vehicle* ChasedCar(Vec3 at) {
        std::vector<int> occupants;
        // The handles of the people in the car are dropped, as the tests work with the car's
        // record. A missing record is reported here yet still returned as null, so the caller has
        // to assert the pointer before using it.
        Vehicle* vehicle = Vehicles::GetVehicle(CarWithOccupants(at, 0, occupants));
        EXPECT_NE(vehicle, nullptr);
        return vehicle;
    }

    static Vec3 PlayerPosition() { return game().PedPosition(game().PlayerPed()); }
};

TEST_F(TestWindowTest, TheWindowHasItsRowsInOrder) {
    BootWithPlayerRecord();
    TestWindow::OpenWindow();
    emu::menu::WindowView window;
    ASSERT_TRUE(Window(window));
    EXPECT_EQ(window.title, "Corvane - tests");
    EXPECT_EQ(window.name, "Tests");
    EXPECT_FLOAT_EQ(window.width, 800.0f);
    struct Expected {
        const char* text;
        RowKind kind;
    };
    // Kept in a named string because the table below stores its c_str() pointer; a temporary would
    // be destroyed before the rows are compared.
    const std::string close = "~r~" + Text("close");
    const Expected rows[] = {{"Equip", RowKind::Button},
                             {"Callout: ID", RowKind::IntField},
                             {"Callout: Spawn", RowKind::Button},
                             {"Freeze criminals", RowKind::Button},
                             {"Spawn dangerous ped", RowKind::Button},
                             {"Accept callout", RowKind::Button},
                             {"Partner", RowKind::Button},
                             {"Create chase car", RowKind::Button},
                             {close.c_str(), RowKind::Button}};
    // This has to be fatal: the loop runs over the window's rows and indexes the table with the
    // same number, so an extra row would read past the table's end.
    ASSERT_EQ(window.rows.size(), std::size(rows));
    for (size_t i = 0; i < window.rows.size(); ++i) {
        EXPECT_EQ(window.rows[i].text, rows[i].text) << i;
        EXPECT_EQ(window.rows[i].kind, rows[i].kind) << i;
    }
    // Refers into the local copy of the window, not into the menu, so its limits can still be read
    // after the window is closed. It must not be used once that copy is filled again.
    const auto& field = window.rows[1];
    EXPECT_DOUBLE_EQ(field.min, 0.0);
    EXPECT_DOUBLE_EQ(field.step, 1.0);
    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_TRUE(menu().Windows().empty());

    // The field's range is the registered callout types, taken when the window opens.
    ASSERT_EQ(CalloutRegistry::m_callouts.size(), 3u);
    // The highest index is the number of types minus one: three types give 0 to 2, and the two
    // types used below give 0 to 1.
    EXPECT_DOUBLE_EQ(field.max, 2.0);

    // With two types of its own: an index outside the range announces nothing, one inside
    // announces that type at once, and the accept button takes it.
    const std::vector<CalloutBase*> savedTypes = CalloutRegistry::m_callouts;
    // These live on the stack while the registry holds plain pointers to them, so the saved list
    // has to be back in place before the end of the test destroys them.
    RecordingCallout first, second;
    CalloutRegistry::m_callouts = {&first, &second};
    TestWindow::OpenWindow();
    ASSERT_TRUE(Window(window));
    EXPECT_DOUBLE_EQ(window.rows[1].max, 1.0);
    ASSERT_TRUE(menu().CloseWindow("Tests"));
    // With two types the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside on
    // either side. They are written straight to the global, past the number field and its limits.
    for (int outside : {-1, 2}) {
        g_testCalloutIndex = outside;
        TestWindow::OpenWindow();
        ASSERT_TRUE(menu().PressButton("Callout: Spawn"));
        EXPECT_TRUE(menu().Windows().empty());
        EXPECT_EQ(g_broadcastingCallout, nullptr) << outside;
    }
    g_testCalloutIndex = 0;
    TestWindow::OpenWindow();
    // This time the number goes in through the field, which shows that the field and the spawn
    // button share the same index: 1 picks the second type.
    ASSERT_TRUE(menu().SetNumberField("Callout: ID", 1));
    ASSERT_TRUE(menu().PressButton("Callout: Spawn"));
    EXPECT_EQ(g_broadcastingCallout, &second);
    RunFor(100);
    ASSERT_TRUE(Callouts::HasCalloutToAccept());
    TestWindow::OpenWindow();
    ASSERT_TRUE(menu().PressButton("Accept callout"));
    EXPECT_TRUE(menu().Windows().empty());
    EXPECT_EQ(second.accepted, 1);
    EXPECT_EQ(first.accepted, 0);
    CalloutRegistry::m_callouts = savedTypes;
}

TEST_F(TestWindowTest, TheCalloutNumberIsKeptBetweenOpenings) {
    BootWithPlayerRecord();
    g_testCalloutIndex = 2;
    TestWindow::OpenWindow();
    emu::menu::WindowView window;
    ASSERT_TRUE(Window(window));
    EXPECT_DOUBLE_EQ(window.rows[1].value, 2.0);
    ASSERT_TRUE(menu().CloseWindow("Tests"));
    TestWindow::OpenWindow();
    ASSERT_TRUE(Window(window));
    EXPECT_DOUBLE_EQ(window.rows[1].value, 2.0);
    EXPECT_EQ(g_testCalloutIndex, 2);
}

TEST_F(TestWindowTest, ThePartnerAndEquipButtonsOpenThePartnerMenuAndPutThePlayerOnDuty) {
    BootWithPlayerRecord();
    TestWindow::OpenWindow();
    // Pressed directly and not through Press, which expects no window to be left, while this
    // button opens another one.
    ASSERT_TRUE(menu().PressButton("Partner"));
    emu::menu::WindowView window;
    ASSERT_TRUE(Window(window));
    EXPECT_EQ(window.name, "Partners");
    EXPECT_EQ(menu().Windows().size(), 1u) << "the test window closed first";
    ASSERT_TRUE(menu().CloseWindow("Partners"));

    Press("Equip");
    EXPECT_EQ(BottomLine(), "Corvane started");
    RunFor(1500);
    EXPECT_TRUE(game().PedHasWeapon(game().PlayerPed(), 31));
    EXPECT_EQ(game().PlayerModel(), 280);
}

// Only the chased cars still in the registry are slowed to 0; the message shows either way.
TEST_F(TestWindowTest, FreezingSetsTheChasedCarsStillThereToZeroAndAlwaysSaysSo) {
    BootWithPlayerRecord();
    Press("Freeze criminals");
    EXPECT_EQ(BottomLine(), "Velocity limited to 0");
    EXPECT_EQ(CountOpcode(0x00AD), 0u) << "no chase, no command";
    RunFor(2100);
    EXPECT_EQ(BottomLine(), "") << "shown for 2 s";

    Vehicle* first = ChasedCar(InFrontOfPlayer(30.0f));
    Vehicle* gone = ChasedCar(InFrontOfPlayer(30.0f, 10.0f));
    Vehicle* second = ChasedCar(InFrontOfPlayer(30.0f, -10.0f));
    ASSERT_TRUE(first && gone && second);
    // The numbers are copied while all three records exist, because gone must not be read once its
    // record has been removed.
    const int firstRef = first->ref, secondRef = second->ref, goneRef = gone->ref;
    for (Vehicle* vehicle : {first, gone, second}) Chase::StartChaseWithVehicle(vehicle);
    RunFor(500);
    // Taking out the car in the middle shows that a missing entry neither ends the pass over the
    // chased cars nor gets a command of its own.
    Vehicles::RemoveVehicle(goneRef);
    commands.clear();
    Press("Freeze criminals");
    EXPECT_EQ(ArgumentsOf(0x00AD), (std::vector<std::string>{"car=" + std::to_string(firstRef) + " speed=0.00",
                                                             "car=" + std::to_string(secondRef) + " speed=0.00"}));
    EXPECT_EQ(BottomLine(), "Velocity limited to 0");
    RunFor(3000);
    emu::game::VehicleState frozen;
    ASSERT_TRUE(game().GetVehicleState(firstRef, frozen));
    EXPECT_LT(frozen.speed, 0.5f) << "the fleeing car comes to a halt";
}

// A new ped of type 4 and model 80 on the pavement nearest the player, with a cyan blip, who
// never gives up: stopped, he attacks when he would kill cops and otherwise surrenders.
TEST_F(TestWindowTest, TheDangerousPedStandsOnTheNearestPavementWithACyanBlipAndNeverGivesUp) {
    BootWithPlayerRecord();
    for (bool willKillCops : {true, false}) {
        SCOPED_TRACE(willKillCops ? "kills cops" : "gives up");
        const std::vector<int> before = game().Peds();
        Press("Spawn dangerous ped");
        EXPECT_EQ(BottomLine(), "Spawnando pedestre que reage a abordagem");
        RunFor(1000);
        const int handle = MadeByMod(game().Peds(), before);
        ASSERT_GT(handle, 0);
        emu::game::PedState state;
        ASSERT_TRUE(game().GetPedState(handle, state));
        EXPECT_EQ(state.model, 80);
        EXPECT_EQ(state.pedType, 4);
        const Vec3 node = game().NearestPedNode(PlayerPosition());
        EXPECT_NEAR(state.position.x, node.x, 0.01);
        EXPECT_NEAR(state.position.y, node.y, 0.01);
        Ped* ped = Peds::GetPed(handle);
        ASSERT_NE(ped, nullptr);
        EXPECT_FALSE(ped->willSurrender);
        EXPECT_TRUE(ped->blipVisible);
        EXPECT_EQ(ped->blipColor.ToInt(), CRGBA(0, 255, 255, 255).ToInt());

        // Sets the outcome by hand, so both branches run whatever value the ped was given when it
        // was made.
        ped->willKillCops = willKillCops;
        game().SetPedPosition(game().PlayerPed(), Vec3{node.x, node.y - 3.0f, node.z});
        Pullover::PulloverPed(ped);
        RunFor(3000);
        ASSERT_TRUE(game().GetPedState(handle, state));
        if (willKillCops) {
            EXPECT_EQ(state.task, "kill");
            EXPECT_FALSE(ped->surrendered);
        } else {
            EXPECT_NE(state.task, "kill");
            // The two flags are separate: willSurrender was false when the ped was made, yet he
            // ends up surrendered when he does not kill cops.
            EXPECT_TRUE(ped->surrendered);
        }
        ped->QueueDestroy();
        RunFor(100);
    }
}

// Whatever the car's own roll, it is stolen and both of its people never give up: stopping it
// always starts a chase.
TEST_F(TestWindowTest, TheChaseCarIsStolenOnTheNearestRoadAndItsPeopleNeverGiveUp) {
    BootWithPlayerRecord();
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        // Fixed seeds let values drawn with rand differ between passes but repeat from run to run,
        // so the checks below cover several rolls of the car.
        srand(seed);
        const std::vector<int> before = game().Vehicles();
        Press("Create chase car");
        RunFor(1500);
        const int car = MadeByMod(game().Vehicles(), before);
        ASSERT_GT(car, 0);
        emu::game::VehicleState carState;
        ASSERT_TRUE(game().GetVehicleState(car, carState));
        EXPECT_EQ(carState.model, 404);
        const Vec3 node = game().NearestCarNode(PlayerPosition());
        EXPECT_NEAR(game().VehiclePosition(car).x, node.x, 0.01);
        EXPECT_NEAR(game().VehiclePosition(car).y, node.y, 0.01);
        Vehicle* vehicle = Vehicles::GetVehicle(car);
        ASSERT_NE(vehicle, nullptr);
        EXPECT_TRUE(vehicle->docs.stolen);
        EXPECT_TRUE(vehicle->blipVisible);
        EXPECT_EQ(vehicle->blipColor.ToInt(), CRGBA(0, 255, 255, 255).ToInt());
        const std::vector<int> occupants = vehicle->GetCurrentOccupants();
        ASSERT_EQ(occupants.size(), 2u);
        EXPECT_EQ(vehicle->GetCurrentDriver(), occupants[0]);
        for (int occupant : occupants) {
            emu::game::PedState state;
            ASSERT_TRUE(game().GetPedState(occupant, state));
            EXPECT_EQ(state.model, 15);
            EXPECT_EQ(state.pedType, 23);
            ASSERT_NE(Peds::GetPed(occupant), nullptr);
            EXPECT_FALSE(Peds::GetPed(occupant)->willSurrender);
        }
        EXPECT_EQ(game().SeatOfPed(occupants[1]), 1) << "the passenger sits in seat 0 of the game's passenger seats";

        // The loop does not remove the cars of earlier passes, so the list may already hold some;
        // what counts is that it grows by one.
        const size_t chasesBefore = Chase::vehiclesInChase.size();
        Pullover::PulloverVehicle(vehicle);
        RunFor(3000);
        EXPECT_EQ(Chase::vehiclesInChase.size(), chasesBefore + 1) << "the driver flees";
    }
}

}  // namespace
