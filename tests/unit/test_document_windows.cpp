// The documents of a stop: the RG and CNH cards with their printed labels, the warrant check, the
// vehicle seen by the officer, the plate check over the radio and the chassis check, the CRLV, and
// what happens when the person or the car is gone before a result comes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/radio_sounds.h"
#include "settings/mod_data.h"
#include "stops/cnh_window.h"
#include "stops/docs_window.h"
#include "stops/rg_window.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

namespace {

namespace fs = std::filesystem;
using emu::menu::RowKind;
using emu::menu::WindowView;

// Root of the checked-in asset files, taken from a compile-time definition. SetUp only reads from
// it; the copies go into the mod's own asset folder.
const fs::path kShippedFolder = CORVANE_DATA_SOURCE_DIR;
// All three names start with "license_plate_check", and PlateTakesStarted counts by that prefix. A
// take added here under another prefix would be copied but not counted.
const char* const kPlateCheckTakes[] = {"license_plate_check.wav", "license_plate_check2.wav",
                                        "license_plate_check3.wav"};

// Shared base of the window tests. It puts the radio takes in place, builds people and cars with
// fixed data, and turns open windows into plain strings that a test can compare in one go.
class DocumentTest : public WorldTest {
protected:
    // The base set-up has to run first, because modData is used right after it to find the target
    // folder. Overwriting lets a run succeed when copies from an interrupted one are still there;
    // without that option copy_file would fail on an existing target.
    void SetUp() override {
        WorldTest::SetUp();
        // The radio answer of the plate check is one of the shipped takes.
        for (const char* take : kPlateCheckTakes) {
            const fs::path target = modData->GetFileFromAssets(std::string("audios/officer/") + take);
            fs::create_directories(target.parent_path());
            fs::copy_file(kShippedFolder / "assets/audios/officer" / take, target,
                          fs::copy_options::overwrite_existing);
        }
    }

    // The copies go before the base tear-down, while modData can still resolve the path. The
    // error_code overload keeps a failed removal from throwing, so the base tear-down is still
    // reached.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(modData->GetFileFromAssets("audios"), ignored);
        WorldTest::TearDown();
    }

    // A frame as the simulator runs it, clips included.
    void AudioFrame(uint32_t dt = 33) {
        // The frame and the clips move by the same dt, so timers and clip ends stay in step. A
        // test that waits for the end of a radio answer has to use this and not Frame alone.
        Frame(dt);
        menu().AdvanceAudio(dt);
    }

    // Runs whole frames of 33 ms, so the time is rounded up: 100 gives four frames or 132 ms, and
    // 400 gives thirteen or 429 ms. Waits close to a deadline have to allow for up to 32 ms extra.
    void RunWithAudio(uint32_t ms) {
        for (uint32_t passed = 0; passed < ms; passed += 33) AudioFrame();
    }

    // Gives a nearby person the exact texts that the card tests look for. ASSERT cannot be used in
    // a function that returns a value, so a failure is recorded with EXPECT and nullptr comes
    // back; callers stop on it themselves. The pointer is looked up in Peds, not owned by the
    // test, so tests that delete the person keep the handle instead.
    Ped* KnownPed() {
        Ped* ped = Peds::GetPed(PedNearPlayer(6.0f));
        EXPECT_NE(ped, nullptr);
        if (ped == nullptr) return nullptr;
        ped->cpf = "123.456.789-01";
        ped->rg = "12-345-678-9";
        ped->name = "Joao da Silva";
        ped->birthDate = "07/03/1985";
        ped->cnhCategory = "AB";
        ped->cnhValidity = "15/08/2031";
        return ped;
    }

    // A fresh VehicleDocInfo already carries random numbers and both flags false. Everything the
    // windows are checked for is overwritten here, so no random text can reach an expected row.
    static VehicleDocInfo Docs(const char* plate, const char* chassis, const char* renavam, bool stolen, bool expired) {
        VehicleDocInfo docs;
        docs.plate = plate;
        docs.chassis = chassis;
        docs.renavam = renavam;
        docs.stolen = stolen;
        docs.docExpired = expired;
        return docs;
    }

    // Sets up the two sets of papers: docs belongs to the car itself, shownDocs to the plate it
    // wears. As with KnownPed, nullptr comes back after a recorded failure and the caller has to
    // check it.
    Vehicle* KnownVehicle(const VehicleDocInfo& docs, bool swappedPlate, const VehicleDocInfo& shownDocs) {
        Vehicle* vehicle = Vehicles::GetVehicle(CarNearPlayer(12.0f));
        EXPECT_NE(vehicle, nullptr);
        if (vehicle == nullptr) return nullptr;
        vehicle->docs = docs;
        vehicle->swappedPlate = swappedPlate;
        // Without a swapped plate both sets are made equal and the shownDocs argument is ignored,
        // which is why such tests can pass a default one. Leaving the generated shownDocs in place
        // would make the plate check print random numbers.
        vehicle->shownDocs = swappedPlate ? shownDocs : docs;
        return vehicle;
    }

    // Expected texts are looked up by key, so rewording a translation does not break the tests. An
    // unknown key fails the test and names itself; otherwise two missing texts could compare as
    // equal.
    static std::string Text(const char* key) {
        std::string text;
        EXPECT_TRUE(menu().LookUpText(key, text)) << key;
        return text;
    }

    // Flattens a window into "kind: text" strings. Comparing the whole vector then checks number,
    // order, kind and wording of the rows together, and a mismatch prints readably.
    static std::vector<std::string> Rows(const WindowView& window) {
        std::vector<std::string> rows;
        for (const auto& row : window.rows) rows.push_back(std::string(RowKindName(row.kind)) + ": " + row.text);
        return rows;
    }

    // Builds the same "kind: text" form as Rows. The separator has to stay identical in both
    // places, or no comparison will match.
    static std::string ButtonRow(const std::string& text) {
        return std::string(RowKindName(RowKind::Button)) + ": " + text;
    }
    static std::string TextRow(const std::string& text) {
        return std::string(RowKindName(RowKind::Text)) + ": " + text;
    }

    // The placeholder for an absent line differs from the expected messages, so a comparison fails
    // with a readable text instead of dereferencing null.
    static std::string BottomLine() {
        const emu::menu::Element* line = menu().FindElement("bottomMessage");
        return line != nullptr ? line->text : "<no bottom line>";
    }

    // Counts by window name, not by title. The two differ: the identity card is named "Document"
    // and titled "RG", while the warrant result is named "RG". A count also exposes a window
    // opened twice, which a plain lookup would hide.
    static size_t OpenWindowsNamed(const std::string& name) {
        size_t count = 0;
        for (const auto& window : menu().Windows()) count += window.name == name ? 1 : 0;
        return count;
    }

    // Looks at the clips started so far, not at those playing now, so a take that has ended still
    // counts. Calling rfind with position 0 is a starts-with test on the bare file name, which
    // matches the three takes wherever their folder is.
    static size_t PlateTakesStarted() {
        size_t count = 0;
        for (const auto& start : menu().ClipsStarted()) {
            count += fs::path(start.path).filename().string().rfind("license_plate_check", 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

// ---- the cards ----

struct ExpectedLabel {
    // One printed line of a card. An edge given as an empty string is expected to be unset on the
    // label, so a label is anchored by left or right and by top or bottom. The text is an owned
    // string because the person's number is built on the fly.
    std::string text;
    const char* left;
    const char* right;
    const char* top;
    const char* bottom;
    CRGBA color;
    float scale;
    int align;
};

// Checks the first row of a card window: an item holding one full-size container with the picture,
// whose children are the labels in printing order. ASSERT leaves only this function, so the
// calling test goes on to its own checks after a failure here.
void ExpectCard(const WindowView& window, const char* containerName, const std::string& imagePath,
                const std::vector<ExpectedLabel>& labels) {
    ASSERT_FALSE(window.rows.empty());
    const emu::menu::RowView& item = window.rows[0];
    ASSERT_EQ(item.kind, RowKind::Item);
    EXPECT_EQ(item.text, "item");
    EXPECT_EQ(item.size, 600.0f);
    ASSERT_NE(item.content, nullptr);
    ASSERT_EQ(item.content->Children().size(), 1u);
    const emu::menu::Element& card = *item.content->Children()[0];
    EXPECT_EQ(card.name, containerName);
    EXPECT_EQ(card.width, "100%");
    EXPECT_EQ(card.height, "100%");
    EXPECT_EQ(card.imagePath, imagePath);
    // The counts must agree before the loop, since it indexes both lists with the same i.
    ASSERT_EQ(card.Children().size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        // Adds the label's number, counted from 1, to a failure message; otherwise a wrong
        // position would not tell which label it belongs to.
        SCOPED_TRACE("label " + std::to_string(i + 1));
        const emu::menu::Element& label = *card.Children()[i];
        const ExpectedLabel& expected = labels[i];
        EXPECT_EQ(label.name, "label");
        EXPECT_EQ(label.text, expected.text);
        EXPECT_EQ(label.width, "400px");
        EXPECT_EQ(label.height, "50px");
        EXPECT_EQ(label.left, expected.left);
        EXPECT_EQ(label.right, expected.right);
        EXPECT_EQ(label.top, expected.top);
        EXPECT_EQ(label.bottom, expected.bottom);
        // Colours are compared in packed form, so one check covers red, green, blue and alpha.
        EXPECT_EQ(label.textColor.ToInt(), expected.color.ToInt());
        EXPECT_FLOAT_EQ(label.textScale, expected.scale);
        EXPECT_EQ(label.horizontalAlign, expected.align);
        EXPECT_TRUE(label.textFlag);
    }
}

// The labels are placed in percentages over the picture, so the expected values below have to
// change together with rg.png if its fields move.
TEST_F(DocumentTest, TheIdentityCardPrintsTheHolderOverThePictureAndOffersTheWarrantCheck) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    (new RGWindow(ped))->MakeWindow();

    WindowView window;
    ASSERT_TRUE(menu().FindWindow("Document", window));
    EXPECT_EQ(window.title, "RG");
    EXPECT_EQ(window.width, 900.0f);
    EXPECT_EQ(window.x, 1200.0f);
    EXPECT_EQ(window.y, 540.0f);
    EXPECT_EQ(window.headerColor.ToInt(), CRGBA(0, 150, 255, 255).ToInt());
    const CRGBA ink(30, 30, 30, 255);
    // The first four labels are anchored on the left edge. The person's number is anchored on the
    // right with end alignment, so it grows leftwards as it gets longer.
    ExpectCard(window, "rgContainer", modData->GetFileFromAssets("rg.png"),
               {{"123.456.789-01", "16%", "", "10.5%", "", ink, 1.6f, MENU_ALIGN_START},
                {"12-345-678-9", "39%", "", "19.5%", "", ink, 1.6f, MENU_ALIGN_START},
                {"Joao da Silva", "20%", "", "29.5%", "", ink, 1.6f, MENU_ALIGN_START},
                {"07/03/1985", "34%", "", "50.5%", "", ink, 1.6f, MENU_ALIGN_START},
                {std::to_string(ped->ref), "", "12%", "15%", "", ink, 1.6f, MENU_ALIGN_END}});
    // The rows are the card, the check and the close button. The count is asserted first because
    // the next lines index rows 1 and 2.
    ASSERT_EQ(window.rows.size(), 3u);
    EXPECT_EQ(Rows(window)[1], ButtonRow("> Consultar"));
    EXPECT_EQ(Rows(window)[2], ButtonRow("~r~" + Text("close")));
}

TEST_F(DocumentTest, TheLicencePrintsTheHolderAndAPersonWithoutOneGetsAnEmptyCategory) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    const CRGBA ink(0, 0, 0, 255);
    const CRGBA red(255, 0, 0, 255);
    // The second pass covers a person without a licence. The category label must still exist with
    // empty text: ExpectCard wants six labels both times, so leaving it out would fail.
    for (const char* category : {"AB", ""}) {
        SCOPED_TRACE(std::string("category '") + category + "'");
        // Set before the card is built, because the card prints what the person holds at that
        // time.
        ped->cnhCategory = category;
        (new CNHWindow(ped))->MakeWindow();
        WindowView window;
        ASSERT_TRUE(menu().FindWindow("Document", window));
        EXPECT_EQ(window.title, "CNH");
        EXPECT_EQ(window.width, 900.0f);
        // The last three labels hang from the bottom edge and leave top empty. The category is the
        // only red one, and the validity is slightly smaller, 1.4 against 1.6.
        ExpectCard(window, "cnhContainer", modData->GetFileFromAssets("cnh.png"),
                   {{"Joao da Silva", "17%", "", "23%", "", ink, 1.6f, MENU_ALIGN_START},
                    {"123.456.789-01", "51%", "", "43.5%", "", ink, 1.6f, MENU_ALIGN_START},
                    {"07/03/1985", "51%", "", "55.5%", "", ink, 1.6f, MENU_ALIGN_START},
                    {category, "73%", "", "", "10.5%", red, 1.6f, MENU_ALIGN_START},
                    {"15/08/2031", "51%", "", "", "0%", ink, 1.4f, MENU_ALIGN_START},
                    {std::to_string(ped->ref), "17%", "", "", "0%", ink, 1.6f, MENU_ALIGN_START}});
        // One row fewer than the identity card, since the licence offers no warrant check.
        ASSERT_EQ(window.rows.size(), 2u);
        EXPECT_EQ(Rows(window)[1], ButtonRow("~r~" + Text("close")));
        // Both passes use the window name "Document", so the first card has to be closed or the
        // second lookup could return the old one.
        ASSERT_TRUE(menu().PressButton("close"));
        EXPECT_EQ(OpenWindowsNamed("Document"), 0u);
    }
}

// A card that counts its own destruction, to see the window free it exactly once.
int g_cardsDestroyed = 0;

// Inherits the constructor and behaves like the real card apart from the count, so the tests
// exercise the normal closing path.
class CountedRGWindow : public RGWindow {
public:
    using RGWindow::RGWindow;
    // The override compiles only while the base destructor is virtual. That is also what lets a
    // delete through a base pointer reach this counter.
    ~CountedRGWindow() override { ++g_cardsDestroyed; }
};

// The ways a card can go away: its own close button, the check button, which closes it too, and a
// close from the menu side with no button pressed.
enum class CloseBy { CloseButton, ConsultButton, MenuLibrary };

class CardClosingTest : public DocumentTest, public ::testing::WithParamInterface<CloseBy> {};

// The test creates the card with new and does not delete it; the card has to free itself on
// closing. After the switch below, card dangles and must not be touched.
TEST_P(CardClosingTest, ClosingTheCardFreesItOnceAndThenRunsTheCloseAction) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    // The counter is global and keeps its value between tests in one process, so it starts again
    // from zero.
    g_cardsDestroyed = 0;
    auto* card = new CountedRGWindow(ped);
    // Stores the destruction count at each run of the action. One vector therefore proves two
    // things: {1} means it ran once and after the destructor, {0} would mean before it, and {1, 1}
    // would mean twice.
    std::vector<int> destroyedWhenActionRan;
    // The action captures only the local vector and not the card, which no longer exists when the
    // action runs.
    card->onClose = [&destroyedWhenActionRan]() { destroyedWhenActionRan.push_back(g_cardsDestroyed); };
    card->MakeWindow();

    switch (GetParam()) {
        case CloseBy::CloseButton: ASSERT_TRUE(menu().PressButton("close")); break;
        case CloseBy::ConsultButton: ASSERT_TRUE(menu().PressButton("> Consultar")); break;
        case CloseBy::MenuLibrary: ASSERT_TRUE(menu().CloseWindow("Document")); break;
    }
    EXPECT_EQ(OpenWindowsNamed("Document"), 0u);
    EXPECT_EQ(g_cardsDestroyed, 1);
    EXPECT_EQ(destroyedWhenActionRan, std::vector<int>{1}) << "the action runs once, after the object is gone";

    // A second close finds no window and returns false, so it cannot start another free.
    EXPECT_FALSE(menu().CloseWindow("Document"));
    // Six seconds outlast the five-second warrant check that the consult case has started. Its
    // late answer must neither destroy the card again nor repeat the action.
    RunFor(6000);
    EXPECT_EQ(g_cardsDestroyed, 1);
    EXPECT_EQ(destroyedWhenActionRan.size(), 1u);
}

// Turns the enum values into readable test names. The return after the switch covers a value
// without a case, so the lambda returns a string on every path.
INSTANTIATE_TEST_SUITE_P(Ways, CardClosingTest,
                         ::testing::Values(CloseBy::CloseButton, CloseBy::ConsultButton, CloseBy::MenuLibrary),
                         [](const auto& testCase) {
                             switch (testCase.param) {
                                 case CloseBy::CloseButton: return std::string("CloseButton");
                                 case CloseBy::ConsultButton: return std::string("ConsultButton");
                                 case CloseBy::MenuLibrary: return std::string("MenuLibrary");
                             }
                             return std::string("Unknown");
                         });

// Here onClose is left unset. Closing must cope with having nothing to run and still destroy the
// card.
TEST_F(DocumentTest, ACardWithoutACloseActionStillFreesItself) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    g_cardsDestroyed = 0;
    (new CountedRGWindow(ped))->MakeWindow();
    ASSERT_TRUE(menu().CloseWindow("Document"));
    EXPECT_EQ(g_cardsDestroyed, 1);
}

// ---- warrant check ----

TEST_F(DocumentTest, TheWarrantCheckAnswersFiveSecondsLaterWhetherThePersonIsWanted) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    for (const bool wanted : {true, false}) {
        SCOPED_TRACE(wanted ? "wanted" : "not wanted");
        // Changed before the card is opened; both passes use the same person, so the flag is the
        // only difference between the two answers.
        ped->wantedByJustice = wanted;
        (new RGWindow(ped))->MakeWindow();
        ASSERT_TRUE(menu().PressButton("> Consultar"));
        EXPECT_EQ(OpenWindowsNamed("Document"), 0u);
        Frame();
        EXPECT_EQ(BottomLine(), Text("checking_rg"));

        // Brackets the delay from both sides. The frame above plus 4850 ms is still short of five
        // seconds, and the further 200 ms brings the total past 5050.
        RunFor(4850);
        // This looks for the result window. The card also has the title "RG", but its name is
        // "Document", so it cannot be mistaken for an early answer.
        EXPECT_EQ(OpenWindowsNamed("RG"), 0u) << "the answer takes five seconds";
        RunFor(200);
        WindowView result;
        ASSERT_TRUE(menu().FindWindow("RG", result));
        EXPECT_EQ(result.title, Text("window_rg_results"));
        EXPECT_EQ(result.width, 800.0f);
        EXPECT_FALSE(result.showCloseButton);
        EXPECT_EQ(Rows(result),
                  (std::vector<std::string>{TextRow(Text(wanted ? "suspect_with_warrant" : "suspect_with_no_warrant")),
                                            ButtonRow("~y~" + Text("close"))}));
        // Needed for the next pass, whose check that no answer is up yet would otherwise find this
        // window.
        ASSERT_TRUE(menu().PressButton("close"));
        EXPECT_EQ(OpenWindowsNamed("RG"), 0u);
    }
}

TEST_F(DocumentTest, AWarrantCheckOfAPersonWhoHasGoneShowsNothing) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    // Copied while the person still exists. After the deletion only the handle may be used, for
    // the lookup and for the expected log text.
    const int handle = ped->ref;
    (new RGWindow(ped))->MakeWindow();
    ASSERT_TRUE(menu().PressButton("> Consultar"));
    RunFor(1000);
    game().DeletePed(handle);
    // One frame lets the mod notice the deletion. The assertion after it makes sure the answer
    // really meets a missing person.
    Frame();
    ASSERT_EQ(Peds::GetPed(handle), nullptr);
    RunFor(5000);
    EXPECT_EQ(OpenWindowsNamed("RG"), 0u);
    // An absent window alone could also mean that the check never finished. The log line shows
    // that it ran to its end and found nobody.
    EXPECT_TRUE(Logged("RGWindow: the ped " + std::to_string(handle) + " is gone, no warrant result"));
}

// Differs from the test above in the moment of leaving: the person is gone before the button is
// pressed, so the open card itself has outlived its holder. Pressing the button must still work
// and lead to no result.
TEST_F(DocumentTest, ConsultingACardWhosePersonLeftWhileItWasOpenShowsNothing) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    const int handle = ped->ref;
    (new RGWindow(ped))->MakeWindow();
    game().DeletePed(handle);
    Frame();
    ASSERT_EQ(Peds::GetPed(handle), nullptr);
    ASSERT_TRUE(menu().PressButton("> Consultar"));
    RunFor(5500);
    EXPECT_EQ(OpenWindowsNamed("RG"), 0u);
}

// ---- the vehicle ----

TEST_F(DocumentTest, TheOfficerSeesTheMountedPlateAndTheCrlvCarriesTheRegisteredOne) {
    BootReady();
    Ped* ped = KnownPed();
    ASSERT_NE(ped, nullptr);
    // The car belongs to a stolen registration, ABC 1234, but wears the plate XYZ 9876 with papers
    // in order. Each number differs between the sets, so a row taken from the wrong one is
    // noticed.
    Vehicle* vehicle = KnownVehicle(Docs("ABC 1234", "9BDAAAAAAAAAAAAAA", "12345678903", true, false), true,
                                    Docs("XYZ 9876", "9BDBBBBBBBBBBBBBB", "98765432109", false, false));
    ASSERT_NE(vehicle, nullptr);

    DocsWindow::ShowVehicleVisualInfo(vehicle);
    WindowView seen;
    ASSERT_TRUE(menu().FindWindow("Vehicle", seen));
    EXPECT_EQ(seen.title, Text("window_vehicle"));
    EXPECT_EQ(seen.width, 800.0f);
    EXPECT_EQ(seen.headerColor.ToInt(), CRGBA(0, 150, 255, 255).ToInt());
    // The plate comes from shownDocs, and nothing here hints at the swap or the theft; that takes
    // a check.
    EXPECT_EQ(Rows(seen),
              (std::vector<std::string>{TextRow("- Placa: XYZ 9876"), TextRow("- Cor: ?"),
                                        ButtonRow(Text("check_vehicle_by_plate")), ButtonRow("~y~" + Text("close"))}));
    // Closing is not consulting: the count below confirms that no radio answer was started. It
    // also frees the name "Vehicle", which the CRLV window uses as well.
    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u);
    EXPECT_EQ(PlateTakesStarted(), 0u);

    DocsWindow::ShowCRLV(ped, vehicle);
    WindowView crlv;
    ASSERT_TRUE(menu().FindWindow("Vehicle", crlv));
    EXPECT_EQ(crlv.title, Text("window_vehicle_results"));
    EXPECT_EQ(crlv.width, 800.0f);
    // These rows come from docs, plus the CPF of the person handing the paper over. The car is
    // stolen in this test, yet the paper has no row that says so.
    EXPECT_EQ(Rows(crlv), (std::vector<std::string>{TextRow("Placa: ABC 1234"), TextRow("RENAVAM: 12345678903"),
                                                    TextRow("Chassi: 9BDAAAAAAAAAAAAAA"),
                                                    TextRow("CPF: 123.456.789-01"), ButtonRow("~y~" + Text("close"))}));
    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u);
}

// One combination of the two flags. The name becomes part of the test name, so it may hold only
// characters that GoogleTest accepts there.
struct PlateCase {
    const char* name;
    bool stolen;
    bool expired;
};

class RegularPlateTest : public DocumentTest, public ::testing::WithParamInterface<PlateCase> {};

TEST_P(RegularPlateTest, ThePlateCheckPlaysTheRadioAnswerThenShowsTheRegistrationWithoutAChassisCheck) {
    const PlateCase& c = GetParam();
    BootReady();
    // With swappedPlate false the last argument is ignored and both sets of papers become these,
    // so the plate check and the car agree.
    Vehicle* vehicle = KnownVehicle(Docs("DEF 5678", "9BDCCCCCCCCCCCCCC", "11111111111", c.stolen, c.expired), false,
                                    VehicleDocInfo());
    ASSERT_NE(vehicle, nullptr);
    DocsWindow::ShowVehicleVisualInfo(vehicle);
    ASSERT_TRUE(menu().PressButton("check_vehicle_by_plate"));
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u);
    AudioFrame();
    EXPECT_EQ(BottomLine(), Text("checking_plate"));

    // The answer comes on the radio at full volume, heard wherever the player is.
    ASSERT_EQ(PlateTakesStarted(), 1u);
    ASSERT_NE(g_currentAudio, nullptr);
    emu::menu::ClipView answer;
    // Which take is used is not fixed, so the answer is found by being the clip that plays. If
    // none does, the view keeps its defaults and the folder check below fails.
    for (const auto& clip : menu().Clips()) {
        if (clip.playing) answer = clip;
    }
    EXPECT_EQ(fs::path(answer.path).parent_path(), fs::path(modData->GetFileFromAssets("audios/officer")));
    EXPECT_EQ(answer.volume, 1.0f);
    EXPECT_EQ(answer.entity, nullptr);
    // Guards the subtraction below: the length is unsigned, so a clip shorter than 200 ms would
    // wrap around to an enormous wait.
    ASSERT_GT(answer.lengthMs, 300u);

    // Stops short of the end, then passes it. For a clip of 1000 ms this runs 25 frames or 825 ms,
    // 858 with the frame above; the next 400 add 429 and give 1287.
    RunWithAudio(answer.lengthMs - 200);
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u) << "the result waits for the end of the answer";
    RunWithAudio(400);
    WindowView result;
    ASSERT_TRUE(menu().FindWindow("Vehicle", result));
    EXPECT_EQ(result.title, Text("window_vehicle_results"));
    EXPECT_EQ(result.width, 800.0f);
    // No chassis button appears among the rows, because plate and car belong together and there is
    // nothing further to reveal.
    EXPECT_EQ(Rows(result), (std::vector<std::string>{
                                TextRow("- Placa: DEF 5678"), TextRow("- Chassi: 9BDCCCCCCCCCCCCCC"),
                                TextRow("- " + Text(c.stolen ? "vehicle_stolen" : "vehicle_not_stolen")),
                                TextRow("- " + Text(c.expired ? "vehicle_doc_expired" : "vehicle_doc_ok")),
                                TextRow("- " + Text("vehicle_caracteristics_ok")), ButtonRow("~y~" + Text("close"))}));
    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegularPlateTest,
                         ::testing::Values(PlateCase{"InOrder", false, false}, PlateCase{"Stolen", true, false},
                                           PlateCase{"Expired", false, true},
                                           PlateCase{"StolenAndExpired", true, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DocumentTest, ASwappedPlateShowsACleanRegistrationThatDoesNotFitAndTheChassisRevealsTheTrueOne) {
    BootReady();
    // Here the true registration is both stolen and expired while the mounted plate is in order,
    // so the two checks must differ in both status rows.
    Vehicle* vehicle = KnownVehicle(Docs("ABC 1234", "9BDAAAAAAAAAAAAAA", "12345678903", true, true), true,
                                    Docs("XYZ 9876", "9BDBBBBBBBBBBBBBB", "98765432109", false, false));
    ASSERT_NE(vehicle, nullptr);
    DocsWindow::ShowVehicleVisualInfo(vehicle);
    ASSERT_TRUE(menu().PressButton("check_vehicle_by_plate"));
    // Waits a fixed time instead of reading the clip's length; whichever take was picked has to
    // end within it for the result to be up.
    RunWithAudio(15000);

    WindowView byPlate;
    ASSERT_TRUE(menu().FindWindow("Vehicle", byPlate));
    // Everything printed comes from the plate's papers. The only sign of the swap is the red row,
    // and the chassis button is offered with it.
    EXPECT_EQ(Rows(byPlate), (std::vector<std::string>{
                                 TextRow("- Placa: XYZ 9876"), TextRow("- Chassi: 9BDBBBBBBBBBBBBBB"),
                                 TextRow("- " + Text("vehicle_not_stolen")), TextRow("- " + Text("vehicle_doc_ok")),
                                 TextRow("- ~r~" + Text("vehicle_caracteristics_not_ok")),
                                 ButtonRow(Text("check_vehicle_by_chassis")), ButtonRow("~y~" + Text("close"))}));

    // Remembered so that the last check can compare against it: the plate check above has already
    // started a take, so the total is not zero.
    const size_t takes = PlateTakesStarted();
    ASSERT_TRUE(menu().PressButton("check_vehicle_by_chassis"));
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u);
    AudioFrame();
    EXPECT_EQ(BottomLine(), Text("checking_chassis"));
    // With the frame before it this makes 33 + 4818 = 4851 ms, still under five seconds; the next
    // step adds 330 and reaches 5181.
    RunWithAudio(4800);
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u) << "the chassis check takes five seconds";
    RunWithAudio(300);
    WindowView byChassis;
    ASSERT_TRUE(menu().FindWindow("Vehicle", byChassis));
    EXPECT_EQ(byChassis.title, Text("window_vehicle_results"));
    // Now the rows come from docs. The mismatch stays marked in red, but the chassis button is
    // gone, since this check has nothing left to lead to.
    EXPECT_EQ(Rows(byChassis),
              (std::vector<std::string>{
                  TextRow("- Placa: ABC 1234"), TextRow("- Chassi: 9BDAAAAAAAAAAAAAA"),
                  TextRow("- " + Text("vehicle_stolen")), TextRow("- " + Text("vehicle_doc_expired")),
                  TextRow("- ~r~" + Text("vehicle_caracteristics_not_ok")), ButtonRow("~y~" + Text("close"))}));
    EXPECT_EQ(PlateTakesStarted(), takes) << "the chassis check has no radio answer";
}

TEST_F(DocumentTest, PlateAndChassisResultsOfAVehicleThatHasGoneShowNothing) {
    BootReady();
    const VehicleDocInfo docs = Docs("ABC 1234", "9BDAAAAAAAAAAAAAA", "12345678903", false, false);
    const VehicleDocInfo plate = Docs("XYZ 9876", "9BDBBBBBBBBBBBBBB", "98765432109", false, false);

    // Gone while the radio answer plays.
    Vehicle* first = KnownVehicle(docs, true, plate);
    ASSERT_NE(first, nullptr);
    // Taken before the deletion, after which first must no longer be dereferenced.
    const int firstRef = first->ref;
    DocsWindow::ShowVehicleVisualInfo(first);
    ASSERT_TRUE(menu().PressButton("check_vehicle_by_plate"));
    AudioFrame();
    game().DeleteVehicle(firstRef);
    AudioFrame();
    ASSERT_EQ(Vehicles::GetVehicle(firstRef), nullptr);
    RunWithAudio(15000);
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u);
    EXPECT_TRUE(Logged("DocsWindow: the vehicle " + std::to_string(firstRef) + " is gone, no check result"));

    // Gone during the chassis check.
    Vehicle* second = KnownVehicle(docs, true, plate);
    ASSERT_NE(second, nullptr);
    const int secondRef = second->ref;
    // Opens the plate result directly and skips the radio answer. The swapped plate set above is
    // what makes the chassis button appear for the next line.
    DocsWindow::ShowVehicleResults(second, true);
    ASSERT_TRUE(menu().PressButton("check_vehicle_by_chassis"));
    RunWithAudio(2000);
    game().DeleteVehicle(secondRef);
    AudioFrame();
    ASSERT_EQ(Vehicles::GetVehicle(secondRef), nullptr);
    // Together with the two seconds already run this passes the five-second mark, so the check
    // does end and has to cope with the missing car.
    RunWithAudio(4000);
    EXPECT_EQ(OpenWindowsNamed("Vehicle"), 0u);
    EXPECT_TRUE(Logged("DocsWindow: the vehicle " + std::to_string(secondRef) + " is gone, no check result"));
}

// ---- the radio answer ----

TEST_F(DocumentTest, ARadioAnswerCutsTheCurrentRadioClipAndPlaysUnattachedAtFullVolume) {
    BootReady();
    const std::string firstPath = modData->GetFileFromAssets("audios/officer/license_plate_check.wav");
    const std::string secondPath = modData->GetFileFromAssets("audios/officer/license_plate_check2.wav");
    // Both clips are loaded up front, so the test knows which object plays and can compare it with
    // g_currentAudio.
    IAudio* first = menu().LoadRadioAudio(firstPath.c_str());
    IAudio* second = menu().LoadRadioAudio(secondPath.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Silenced on purpose: the volume of 1 checked at the end can then only come from the play
    // call.
    first->SetVolume(0.0f);

    RadioSounds::PlayAudioNowDontAttach(first);
    EXPECT_EQ(g_currentAudio, first);
    // Lets the first clip run for 132 ms, so the second one interrupts it in the middle.
    RunWithAudio(100);
    RadioSounds::PlayAudioNowDontAttach(second);
    EXPECT_EQ(g_currentAudio, second);

    emu::menu::ClipView cut, answer;
    for (const auto& clip : menu().Clips()) {
        if (!clip.radio) continue;  // the voice group holds clips of the same takes
        if (clip.path == firstPath) cut = clip;
        if (clip.path == secondPath) answer = clip;
    }
    // If a path was not found, its view still has the default values and the checks below would
    // say nothing about a real clip.
    ASSERT_EQ(cut.path, firstPath);
    ASSERT_EQ(answer.path, secondPath);
    EXPECT_FALSE(cut.playing) << "the clip it replaces is stopped";
    // Tells an interruption from a natural end: the clip stopped before it had played out.
    EXPECT_FALSE(cut.finished);
    EXPECT_EQ(cut.volume, 1.0f);
    EXPECT_TRUE(answer.playing);
    EXPECT_EQ(answer.volume, 1.0f);
    EXPECT_EQ(answer.entity, nullptr);
}

}  // namespace
