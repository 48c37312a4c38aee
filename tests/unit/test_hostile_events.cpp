// Game events at their worst: added and removed events for handles the game does not have or that
// were removed already, a ped added twice, a car removed while its stop menu or the trunk editor is
// open, a ped removed while his RG card, the frisk window or his escort is on, the player's own ped
// or car removed. The mod keeps no record of what is gone, no window goes on acting on it (it closes
// or its buttons say the record is gone), and the game and the menu library see no wrong call.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pullover_fixture.h"
#include "stops/escort.h"
#include "stops/frisk_window.h"
#include "stops/trunk.h"
#include "support/police_vehicles.h"

namespace {

using emu::game::Vec3;

constexpr int kNoSuchHandle = 987654;
const char* const kErrorText = "~r~An error ocurred";

// What the game then takes away; raw: only the menu library's event is raised, the game keeps it.
struct Removal {
    int handle = 0;
    bool vehicle = false;
    bool raw = false;
    // The window that was open on it, or empty.
    std::string window;
};

class HostileEventTest : public PulloverTest {
public:
    // For the case table's set-ups.
    using PulloverTest::Ahead;
    using PulloverTest::CarWithRecords;
    using PulloverTest::GiveVoice;
    using PulloverTest::PedWithRecord;
    using PulloverTest::Step;
    using WorldTest::Frame;
    using WorldTest::game;
    using WorldTest::menu;

    Ped* StoppedPed() {
        Ped* ped = PedWithRecord(Ahead(3.0f), true, false);
        if (ped != nullptr) Pullover::PulloverPed(ped);
        return ped;
    }

    PoliceVehicleData m_unit;

protected:
    void TearDown() override {
        if (m_unit.folder.size() > 0) std::filesystem::remove_all(m_unit.folder);
        Escort::OnPedDestroyed(g_escortingPed);
        PulloverTest::TearDown();
    }
};

struct HostileCase {
    const char* name;
    Removal (*setUp)(HostileEventTest& test);
};

Removal Remove(int handle, bool vehicle, std::string window = "") { return Removal{handle, vehicle, false, window}; }

Removal RaiseOnly(int handle, bool vehicle) { return Removal{handle, vehicle, true, ""}; }

const HostileCase kCases[] = {
    {"PedThatNeverExistedRemoved", [](HostileEventTest&) { return RaiseOnly(kNoSuchHandle, false); }},
    {"VehicleThatNeverExistedRemoved", [](HostileEventTest&) { return RaiseOnly(kNoSuchHandle, true); }},
    {"PedThatDoesNotExistAdded",
     [](HostileEventTest& t) {
         t.menu().OnPedAdded(nullptr, kNoSuchHandle);
         t.Frame();
         return Removal{kNoSuchHandle, false, true, ""};
     }},
    {"VehicleThatDoesNotExistAdded",
     [](HostileEventTest& t) {
         t.menu().OnVehicleAdded(nullptr, kNoSuchHandle);
         t.Frame();
         return Removal{kNoSuchHandle, true, true, ""};
     }},
    {"PedRemovedTwice",
     [](HostileEventTest& t) {
         Ped* ped = t.PedWithRecord(t.Ahead(6.0f), true, false);
         const int handle = ped->ref;
         t.game().DeletePed(handle);
         t.Frame();
         return RaiseOnly(handle, false);
     }},
    {"VehicleRemovedTwice",
     [](HostileEventTest& t) {
         Vehicle* car = t.CarWithRecords(t.Ahead(10.0f), 0);
         const int handle = car->ref;
         t.game().DeleteVehicle(handle);
         t.Frame();
         return RaiseOnly(handle, true);
     }},
    {"SamePedAddedTwiceThenRemoved",
     [](HostileEventTest& t) {
         Ped* ped = t.PedWithRecord(t.Ahead(6.0f), true, false);
         const int handle = ped->ref;
         t.menu().OnPedAdded(t.game().PedObject(handle), handle);
         t.Frame();
         EXPECT_EQ(Peds::GetPed(handle), ped) << "the second add keeps the one record";
         return Remove(handle, false);
     }},
    {"VehicleRemovedWithItsStopMenuOpen",
     [](HostileEventTest& t) {
         Vehicle* car = t.CarWithRecords(t.Ahead(8.0f), 1);
         Pullover::PulloverVehicle(car);
         Pullover::OpenVehicleMenu(car);
         return Remove(car->ref, true, "Vehicle");
     }},
    {"VehicleRemovedWithTheTrunkEditorOpen",
     [](HostileEventTest& t) {
         Vehicle* car = t.CarWithRecords(t.Ahead(8.0f), 0, true, false, 596);
         t.m_unit.folder =
             (std::filesystem::temp_directory_path() / ("corvane-hostile-unit-" + std::to_string(::getpid()))).string();
         std::filesystem::create_directories(t.m_unit.folder);
         car->policeData = &t.m_unit;
         Trunk::OpenCustomizeMenu(car->ref);
         EXPECT_TRUE(t.IsOpen("Trunk"));
         return Remove(car->ref, true, "Trunk");
     }},
    {"PedRemovedWithHisStopMenuOpen",
     [](HostileEventTest& t) {
         Ped* ped = t.StoppedPed();
         Pullover::OpenPedMenu(ped);
         return Remove(ped->ref, false, "Ped");
     }},
    {"PedRemovedWithHisRGCardOpen",
     [](HostileEventTest& t) {
         t.GiveVoice(audioAskRG, "ask_rg", 300);
         Ped* ped = t.StoppedPed();
         Pullover::OpenPedMenu(ped);
         EXPECT_TRUE(t.menu().PressButton("ask_for_rg"));
         t.Step(600);
         EXPECT_TRUE(ped->rgShown);
         return Remove(ped->ref, false, "Document");
     }},
    {"PedRemovedWithTheFriskWindowOpen",
     [](HostileEventTest& t) {
         Ped* ped = t.StoppedPed();
         FriskWindow::OpenForPed(ped);
         EXPECT_TRUE(t.IsOpen("Frisk"));
         return Remove(ped->ref, false, "Frisk");
     }},
    {"PedRemovedWhileEscorted",
     [](HostileEventTest& t) {
         Ped* ped = t.StoppedPed();
         Escort::EscortPed(ped);
         // The copy that follows the officer, reported to the mod by the game.
         t.Frame();
         EXPECT_NE(g_escortingPed, nullptr);
         return Remove(g_escortingPed != nullptr ? g_escortingPed->ref : ped->ref, false);
     }},
    {"PlayerPedRemovedEventOnly",
     [](HostileEventTest& t) {
         const int player = t.game().PlayerPed();
         return Removal{player, false, true, ""};
     }},
    {"PlayerVehicleRemoved",
     [](HostileEventTest& t) {
         Vehicle* car = t.CarWithRecords(t.Ahead(4.0f), 0);
         t.game().PutPedInVehicle(t.game().PlayerPed(), car->ref, 0);
         t.Step(200);
         return Remove(car->ref, true);
     }},
};

class HostileEventCaseTest : public HostileEventTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileEventCaseTest, NoRecordOfWhatIsGoneAndNoWindowActsOnIt) {
    Boot();
    const Removal removal = GetParam().setUp(*this);
    ASSERT_FALSE(HasFailure());

    if (removal.raw) {
        void* object = removal.vehicle ? game().VehicleObject(removal.handle) : game().PedObject(removal.handle);
        if (removal.vehicle)
            menu().OnVehicleRemoved(object, removal.handle);
        else
            menu().OnPedRemoved(object, removal.handle);
    } else if (removal.vehicle) {
        game().DeleteVehicle(removal.handle);
    } else {
        game().DeletePed(removal.handle);
    }
    Step(500);

    const bool gameHasIt = removal.vehicle ? game().VehicleExists(removal.handle) : game().PedExists(removal.handle);
    if (!gameHasIt) {
        EXPECT_EQ(removal.vehicle ? static_cast<void*>(Vehicles::GetVehicle(removal.handle))
                                  : static_cast<void*>(Peds::GetPed(removal.handle)),
                  nullptr)
            << "a record of what the game no longer has";
    }
    if (!removal.vehicle && !gameHasIt) {
        EXPECT_EQ(g_escortingPed, nullptr);
    }

    // A window still open on the record says it is gone when used, and does nothing else.
    if (!removal.window.empty() && IsOpen(removal.window)) {
        const std::vector<std::string> buttons = Buttons(removal.window);
        ASSERT_FALSE(buttons.empty());
        ASSERT_TRUE(menu().PressButton(buttons.front()));
        Step(300);
        EXPECT_TRUE(!IsOpen(removal.window) || BottomText() == kErrorText)
            << removal.window << " still acts on the record: " << buttons.front() << ", bottom line " << BottomText();
    }

    // The patrol goes on without a wrong call (the fixture checks the game's and the menu's
    // reports when the test ends).
    Step(2000);
}

INSTANTIATE_TEST_SUITE_P(Events, HostileEventCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
