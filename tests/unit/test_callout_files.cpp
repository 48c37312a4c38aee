// Calls written as files of the mod folder's "callouts" folder: what a file says becomes the call's
// definition, every fault of a file is told in one log line naming the file and the key, a file
// that defines nothing usable is skipped while the others load, the files follow the built-in
// types in file-name order, and the texts come in the player's language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "callouts/callout_files.h"
#include "callouts/callouts.h"
#include "callouts/data_callout.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "host/corvane_globals.h"
#include "settings/mod_data.h"

namespace {

namespace fs = std::filesystem;

const int kErrorPriority = 6;

std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const auto& line : emu::log::Lines()) {
        if (line.priority >= kErrorPriority) lines.push_back(line.text);
    }
    return lines;
}

const char* const kGoodFile = R"(
[callout]
text_pt-BR = Assalto
text_en = Robbery
clip = audios/callouts/atm.wav

[place]
at = points
nearest = 2
point_1_x = 10
point_1_y = 20
point_1_z = 3
point_2_x = -10.5
point_2_y = 0
point_2_z = 1

[accept]
text = go_to_report
time_ms = 2500

[vehicle]
model = 405
stolen = false
drives_off = false

[suspect_2]
count = 2
weapon = 30
fight_chance = 1
attacks = 1

[suspect_1]
model = 20
ped_type = 23
at = driver
health = 300
criminal = false
surrender_chance = 0.25
release_within = 15
items_flag = used_by_drug_dealer
)";

class CalloutFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu::log::ClearLines();
        emu::menu::Install();
        emu::menu::Instance().Reset();
        ASSERT_TRUE(emu::menu::Instance().LoadLanguageFiles(CORVANE_SOURCE_DIR "/emulator/menu/lang"));
        menuTrell = &emu::menu::Instance();
    }
    void TearDown() override { menuTrell = nullptr; }
};

TEST_F(CalloutFileTest, SoundFileGivesItsWholeDefinitionWithoutALogLine) {
    const auto call = CalloutFiles::ReadText("callouts/good.ini", kGoodFile);
    ASSERT_TRUE(call.has_value());
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
    EXPECT_EQ(call->announcement.portuguese, "Assalto");
    EXPECT_EQ(call->announcement.english, "Robbery");
    EXPECT_EQ(call->clip, "audios/callouts/atm.wav");
    EXPECT_EQ(call->place, CalloutPlace::Points);
    ASSERT_EQ(call->points.size(), 2u);
    EXPECT_FLOAT_EQ(call->points[1].x, -10.5f);
    EXPECT_EQ(call->nearest, 2);
    EXPECT_FLOAT_EQ(call->arrivalRadius, 150.0f);
    EXPECT_EQ(call->onAccept.key, "go_to_report");
    EXPECT_EQ(call->onAccept.timeMs, 2500);
    EXPECT_TRUE(call->onArrival.IsEmpty());
    EXPECT_EQ(call->onArrival.timeMs, 4000);
    EXPECT_TRUE(call->vehicle.present);
    EXPECT_EQ(call->vehicle.model, 405);
    EXPECT_FALSE(call->vehicle.stolen);
    EXPECT_FALSE(call->vehicle.drivesOff);
    // Suspects in the order of their numbers, whatever the order in the file.
    ASSERT_EQ(call->suspects.size(), 2u);
    const CalloutSuspect& driver = call->suspects[0];
    EXPECT_EQ(driver.model, 20);
    EXPECT_EQ(driver.pedType, 23);
    EXPECT_EQ(driver.placement, SuspectPlacement::Driver);
    EXPECT_EQ(driver.health, 300);
    EXPECT_FALSE(driver.onCriminalsList);
    EXPECT_DOUBLE_EQ(driver.surrenderChance, 0.25);
    EXPECT_LT(driver.fightChance, 0.0);
    EXPECT_FLOAT_EQ(driver.releaseWithin, 15.0f);
    EXPECT_EQ(driver.itemsFlag, "used_by_drug_dealer");
    const CalloutSuspect& gunmen = call->suspects[1];
    EXPECT_EQ(gunmen.count, 2);
    EXPECT_EQ(gunmen.model, CalloutSuspect::kCriminalSkins);
    EXPECT_EQ(gunmen.placement, SuspectPlacement::Pavement);
    EXPECT_EQ(gunmen.weapon, 30);
    EXPECT_EQ(gunmen.weaponModel, 355);
    EXPECT_EQ(gunmen.attacks, 1);
    EXPECT_EQ(gunmen.health, CalloutSuspect::kUnchanged);
}

struct FaultCase {
    const char* name;
    std::string text;
    bool usable;
    // What the one log line must say besides the file's name.
    std::vector<std::string> said;
};

class CalloutFileFaultTest : public CalloutFileTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CalloutFileFaultTest, OneLineNamesTheFileAndTheKey) {
    const FaultCase& c = GetParam();
    const auto call = CalloutFiles::ReadText("callouts/faulty.ini", c.text);
    EXPECT_EQ(call.has_value(), c.usable);
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("callouts/faulty.ini: ", 0), 0u) << lines[0];
    for (const std::string& text : c.said) EXPECT_NE(lines[0].find(text), std::string::npos) << lines[0];
}

const std::string kMinimal = "[callout]\ntext = callout_atm\n[suspect_1]\nmodel = 20\n";

INSTANTIATE_TEST_SUITE_P(
    Files, CalloutFileFaultTest,
    ::testing::Values(
        FaultCase{"NumberThatIsAWord",
                  kMinimal + "[place]\narrival_radius = far\n",
                  true,
                  {"arrival_radius", "not a number", "150 used"}},
        FaultCase{"NumberOutOfRange", kMinimal + "count = 500\n", true, {"count = 500", "outside 1..10"}},
        FaultCase{"MisspeltKey", kMinimal + "weapn = 22\n", true, {"weapn in [suspect_1]", "ignored"}},
        FaultCase{"UnknownSection", kMinimal + "[suspect]\nmodel = 20\n", true, {"[suspect] is not a section"}},
        FaultCase{"ModelThatIsNoModel",
                  kMinimal + "[suspect_2]\nmodel = skins\n",
                  true,
                  {"model = \"skins\" in [suspect_2]", "criminal_skins used"}},
        FaultCase{"UnknownWeapon", kMinimal + "weapon = 5\n", true, {"weapon = 5 in [suspect_1]", "no weapon"}},
        FaultCase{"SeatWithoutVehicle", kMinimal + "at = driver\n", true, {"[suspect_1] needs a [vehicle]"}},
        FaultCase{"AttackOfNobody", kMinimal + "attacks = 7\n", true, {"attacks = 7 in [suspect_1]"}},
        FaultCase{"PointWithoutItsHeight",
                  kMinimal + "[place]\nat = points\npoint_1_x = 1\npoint_1_y = 2\n"
                             "point_2_x = 1\npoint_2_y = 2\npoint_2_z = 3\n",
                  true,
                  {"point_1_x, _y or _z missing"}},
        FaultCase{"ClipOutsideTheAssets",
                  kMinimal + "[callout]\nclip = ../../../secret.wav\n",
                  true,
                  {"clip = \"../../../secret.wav\"", "not a path inside the assets folder"}},
        FaultCase{"ClipFolderAbsolute", kMinimal + "[callout]\nclip_folder = /sdcard\n", true, {"clip_folder"}},
        FaultCase{"NothingInIt", "", false, {"no text in [callout]", "no [suspect_1] and no [vehicle]", "skipped"}},
        FaultCase{"NoScene", "[callout]\ntext = callout_atm\n", false, {"no [suspect_1] and no [vehicle]", "skipped"}},
        FaultCase{"UnknownPlace", kMinimal + "[place]\nat = beach\n", false, {"at = \"beach\"", "skipped"}},
        FaultCase{"PointsWithoutAPoint", kMinimal + "[place]\nat = points\n", false, {"point_1", "skipped"}},
        FaultCase{"NotText",
                  std::string("[callout]\ntext = a\0\x01\n", 21) + "[suspect_1]\nmodel = 20\n",
                  true,
                  {"not text"}}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

struct ShownCase {
    const char* name;
    CalloutText text;
    std::string portuguese;
    std::string english;
};

class CalloutTextTest : public CalloutFileTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(CalloutTextTest, ShowsThePlayersLanguage) {
    const ShownCase& c = GetParam();
    emu::menu::Instance().SetLanguage("pt-BR");
    EXPECT_EQ(c.text.Shown(), c.portuguese);
    emu::menu::Instance().SetLanguage("en");
    EXPECT_EQ(c.text.Shown(), c.english);
}

INSTANTIATE_TEST_SUITE_P(Texts, CalloutTextTest,
                         ::testing::Values(ShownCase{"KnownKey", CalloutText{"go_to_report", "ignored", "ignored", 0},
                                                     "Va ate o local da denuncia", "Go to the reported place"},
                                           ShownCase{"UnknownKeyFallsBackToTheForms",
                                                     CalloutText{"no_such_key", "Ola", "Hello", 0}, "Ola", "Hello"},
                                           ShownCase{"BothForms", CalloutText{"", "Ola", "Hello", 0}, "Ola", "Hello"},
                                           ShownCase{"PortugueseOnly", CalloutText{"", "Ola", "", 0}, "Ola", "Ola"},
                                           ShownCase{"EnglishOnly", CalloutText{"", "", "Hello", 0}, "Hello", "Hello"}),
                         [](const ::testing::TestParamInfo<ShownCase>& param) {
                             return std::string(param.param.name);
                         });

class CalloutFolderTest : public CalloutFileTest {
protected:
    void SetUp() override {
        CalloutFileTest::SetUp();
        folder = fs::path(modData->GetFile("callouts"));
        fs::remove_all(folder);
        fs::create_directories(folder);
        saved = CalloutRegistry::m_callouts;
        CalloutRegistry::m_callouts.clear();
    }
    void TearDown() override {
        fs::remove_all(folder);
        for (CalloutBase* callout : CalloutRegistry::m_callouts) delete callout;
        CalloutRegistry::m_callouts = saved;
        CalloutFileTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

    fs::path folder;
    std::vector<CalloutBase*> saved;
};

TEST_F(CalloutFolderTest, UsableFilesRegisterInFileNameOrderAndABadOneIsSkipped) {
    Write("b_empty.ini", "[callout]\n");
    Write("c_typo.ini", kMinimal + "helth = 3\n");
    Write("a_good.ini", kGoodFile);
    Write("notes.txt", kGoodFile);
    Write("d_upper.INI", kGoodFile);
    fs::create_directories(folder / "e_folder.ini");

    CalloutFiles::RegisterAll();

    ASSERT_EQ(CalloutRegistry::m_callouts.size(), 2u);
    auto* first = dynamic_cast<DataCallout*>(CalloutRegistry::m_callouts[0]);
    auto* second = dynamic_cast<DataCallout*>(CalloutRegistry::m_callouts[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Definition().fileName, "callouts/a_good.ini");
    EXPECT_EQ(second->Definition().fileName, "callouts/c_typo.ini");
    EXPECT_EQ(first->GetBroadcastMessage(), "Assalto");

    const std::vector<std::string> lines = ErrorLines();
    int emptyLines = 0, typoLines = 0;
    for (const std::string& line : lines) {
        if (line.rfind("callouts/b_empty.ini: ", 0) == 0) ++emptyLines;
        if (line.rfind("callouts/c_typo.ini: ", 0) == 0) ++typoLines;
        EXPECT_EQ(line.find("a_good"), std::string::npos) << line;
    }
    EXPECT_EQ(emptyLines, 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(typoLines, 1) << ::testing::PrintToString(lines);
}

TEST_F(CalloutFolderTest, NoFolderAddsNothingAndSaysNothing) {
    fs::remove_all(folder);
    CalloutFiles::RegisterAll();
    EXPECT_TRUE(CalloutRegistry::m_callouts.empty());
    EXPECT_TRUE(ErrorLines().empty());
}

}  // namespace
