// The stop menus: the buttons of the ped menu (injured or not, with or without a vehicle) and of
// the vehicle menu, what each button does, the document requests timed by the officer's voice,
// moving the stopped car aside, the tow truck with its cancellation, and buttons whose ped or
// vehicle is gone by the time they are pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "audio/radio_window.h"
#include "bridge/cleo_functions.h"
#include "pullover_fixture.h"
#include "support/police_vehicles.h"

namespace {

using emu::game::Vec3;

// The tests find the spawned truck by this model through VehicleOfModel, because the code under
// test hands no handle back to them.
constexpr int kTowTruckModel = 578;
constexpr int kTowTruckDriverModel = 50;
// Compared for equality with the bottom line, so the colour prefix and the spelling must stay
// exactly as the game shows them.
const char* const kErrorText = "~r~An error ocurred";

bool IsRed(CRGBA color) { return color.ToInt() == CRGBA(255, 0, 0, 255).ToInt(); }

// A function rather than a constant, so the text is looked up when a test asks for it and not
// while the case tables are being built.
std::string Close() { return "~y~" + PulloverTest::Text("close"); }

// The bottom line holds exactly this notice for this long.
void ExpectBottomMessage(const std::string& text, int timeMs) {
    // The size check must be fatal: it guards the index below against an empty list. It leaves
    // only this helper, so the calling test carries on after a failure here.
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].text, text);
    EXPECT_EQ(BottomMessage::Messages[0].time, timeMs);
}

// Shared base of the stop menu tests. Its helpers bring a ped or a car into the state in which a
// menu can be opened, and search the open windows for what a button produced.
class PulloverMenuTest : public PulloverTest {
protected:
    void TearDown() override {
        // The flag is static and outlives the test. If the cancellation test left it set, a tow
        // truck called in a later test would see services as cancelled.
        RadioWindow::m_cancelServices = false;
        PulloverTest::TearDown();
    }

    // A ped standing with its hands up after a stop on foot.
    Ped* StoppedPed() {
        // Returns null when no ped could be made, so callers assert on the result before using it.
        Ped* ped = PedWithRecord(Ahead(3.0f), true, false);
        if (ped != nullptr) Pullover::PulloverPed(ped);
        return ped;
    }

    // The driver of a stopped car, out of it and owning it.
    Ped* DriverOutOf(Vehicle*& car) {
        // The car goes out through the reference parameter. A null return can therefore come with
        // a valid car, and callers check the returned driver.
        car = CarWithRecords(Ahead(8.0f), 1);
        if (car == nullptr) return nullptr;
        Pullover::PulloverVehicle(car);
        Step(2600);  // past the stop's own messages
        // Ownership is recorded while the driver is still inside, and driverOwner is read only
        // after this call. The check on ownedVehicle below confirms that it survives leaving the
        // car.
        car->SetOwners();
        Ped* driver = Peds::GetPed(car->driverOwner);
        if (driver == nullptr) return nullptr;
        driver->LeaveCar();
        // Bounded wait: 200 steps of 33 ms give the driver at most 6.6 seconds to get out, so a
        // stuck exit fails the test instead of hanging it.
        for (int i = 0; i < 200 && driver->IsInAnyCar(); ++i) Step(33);
        // EXPECT rather than ASSERT, because fatal assertions can't be used in a function that
        // returns a value.
        EXPECT_FALSE(driver->IsInAnyCar());
        EXPECT_EQ(driver->ownedVehicle, car->ref);
        return driver;
    }

    // Gives the first vehicle with this model, or 0 when there is none. Callers rely on 0 meaning
    // that nothing was found, both to keep waiting and to prove that no truck came.
    static int VehicleOfModel(int model) {
        for (int handle : game().Vehicles()) {
            emu::game::VehicleState state;
            if (game().GetVehicleState(handle, state) && state.model == model) return handle;
        }
        return 0;
    }

    // Matches window name and title together, so an open card of one kind doesn't pass for
    // another: an RG card doesn't satisfy a search for CNH.
    static bool HasDocumentWindow(const std::string& title) {
        for (const auto& window : menu().Windows()) {
            if (window.name == "Document" && window.title == title) return true;
        }
        return false;
    }

    static bool HasWindowTitled(const std::string& title) {
        for (const auto& window : menu().Windows()) {
            if (window.title == title) return true;
        }
        return false;
    }

    // Collects the text rows of every open window with this title, leaving out buttons and other
    // row kinds. With no such window the list is empty, so a search for a row in it fails as it
    // should.
    static std::vector<std::string> TextRows(const std::string& title) {
        std::vector<std::string> rows;
        for (const auto& window : menu().Windows()) {
            if (window.title != title) continue;
            for (const auto& row : window.rows) {
                if (row.kind == emu::menu::RowKind::Text) rows.push_back(row.text);
            }
        }
        return rows;
    }
};

// ---- the ped menu ----

struct PedMenuCase {
    // Becomes part of the generated test name, so it must be unique in its list and hold only
    // letters, digits and underscores.
    const char* name;
    bool injured;
    int ownedVehicle;  // -1 none, 0 none, 1 the test's car
    // A function pointer instead of a ready list: the labels are built inside the test after Boot,
    // not when the cases are registered.
    std::vector<std::string> (*labels)();
};

// Takes no vehicle argument because an injured ped gets the same three buttons whether or not it
// owns a car; the InjuredOwningACar case checks that.
std::vector<std::string> InjuredLabels() {
    return {PulloverTest::Text("reanimate_ped"), "Teleport to hospital", Close()};
}

// A vehicle changes two things: the CRLV request is added, and the release button frees the
// vehicle instead of the ped. That gives 9 labels without a vehicle and 10 with one.
std::vector<std::string> OnFootLabels(bool withVehicle) {
    std::vector<std::string> labels = {PulloverTest::Text("ask_for_rg"), PulloverTest::Text("ask_for_cnh")};
    if (withVehicle) labels.push_back(PulloverTest::Text("ask_for_crlv"));
    for (const char* key : {"frisk_ped", "escort_ped"}) labels.push_back(PulloverTest::Text(key));
    labels.push_back("Teleport to prision");
    for (const char* key : {"hands_on_head", "hands_behind"}) labels.push_back(PulloverTest::Text(key));
    labels.push_back("~r~" + PulloverTest::Text(withVehicle ? "free_vehicle" : "free_ped"));
    labels.push_back(Close());
    return labels;
}

class StopPedMenuTest : public PulloverMenuTest, public ::testing::WithParamInterface<PedMenuCase> {};

// Checks the whole button list for each kind of ped, and that the block on interactions lasts
// exactly as long as the window is open.
TEST_P(StopPedMenuTest, ButtonsInOrderAndInteractionsBlockedWhileOpen) {
    const PedMenuCase& c = GetParam();
    Boot();
    Vehicle* car = CarWithRecords(Ahead(10.0f), 0);
    Ped* ped = PedWithRecord(Ahead(3.0f), true, false);
    ASSERT_NE(ped, nullptr);
    ped->isInjured = c.injured;
    // Only the value 1 is swapped for the car's handle, which isn't known until the car exists.
    // The values -1 and 0 go in unchanged, since both must count as owning nothing.
    ped->ownedVehicle = c.ownedVehicle == 1 ? car->ref : c.ownedVehicle;

    Pullover::OpenPedMenu(ped);

    emu::menu::WindowView view;
    ASSERT_TRUE(menu().FindWindow("Ped", view));
    EXPECT_EQ(view.title, Text("window_pullover_title"));
    EXPECT_EQ(view.width, 800.0f);
    EXPECT_EQ(view.headerColor.ToInt(), CRGBA(0, 150, 255, 255).ToInt());
    // Comparing whole lists catches a wrong order and an extra or missing button alike.
    EXPECT_EQ(Buttons("Ped"), c.labels());
    EXPECT_TRUE(g_blockInteractions);

    // Closes the window directly, without a button, so the block has to be lifted by the closing
    // itself and not by a button's own action.
    ASSERT_TRUE(menu().CloseWindow("Ped"));
    EXPECT_FALSE(g_blockInteractions);
}

INSTANTIATE_TEST_SUITE_P(Peds, StopPedMenuTest,
                         ::testing::Values(PedMenuCase{"Injured", true, -1, InjuredLabels},
                                           PedMenuCase{"InjuredOwningACar", true, 1, InjuredLabels},
                                           PedMenuCase{"WithoutVehicle", false, -1, [] { return OnFootLabels(false); }},
                                           PedMenuCase{"VehicleZero", false, 0, [] { return OnFootLabels(false); }},
                                           PedMenuCase{"WithVehicle", false, 1, [] { return OnFootLabels(true); }}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PulloverMenuTest, TheCloseButtonOnlyClosesTheWindow) {
    Boot();
    Ped* ped = StoppedPed();
    ASSERT_NE(ped, nullptr);
    Pullover::OpenPedMenu(ped);
    // Drops the commands issued by the stop and by opening the menu, so that the empty list
    // checked at the end speaks for the Close button alone.
    commands.clear();

    ASSERT_TRUE(menu().PressButton(Close()));

    EXPECT_EQ(OpenWindowCount(), 0u);
    EXPECT_FALSE(g_blockInteractions);
    // Closing the menu isn't a release: the ped stays surrendered and on the criminals list.
    EXPECT_TRUE(ped->surrendered);
    EXPECT_TRUE(Criminals::IsCriminal(ped));
    EXPECT_TRUE(commands.empty());
}

TEST_F(PulloverMenuTest, AskingForTheRGShowsTheCardWhenTheVoiceEnds) {
    Boot();
    // The 600 ms voice sets the timing below: after 400 ms the officer is still speaking, and
    // after 800 ms the card must be there.
    GiveVoice(audioAskRG, "ask_rg", 600);
    Ped* ped = StoppedPed();
    ASSERT_NE(ped, nullptr);
    Pullover::OpenPedMenu(ped);

    ASSERT_TRUE(menu().PressButton("ask_for_rg"));

    EXPECT_FALSE(IsOpen("Ped"));
    EXPECT_FALSE(g_blockInteractions) << "the RG request leaves the tap buttons on";
    EXPECT_EQ(BottomText(), Text("dialog_ask_for_rg"));
    ExpectBottomMessage(Text("dialog_ask_for_rg"), 3000);
    EXPECT_EQ(TimesPlayed("ask_rg.wav"), 1);
    Step(400);
    // Neither the flag nor the window may come early. Both are tied to the end of the voice, not
    // to the button press.
    EXPECT_FALSE(ped->rgShown);
    EXPECT_FALSE(HasDocumentWindow("RG"));
    Step(400);
    EXPECT_TRUE(ped->rgShown);
    EXPECT_TRUE(HasDocumentWindow("RG"));
}

TEST_F(PulloverMenuTest, AskingForTheCNHBlocksInteractionsUntilTheCardShows) {
    Boot();
    GiveVoice(audioAskCNH, "ask_cnh", 600);
    Ped* ped = StoppedPed();
    ASSERT_NE(ped, nullptr);
    Pullover::OpenPedMenu(ped);

    ASSERT_TRUE(menu().PressButton("ask_for_cnh"));

    // Unlike the RG request, this one keeps interactions blocked after the ped menu has closed,
    // while the voice plays and no window is open.
    EXPECT_TRUE(g_blockInteractions);
    EXPECT_EQ(BottomText(), Text("dialog_ask_for_cnh"));
    ExpectBottomMessage(Text("dialog_ask_for_cnh"), 3000);
    Step(400);
    EXPECT_TRUE(g_blockInteractions);
    EXPECT_FALSE(HasDocumentWindow("CNH"));
    Step(400);
    EXPECT_TRUE(HasDocumentWindow("CNH"));
    // The two documents are tracked apart: showing the CNH must not mark the RG as seen.
    EXPECT_FALSE(ped->rgShown);
}

// A stolen car takes a separate path: the ped answers at once, and neither the voice nor the wait
// for a document starts.
TEST_F(PulloverMenuTest, TheCRLVOfAStolenVehicleIsRefusedWithoutVoiceOrWindow) {
    Boot();
    GiveVoice(audioAskCRLV, "ask_crlv", 600);
    Vehicle* car = nullptr;
    Ped* driver = DriverOutOf(car);
    ASSERT_NE(driver, nullptr);
    // Set by hand so the outcome doesn't depend on what the generated record happens to hold.
    car->docs.stolen = true;
    Pullover::OpenPedMenu(driver);

    ASSERT_TRUE(menu().PressButton("ask_for_crlv"));
    // Longer than the 600 ms voice, so a document that was wrongly queued would have appeared by
    // now. It is still inside the 3000 ms of the message, which can therefore be checked
    // afterwards.
    Step(1000);

    EXPECT_EQ(BottomText(), "Eu nao tenho o documento do veiculo..");
    ExpectBottomMessage("Eu nao tenho o documento do veiculo..", 3000);
    EXPECT_EQ(TimesPlayed("ask_crlv.wav"), 0);
    EXPECT_EQ(OpenWindowCount(), 0u);
    EXPECT_FALSE(g_blockInteractions);
}

TEST_F(PulloverMenuTest, TheCRLVIsHandedOverWhenTheVoiceEnds) {
    Boot();
    GiveVoice(audioAskCRLV, "ask_crlv", 600);
    Vehicle* car = nullptr;
    Ped* driver = DriverOutOf(car);
    ASSERT_NE(driver, nullptr);
    // The counterpart of the stolen case: without this line a record marked as stolen would lead
    // to the refusal instead.
    car->docs.stolen = false;
    Pullover::OpenPedMenu(driver);

    ASSERT_TRUE(menu().PressButton("ask_for_crlv"));

    EXPECT_EQ(BottomText(), Text("dialog_ask_for_crlv"));
    ExpectBottomMessage(Text("dialog_ask_for_crlv"), 3000);
    EXPECT_EQ(TimesPlayed("ask_crlv.wav"), 1);
    EXPECT_TRUE(g_blockInteractions);
    Step(400);
    EXPECT_EQ(OpenWindowCount(), 0u);
    Step(400);
    // The block taken at the button press ends once the document is handed over, even though the
    // results window is now open.
    EXPECT_FALSE(g_blockInteractions);
    const std::vector<std::string> rows = TextRows(Text("window_vehicle_results"));
    // The window joins two records: the plate comes from the car's documents and the CPF from the
    // driver who owns it.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Placa: " + car->docs.plate), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "CPF: " + driver->cpf), rows.end());
}

// One button of a stopped ped's menu and what it must have done.
struct StopMenuButtonCase {
    const char* name;
    const char* button;  // shown text or text key
    bool injured;
    // step runs the game on for the given milliseconds
    void (*check)(Ped* ped, int handle, const std::function<void(uint32_t)>& step);
};

// Runs one button per case on a fresh stop. The injured flag picks which version of the menu
// opens, so it has to match the button the case presses.
class StopMenuButtonTest : public PulloverMenuTest, public ::testing::WithParamInterface<StopMenuButtonCase> {};

TEST_P(StopMenuButtonTest, EachButtonDoesItsWork) {
    const StopMenuButtonCase& c = GetParam();
    Boot();
    // Each case gets all three voices, whichever button it presses; the checks that count a clip
    // look for its own file name.
    GiveVoice(audioPutHandsHead, "put_hands_on_head", 300);
    GiveVoice(audioPutHandsBehind, "put_hands_behind", 300);
    GiveVoice(audioFreePed, "all_clear", 300);
    Ped* ped = StoppedPed();
    ASSERT_NE(ped, nullptr);
    ped->isInjured = c.injured;
    // Copied before the press, because the teleport buttons remove the ped and its record, after
    // which the pointer can't be used.
    const int handle = ped->ref;
    Pullover::OpenPedMenu(ped);

    ASSERT_TRUE(menu().PressButton(c.button)) << c.button;

    EXPECT_FALSE(IsOpen("Ped"));
    // The checks are plain functions with no fixture of their own, so the means to run the game on
    // is passed to them.
    c.check(ped, handle, [this](uint32_t ms) { Step(ms); });
}

// The order matters: the criminals list is asked while the record still exists. After the step the
// ped pointer may be dangling, so both remaining checks go by the handle.
void ExpectRemovedFromTheStreet(Ped* ped, int handle, const std::function<void(uint32_t)>& step) {
    EXPECT_FALSE(Criminals::IsCriminal(ped));
    step(66);
    EXPECT_FALSE(emu::game::Game::Instance().PedExists(handle));
    EXPECT_EQ(Peds::GetPed(handle), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, StopMenuButtonTest,
    ::testing::Values(StopMenuButtonCase{"Frisk", "frisk_ped", false,
                                         [](Ped* ped, int, const std::function<void(uint32_t)>&) {
                                             // Pressing the button doesn't frisk at once. It
                                             // enables the checkpoint behind the ped and marks it
                                             // so that reaching it starts the frisk.
                                             EXPECT_TRUE(ped->backCheckpointEnabled);
                                             EXPECT_TRUE(ped->friskOnBackCheckpoint);
                                         }},
                      StopMenuButtonCase{"Escort", "escort_ped", false,
                                         [](Ped*, int, const std::function<void(uint32_t)>&) {
                                             EXPECT_TRUE(PulloverTest::IsOpen("Escort"));
                                         }},
                      StopMenuButtonCase{"HandsOnHead", "hands_on_head", false,
                                         [](Ped* ped, int, const std::function<void(uint32_t)>&) {
                                             EXPECT_EQ(PulloverTest::TimesPlayed("put_hands_on_head.wav"), 1);
                                             EXPECT_EQ(ped->animName, "handscower");
                                             EXPECT_EQ(ped->animBlock, "PED");
                                         }},
                      StopMenuButtonCase{"HandsBehind", "hands_behind", false,
                                         [](Ped* ped, int, const std::function<void(uint32_t)>&) {
                                             EXPECT_EQ(PulloverTest::TimesPlayed("put_hands_behind.wav"), 1);
                                             EXPECT_EQ(ped->animName, "bomber");
                                             EXPECT_EQ(ped->animBlock, "PED");
                                         }},
                      StopMenuButtonCase{"FreePed", "free_ped", false,
                                         [](Ped* ped, int, const std::function<void(uint32_t)>&) {
                                             // A release has to undo the whole stop: surrender,
                                             // interaction, blip and the place on the criminals
                                             // list.
                                             EXPECT_EQ(PulloverTest::TimesPlayed("all_clear.wav"), 1);
                                             EXPECT_FALSE(ped->surrendered);
                                             EXPECT_FALSE(ped->canInteract);
                                             EXPECT_FALSE(ped->blipVisible);
                                             EXPECT_FALSE(Criminals::IsCriminal(ped));
                                         }},
                      StopMenuButtonCase{"TeleportToPrision", "Teleport to prision", false, ExpectRemovedFromTheStreet},
                      StopMenuButtonCase{"TeleportToHospital", "Teleport to hospital", true,
                                         ExpectRemovedFromTheStreet},
                      StopMenuButtonCase{"Reanimate", "reanimate_ped", true,
                                         [](Ped* ped, int, const std::function<void(uint32_t)>&) {
                                             EXPECT_FALSE(ped->isInjured);
                                             EXPECT_TRUE(ped->surrendered)
                                                 << "a listed criminal stands up with hands up";
                                         }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- buttons whose ped or vehicle is gone ----

// A button pressed after the ped or vehicle it acts on has left the world: one case per window.
enum class GoneRecordWindow { PedMenu, DriversMenu, VehicleMenu };

// The voice and clip are those the button would have used, so the test can prove that nothing was
// spoken.
struct GoneRecordCase {
    const char* name;
    GoneRecordWindow window;
    // The address of the global pointer, not its value. The test dereferences it after Boot, so it
    // doesn't depend on what the global held when the case list was built.
    AudioVariationGroup** voice;
    // Without the extension; the test appends .wav when it counts how often the clip was played.
    const char* clip;
    const char* button;
};

class GoneRecordTest : public PulloverMenuTest, public ::testing::WithParamInterface<GoneRecordCase> {
protected:
    // Opens the window, then removes from the world the record its button acts on.
    void OpenThenRemoveTheRecord(GoneRecordWindow window) {
        // Every branch follows the same order: open the menu, delete the game object, then step so
        // that the record is dropped too. The closing assertion of each branch makes sure the
        // button really meets a missing record.
        switch (window) {
            case GoneRecordWindow::PedMenu: {
                Ped* ped = StoppedPed();
                ASSERT_NE(ped, nullptr);
                // Taken before the deletion, since ped no longer points to a valid record once the
                // step below has run.
                const int handle = ped->ref;
                Pullover::OpenPedMenu(ped);
                game().DeletePed(handle);
                Step(66);
                ASSERT_EQ(Peds::GetPed(handle), nullptr);
                break;
            }
            case GoneRecordWindow::DriversMenu: {
                Vehicle* car = nullptr;
                Ped* driver = DriverOutOf(car);
                ASSERT_NE(driver, nullptr);
                const int carHandle = car->ref;
                Pullover::OpenPedMenu(driver);
                // Only the car goes; the driver whose menu is open stays. The CRLV button must
                // therefore fail on the vehicle and not on the ped.
                game().DeleteVehicle(carHandle);
                Step(66);
                ASSERT_EQ(Vehicles::GetVehicle(carHandle), nullptr);
                break;
            }
            case GoneRecordWindow::VehicleMenu: {
                // One occupant is needed: an empty car's menu offers the tow truck in place of the
                // button that orders people out.
                Vehicle* car = CarWithRecords(Ahead(8.0f), 1);
                ASSERT_NE(car, nullptr);
                const int handle = car->ref;
                Pullover::PulloverVehicle(car);
                Pullover::OpenVehicleMenu(car);
                game().DeleteVehicle(handle);
                Step(66);
                ASSERT_EQ(Vehicles::GetVehicle(handle), nullptr);
                break;
            }
        }
    }
};

// One expectation for all three windows: the press closes the menu, shows the error, and leaves no
// voice, window, block or listed criminal behind.
TEST_P(GoneRecordTest, TheButtonShowsTheErrorAndDoesNothing) {
    const GoneRecordCase& c = GetParam();
    Boot();
    GiveVoice(*c.voice, c.clip, 300);
    // A fatal assertion inside the helper leaves only the helper. This wrapper ends the test as
    // well, so no button is pressed on a half-prepared scene.
    ASSERT_NO_FATAL_FAILURE(OpenThenRemoveTheRecord(c.window));

    ASSERT_TRUE(menu().PressButton(c.button));
    // Well past the 300 ms voice, so an action wrongly queued behind it would have shown itself.
    Step(1000);

    EXPECT_EQ(BottomText(), kErrorText);
    EXPECT_EQ(TimesPlayed(std::string(c.clip) + ".wav"), 0);
    EXPECT_EQ(OpenWindowCount(), 0u);
    EXPECT_FALSE(g_blockInteractions);
    EXPECT_TRUE(Criminals::GetCriminals().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, GoneRecordTest,
    ::testing::Values(GoneRecordCase{"PedMenuAskForRG", GoneRecordWindow::PedMenu, &audioAskRG, "ask_rg", "ask_for_rg"},
                      GoneRecordCase{"DriversMenuAskForCRLV", GoneRecordWindow::DriversMenu, &audioAskCRLV, "ask_crlv",
                                     "ask_for_crlv"},
                      GoneRecordCase{"VehicleMenuAskToLeave", GoneRecordWindow::VehicleMenu, &audioExitVehicleHandsUp,
                                     "exit_vehicle_hands_up", "ask_leave_vehicle"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Here the ped vanishes after the press, while the request is already waiting for the voice to
// end. The action that runs then must look the ped up again by its handle and cope with finding
// none.
TEST_F(PulloverMenuTest, APedGoneWhileTheOfficerSpeaksGetsNoCard) {
    Boot();
    GiveVoice(audioAskRG, "ask_rg", 600);
    GiveVoice(audioAskCNH, "ask_cnh", 600);
    Ped* first = StoppedPed();
    Ped* second = PedWithRecord(Ahead(3.0f, 3.0f), true, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int firstHandle = first->ref;
    const int secondHandle = second->ref;
    Pullover::OpenPedMenu(first);
    ASSERT_TRUE(menu().PressButton("ask_for_rg"));
    // The first press closed the first ped's menu, so the next button belongs to the second ped
    // while both requests are pending.
    Pullover::OpenPedMenu(second);
    ASSERT_TRUE(menu().PressButton("ask_for_cnh"));

    game().DeletePed(firstHandle);
    game().DeletePed(secondHandle);
    // Both voices last 600 ms, so both waiting requests have come due by the end of this step.
    Step(1000);

    EXPECT_EQ(OpenWindowCount(), 0u);
    EXPECT_FALSE(g_blockInteractions) << "the CNH request gives the tap buttons back even so";
}

TEST_F(PulloverMenuTest, FreeVehicleOfAVehicleThatIsGoneShowsTheError) {
    Boot();
    GiveVoice(audioFreePed, "all_clear", 300);
    Vehicle* car = nullptr;
    Ped* driver = DriverOutOf(car);
    ASSERT_NE(driver, nullptr);
    const int carHandle = car->ref;
    // The driver is put into the stopped state by hand, so the checks at the end can show that a
    // failed release leaves it untouched.
    driver->surrendered = true;
    Criminals::AddCriminal(driver);
    Pullover::OpenPedMenu(driver);
    game().DeleteVehicle(carHandle);
    Step(66);
    ASSERT_EQ(Vehicles::GetVehicle(carHandle), nullptr);

    ASSERT_TRUE(menu().PressButton("free_vehicle"));

    EXPECT_EQ(BottomText(), kErrorText);
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    // This error stays for 2000 ms, not the 3000 ms of the spoken requests.
    EXPECT_EQ(BottomMessage::Messages[0].time, 2000);
    EXPECT_EQ(TimesPlayed("all_clear.wav"), 0);
    EXPECT_TRUE(driver->surrendered);
    EXPECT_TRUE(Criminals::IsCriminal(driver));
}

TEST_F(PulloverMenuTest, FreeVehicleFromTheOwnersMenuReleasesTheCarAndItsOwner) {
    Boot();
    GiveVoice(audioFreePed, "all_clear", 300);
    Vehicle* car = nullptr;
    Ped* driver = DriverOutOf(car);
    ASSERT_NE(driver, nullptr);
    // Sets every state the release has to clear. Without that, the checks for false below could
    // pass on a driver that was never in those states.
    driver->surrendered = true;
    driver->canInteract = true;
    driver->ShowBlip(CRGBA(255, 0, 0, 255));
    Criminals::AddCriminal(driver);
    Pullover::OpenPedMenu(driver);

    ASSERT_TRUE(menu().PressButton("free_vehicle"));

    EXPECT_FALSE(IsOpen("Ped"));
    EXPECT_FALSE(car->pulledOver);
    EXPECT_FALSE(car->blipVisible);
    EXPECT_EQ(TimesPlayed("all_clear.wav"), 1);
    EXPECT_FALSE(driver->surrendered);
    EXPECT_FALSE(driver->canInteract);
    EXPECT_FALSE(driver->blipVisible);
    EXPECT_FALSE(Criminals::IsCriminal(driver));
    // Returning to the car takes time. The loop allows up to 300 steps of 33 ms, about 9.9
    // seconds, and stops as soon as the driver is seated.
    for (int i = 0; i < 300 && !driver->IsInAnyCar(); ++i) Step(33);
    EXPECT_TRUE(driver->IsInAnyCar()) << "the owner goes back to the car";
}

// ---- the vehicle menu ----

struct VehicleMenuCase {
    const char* name;
    int occupants;
    bool police;
    std::vector<std::string> (*labels)();
};

// Two independent choices: occupancy swaps the tow truck for the two orders to the occupants, and
// a police car adds the trunk. An empty ordinary car has 4 labels, an occupied police car 6.
std::vector<std::string> VehicleLabels(bool empty, bool police) {
    std::vector<std::string> labels;
    if (empty) {
        labels.push_back(PulloverTest::Text("call_tow_truck"));
    } else {
        labels.push_back(PulloverTest::Text("ask_leave_vehicle"));
        labels.push_back(PulloverTest::Text("ask_move_to_the_right"));
    }
    labels.push_back(PulloverTest::Text("check_vehicle"));
    if (police) labels.push_back(PulloverTest::Text("customize_trunk"));
    labels.push_back("~r~" + PulloverTest::Text("free_vehicle"));
    labels.push_back(Close());
    return labels;
}

class StopVehicleMenuTest : public PulloverMenuTest, public ::testing::WithParamInterface<VehicleMenuCase> {};

// Unlike the ped menu, this one must not touch the block on interactions, neither when it opens
// nor when it closes.
TEST_P(StopVehicleMenuTest, ButtonsInOrderAndInteractionsLeftAlone) {
    const VehicleMenuCase& c = GetParam();
    Boot();
    Vehicle* car = CarWithRecords(Ahead(8.0f), c.occupants);
    ASSERT_NE(car, nullptr);
    // Lives on the test's stack while the car holds a bare pointer to it, hence the reset to null
    // at the end, before the fixture is torn down.
    PoliceVehicleData unit;
    if (c.police) car->policeData = &unit;
    Pullover::PulloverVehicle(car);
    g_blockInteractions = true;  // as a document window elsewhere may have it

    Pullover::OpenVehicleMenu(car);

    emu::menu::WindowView view;
    ASSERT_TRUE(menu().FindWindow("Vehicle", view));
    EXPECT_EQ(view.title, Text("window_pullover_title"));
    EXPECT_EQ(view.width, 800.0f);
    EXPECT_EQ(Buttons("Vehicle"), c.labels());
    ASSERT_TRUE(menu().CloseWindow("Vehicle"));
    // Had the menu cleared the flag on closing, it would have lifted a block that belongs to
    // another window.
    EXPECT_TRUE(g_blockInteractions);
    car->policeData = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, StopVehicleMenuTest,
    ::testing::Values(VehicleMenuCase{"Empty", 0, false, [] { return VehicleLabels(true, false); }},
                      VehicleMenuCase{"Occupied", 2, false, [] { return VehicleLabels(false, false); }},
                      VehicleMenuCase{"EmptyPoliceCar", 0, true, [] { return VehicleLabels(true, true); }},
                      VehicleMenuCase{"OccupiedPoliceCar", 1, true, [] { return VehicleLabels(false, true); }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PulloverMenuTest, OrderingTheOccupantsOutMakesEveryoneSurrenderOnceTheVoiceEnds) {
    Boot();
    GiveVoice(audioExitVehicleHandsUp, "exit_vehicle_hands_up", 600);
    Vehicle* car = CarWithRecords(Ahead(8.0f), 2, true, false);
    ASSERT_NE(car, nullptr);
    Pullover::PulloverVehicle(car);
    // Copied while both are still seated, because the list read from the car empties as they get
    // out. The copy also serves as the expected owners.
    const std::vector<int> occupants = car->GetCurrentOccupants();
    ASSERT_EQ(occupants.size(), 2u);
    // Dispositions no longer matter once the officer is at the window.
    for (int occupant : occupants) {
        // Both dispositions are turned against surrendering, so a surrender below can't be put
        // down to the peds' own choice.
        Peds::GetPed(occupant)->willSurrender = false;
        Peds::GetPed(occupant)->willKillCops = true;
    }
    Pullover::OpenVehicleMenu(car);

    ASSERT_TRUE(menu().PressButton("ask_leave_vehicle"));

    EXPECT_EQ(TimesPlayed("exit_vehicle_hands_up.wav"), 1);
    Step(400);
    // After 400 ms of the 600 ms order nobody has reacted; the surrender comes as a whole once the
    // voice has ended.
    EXPECT_TRUE(Criminals::GetCriminals().empty());
    Step(400);
    // The occupants become the owners in the same order, so the car can still be traced to them
    // after they have left it.
    EXPECT_EQ(car->GetOwners(), occupants);
    for (int occupant : occupants) {
        Ped* ped = Peds::GetPed(occupant);
        ASSERT_NE(ped, nullptr);
        EXPECT_TRUE(Criminals::IsCriminal(ped));
        EXPECT_TRUE(ped->surrendered);
        EXPECT_TRUE(ped->canInteract);
        EXPECT_TRUE(ped->blipVisible);
        EXPECT_TRUE(IsRed(ped->blipColor));
        EXPECT_EQ(ped->animName, "handsup");
    }
    for (int i = 0; i < 200 && !car->GetCurrentOccupants().empty(); ++i) Step(33);
    EXPECT_TRUE(car->GetCurrentOccupants().empty());
    // Ordering people out doesn't end the stop; the car stays pulled over.
    EXPECT_TRUE(car->pulledOver);
}

TEST_F(PulloverMenuTest, MovingToTheRightDrivesToAPointAheadAndRightWithASphereForTwoSeconds) {
    Boot();
    GiveVoice(audioMoveVehicleToRight, "ask_to_move_vehicle_to_his_right", 300);
    Vehicle* car = CarWithRecords(Ahead(8.0f), 1);
    ASSERT_NE(car, nullptr);
    Pullover::PulloverVehicle(car);
    Step(1500);  // the engine is off by now
    Pullover::OpenVehicleMenu(car);
    // Read before the press, because the target is worked out from where the car stands then and
    // the car moves afterwards.
    const Vec3 at = game().VehiclePosition(car->ref);
    const std::string id = std::to_string(car->ref);
    commands.clear();

    ASSERT_TRUE(menu().PressButton("ask_move_to_the_right"));

    EXPECT_EQ(TimesPlayed("ask_to_move_vehicle_to_his_right.wav"), 1);
    ASSERT_EQ(game().Spheres().size(), 1u);
    const emu::game::Sphere sphere = game().Spheres().front();
    // The offsets are checked along the world axes: a car at x 10, y 20 gets its sphere at x 15, y
    // 27.
    EXPECT_FLOAT_EQ(sphere.position.x, at.x + 5.0f);
    EXPECT_FLOAT_EQ(sphere.position.y, at.y + 7.0f);
    EXPECT_FLOAT_EQ(sphere.radius, 1.0f);
    // Comparing with a one-element list also proves that the command was issued exactly once since
    // the list was cleared. The engine was off after the stop, so it has to be switched on for the
    // drive.
    EXPECT_EQ(ArgumentsOf(0x0918), (std::vector<std::string>{"car=" + id + " on=1"}));
    EXPECT_EQ(ArgumentsOf(0x00AE), (std::vector<std::string>{"car=" + id + " style=0"}));
    EXPECT_EQ(ArgumentsOf(0x00AD), (std::vector<std::string>{"car=" + id + " speed=30.00"}));
    const auto drives = ArgumentsOf(0x00A7);
    ASSERT_EQ(drives.size(), 1u);
    // Built with the same two-decimal format as the recorded arguments, since the comparison is by
    // text. The point comes from the sphere, so marker and destination must agree.
    char expected[160];
    std::snprintf(expected, sizeof(expected), "car=%s x=%.2f y=%.2f z=%.2f", id.c_str(), sphere.position.x,
                  sphere.position.y, sphere.position.z);
    EXPECT_EQ(drives.front(), expected);

    // Brackets the two seconds: the sphere is still there after 1900 ms and gone after 2100 ms.
    Step(1900);
    EXPECT_EQ(game().Spheres().size(), 1u);
    Step(200);
    EXPECT_TRUE(game().Spheres().empty());
    EXPECT_TRUE(car->pulledOver);
}

TEST_F(PulloverMenuTest, CustomizingTheTrunkSeatsPreviewPedsThenOpensTheEditor) {
    Boot();
    Vehicle* car = CarWithRecords(Ahead(8.0f), 0, true, false, 596);
    ASSERT_NE(car, nullptr);
    PoliceVehicleData unit;
    car->policeData = &unit;
    Pullover::PulloverVehicle(car);
    Pullover::OpenVehicleMenu(car);
    // Clears earlier output, so the line looked for below must come from this button.
    emu::log::ClearLines();

    ASSERT_TRUE(menu().PressButton("customize_trunk"));

    EXPECT_TRUE(Logged("CreatePreviewPeds"));
    // The editor opens with a delay after the preview peds are requested: still closed after 100
    // ms, open by 300 ms.
    Step(100);
    EXPECT_FALSE(IsOpen("Trunk"));
    Step(200);
    EXPECT_TRUE(IsOpen("Trunk"));
    // The data is a local of this test, so the car must let go of it before the test returns.
    car->policeData = nullptr;
}

TEST_F(PulloverMenuTest, CheckVehicleShowsWhatTheOfficerSees) {
    Boot();
    Vehicle* car = CarWithRecords(Ahead(8.0f), 1);
    ASSERT_NE(car, nullptr);
    Pullover::PulloverVehicle(car);
    Pullover::OpenVehicleMenu(car);

    ASSERT_TRUE(menu().PressButton("check_vehicle"));

    EXPECT_EQ(OpenWindowCount(), 1u);
    const std::vector<std::string> rows = TextRows(Text("window_vehicle"));
    // Compared with shownDocs, what can be seen on the car, and not with docs, which the CRLV test
    // reads.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "- Placa: " + car->shownDocs.plate), rows.end());
}

// The same release as from the owner's menu, but reached from the car while its driver is still
// inside.
TEST_F(PulloverMenuTest, FreeVehicleFromTheVehicleMenuReleasesIt) {
    Boot();
    GiveVoice(audioFreePed, "all_clear", 300);
    Vehicle* car = CarWithRecords(Ahead(8.0f), 1);
    ASSERT_NE(car, nullptr);
    Pullover::PulloverVehicle(car);
    Pullover::OpenVehicleMenu(car);

    ASSERT_TRUE(menu().PressButton("free_vehicle"));

    EXPECT_FALSE(car->pulledOver);
    EXPECT_FALSE(car->blipVisible);
    EXPECT_EQ(TimesPlayed("all_clear.wav"), 1);
}

// ---- the tow truck ----

class PulloverTowTruckTest : public PulloverMenuTest {
protected:
    // An empty stopped car whose driver left it and owns it; the tow truck is called from its menu.
    void CallForEmptyCar() {
        // Leaves the test right after the button press, with the 500 ms radio request still
        // playing and no truck on the road yet. Its assertions are fatal only here, so a failure
        // doesn't stop the calling test by itself.
        Boot();
        GiveVoice(audioRequestTowTruck, "request_tow_truck", 500);
        driver = DriverOutOf(car);
        ASSERT_NE(driver, nullptr);
        // The tests go on asking about the car after it is deleted, when only the handle can still
        // be used.
        towed = car->ref;
        driver->SetAnim("", "");
        Pullover::OpenVehicleMenu(car);
        // The tow truck being the first button confirms that the car counts as empty; an occupied
        // car's menu begins with the order to get out.
        ASSERT_EQ(Buttons("Vehicle").front(), Text("call_tow_truck"));
        // Both road points are worked out before the press, from the player's position at that
        // moment: the truck starts at the road nearest to a point 100 units along y and heads for
        // the road nearest to the player.
        meetingPoint = game().NearestCarNode(PlayerAt());
        const Vec3 player = PlayerAt();
        spawnPoint = game().NearestCarNode(Vec3{player.x, player.y + 100.0f, player.z});
        commands.clear();
        ASSERT_TRUE(menu().PressButton("call_tow_truck"));
    }

    // Runs until the tow truck is out on the road.
    int WaitForTruck() {
        // Waits at most 100 steps of 33 ms, 3.3 seconds, against a radio request of 500 ms. A
        // truck that never appears gives 0, which callers must check.
        for (int i = 0; i < 100 && VehicleOfModel(kTowTruckModel) == 0; ++i) Step(33);
        return VehicleOfModel(kTowTruckModel);
    }

    Vehicle* car = nullptr;
    Ped* driver = nullptr;
    int towed = 0;
    Vec3 meetingPoint;
    Vec3 spawnPoint;
};

// Follows the whole job: radio request, arrival at the spawn point, drive to the player, attaching
// the car, and removal once the truck is far enough away.
TEST_F(PulloverTowTruckTest, TheTruckComesTowsTheCarAwayAndBothAreRemovedFarFromThePlayer) {
    CallForEmptyCar();

    EXPECT_FALSE(car->pulledOver);
    // The owner loses the car as soon as the truck is called, before any truck exists.
    EXPECT_EQ(driver->ownedVehicle, -1);
    EXPECT_EQ(TimesPlayed("request_tow_truck.wav"), 1);
    Step(300);
    EXPECT_EQ(VehicleOfModel(kTowTruckModel), 0) << "the truck waits for the radio request to end";

    const int truck = WaitForTruck();
    ASSERT_NE(truck, 0);
    EXPECT_TRUE(Logged("Pullover: CallTowTruck"));
    EXPECT_TRUE(Logged("spawning tow truck..."));
    // Has to be read right after the wait, which ends on the step that first finds the truck;
    // later the truck would have driven off from its spawn point.
    const Vec3 at = game().VehiclePosition(truck);
    EXPECT_FLOAT_EQ(at.x, spawnPoint.x);
    EXPECT_FLOAT_EQ(at.y, spawnPoint.y);
    Vehicle* truckRecord = Vehicles::GetVehicle(truck);
    ASSERT_NE(truckRecord, nullptr);
    EXPECT_TRUE(truckRecord->blipVisible);
    EXPECT_EQ(truckRecord->blipColor.ToInt(), CRGBA(255, 255, 0, 255).ToInt());
    emu::game::PedState truckDriver;
    ASSERT_TRUE(game().GetPedState(game().DriverOfVehicle(truck), truckDriver));
    EXPECT_EQ(truckDriver.model, kTowTruckDriverModel);
    EXPECT_EQ(truckDriver.pedType, 5);
    EXPECT_NE(Peds::GetPed(truckDriver.handle), nullptr);
    EXPECT_EQ(TopText(), Text("wait_for_tow_truck"));
    const std::string id = std::to_string(truck);
    EXPECT_EQ(ArgumentsOf(0x00AD).back(), "car=" + id + " speed=20.00");
    EXPECT_EQ(ArgumentsOf(0x00AE).back(), "car=" + id + " style=2");
    char driveTo[160];
    std::snprintf(driveTo, sizeof(driveTo), "car=%s x=%.2f y=%.2f z=%.2f", id.c_str(), meetingPoint.x, meetingPoint.y,
                  meetingPoint.z);
    const auto drives = ArgumentsOf(0x00A7);
    // Picks out the truck's own drive command from whatever others were recorded. The space after
    // the handle keeps 12 from matching 123.
    const auto truckDrive = std::find_if(drives.begin(), drives.end(),
                                         [&](const std::string& a) { return a.rfind("car=" + id + " ", 0) == 0; });
    ASSERT_NE(truckDrive, drives.end());
    EXPECT_EQ(*truckDrive, driveTo) << "the truck drives to the road next to the player";

    Step(500);
    EXPECT_EQ(CountOpcode(0x0683), 0u) << "still on its way";
    // Puts the truck 9 units from the meeting point, which must already count as arrived; it
    // needn't reach the exact spot.
    game().SetVehiclePosition(truck, Vec3{meetingPoint.x + 9.0f, meetingPoint.y, meetingPoint.z});
    Step(66);

    EXPECT_EQ(TopText(), "");
    // Compares the full argument text, so the car, the truck and the offsets at which the car is
    // carried are all held fixed.
    EXPECT_EQ(ArgumentsOf(0x0683), (std::vector<std::string>{"car=" + std::to_string(towed) + " target=" + id +
                                                             " dx=0.00 dy=-0.50 dz=0.60 rx=0.00 ry=0.00 rz=0.00"}));
    EXPECT_FALSE(car->blipVisible);

    const Vec3 player = PlayerAt();
    // Together with the 121 units below, this brackets the removal distance: at 119 units from the
    // player both vehicles remain, at 121 they are gone.
    game().SetVehiclePosition(truck, Vec3{player.x, player.y + 119.0f, player.z});
    Step(200);
    EXPECT_TRUE(game().VehicleExists(truck));
    EXPECT_TRUE(game().VehicleExists(towed));
    game().SetVehiclePosition(truck, Vec3{player.x, player.y + 121.0f, player.z});
    Step(200);
    EXPECT_FALSE(game().VehicleExists(truck));
    EXPECT_FALSE(game().VehicleExists(towed));
    // The truck's driver must go with it, or every finished job would leave a ped behind.
    EXPECT_FALSE(game().PedExists(truckDriver.handle));
}

TEST_F(PulloverTowTruckTest, CancellingServicesOnTheRadioSendsTheTruckAwayAndLeavesTheCar) {
    CallForEmptyCar();
    const int truck = WaitForTruck();
    ASSERT_NE(truck, 0);

    // Set directly, standing in for the radio window's own button; the job must notice it while
    // the truck is on its way.
    RadioWindow::m_cancelServices = true;
    Step(66);

    EXPECT_EQ(BottomText(), "Guincho cancelado!");
    ExpectBottomMessage("Guincho cancelado!", 3000);
    EXPECT_EQ(TopText(), "");
    EXPECT_FALSE(game().VehicleExists(truck));
    // Cancelling removes the truck but not the car. The car also stays released, since calling the
    // truck had already ended its stop.
    EXPECT_TRUE(game().VehicleExists(towed));
    EXPECT_FALSE(car->pulledOver);
    EXPECT_EQ(CountOpcode(0x0683), 0u);
}

TEST_F(PulloverTowTruckTest, ATruckLostOnTheWayEndsTheJobQuietly) {
    CallForEmptyCar();
    const int truck = WaitForTruck();
    ASSERT_NE(truck, 0);
    emu::log::ClearLines();

    game().DeleteVehicle(truck);
    Step(100);

    EXPECT_EQ(TopText(), "");
    // Losing the truck ends the job by a different path from cancelling: the waiting text goes,
    // but the player isn't told that the service was cancelled.
    EXPECT_NE(BottomText(), "Guincho cancelado!");
    EXPECT_TRUE(game().VehicleExists(towed));
    EXPECT_EQ(CountOpcode(0x0683), 0u);
}

TEST_F(PulloverTowTruckTest, ACarGoneBeforeTheTruckArrivesIsNotAttachedButTheTruckStillLeaves) {
    CallForEmptyCar();
    const int truck = WaitForTruck();
    ASSERT_NE(truck, 0);
    game().DeleteVehicle(towed);
    // Lets the car's record be dropped before the truck arrives, so the arrival below has to deal
    // with a missing car.
    Step(66);

    game().SetVehiclePosition(truck, meetingPoint);
    Step(66);
    EXPECT_EQ(CountOpcode(0x0683), 0u);
    const Vec3 player = PlayerAt();
    // Beyond the removal distance again, this time along x: 130 units from the player. The truck
    // must be cleaned up although it carries nothing.
    game().SetVehiclePosition(truck, Vec3{player.x + 130.0f, player.y, player.z});
    Step(200);

    EXPECT_FALSE(game().VehicleExists(truck));
}

TEST_F(PulloverTowTruckTest, NoTruckComesForACarGoneDuringTheRadioRequest) {
    CallForEmptyCar();
    // Deleted straight after the press, while the 500 ms request is still playing, so the car is
    // gone when the truck would be spawned.
    game().DeleteVehicle(towed);

    // Four times the length of the request, so a truck that was still going to come would be on
    // the road by now.
    Step(2000);

    EXPECT_EQ(VehicleOfModel(kTowTruckModel), 0);
    EXPECT_EQ(TopText(), "");
}

}  // namespace
