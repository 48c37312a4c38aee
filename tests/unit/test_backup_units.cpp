// Backup units: the road list and the nearest road, the weighted choice of a unit, position
// reports, spawning cars and helicopters on the road ahead, the units that keep arriving near the
// reported point, the radar circle and the ambulance, seen in the emulated world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_collection.h"
#include "audio/radio_sounds.h"
#include "audio/radio_window.h"
#include "emulator/game/path_network.h"
#include "emulator/game/world.h"
#include "emulator/log/log.h"
#include "host/logger.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "stops/docs_window.h"
#include "stops/pullover.h"
#include "support/ai_cop.h"
#include "support/ai_helicopter_cop.h"
#include "support/ai_medic.h"
#include "support/police_vehicles.h"
#include "support/roads.h"
#include "suspect_fixture.h"

namespace fs = std::filesystem;
using emu::game::Vec3;

namespace {

// GroupWithClip reads real clips from this folder, which the build sets through a macro, because
// the mod folder used in the tests holds none.
const fs::path kShippedFolder = CORVANE_DATA_SOURCE_DIR;
const int kPoliceCar = 596;
const int kPoliceHelicopter = 497;
const int kOfficerSkin = 280;

// The fields not set here keep the defaults of PoliceVehicleData. The skin is the same for each
// unit, so the crew checks can compare a ped's model with kOfficerSkin.
PoliceVehicleData Unit(const std::string& name, int model, int occupants, float chance) {
    PoliceVehicleData unit;
    unit.name = name;
    unit.vehicleModelId = model;
    unit.pedSkinId = kOfficerSkin;
    unit.occupants = occupants;
    unit.chance = chance;
    return unit;
}

// Height is part of the distance, so a car put at the right spot on the map but above or below the
// road node fails a check against it too.
double Distance(Vec3 a, Vec3 b) {
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                     double(a.z - b.z) * (a.z - b.z));
}

class BackupUnitsTest : public SuspectTest {
protected:
    // The lists are cleared after the boot, so whatever it put in them is gone. Each test then
    // starts with one car and one helicopter, both of weight 1, and an empty road list.
    void SetUp() override {
        SuspectTest::SetUp();
        BootWithPlayerRecord();
        PoliceVehicles::vehicles.clear();
        PoliceVehicles::helicopters.clear();
        PoliceVehicles::vehicles.push_back(Unit("Viatura", kPoliceCar, 2, 1.0f));
        PoliceVehicles::helicopters.push_back(Unit("Aguia", kPoliceHelicopter, 2, 1.0f));
        g_roads.clear();
    }
    // The result of the removal is ignored, so a file that is already gone does not fail the test.
    void TearDown() override {
        for (const auto& path : m_files) std::remove(path.c_str());
        SuspectTest::TearDown();
    }

    std::string WriteFile(const std::string& text) {
        // The number of files written so far keeps two files of one test apart, and the process id
        // keeps apart test processes that run side by side.
        const std::string path = (fs::temp_directory_path() / ("roads-test-" + std::to_string(m_files.size()) + "-" +
                                                               std::to_string(::getpid()) + ".dat"))
                                     .string();
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the path is handed to a loader.
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path;
    }

    // A fleeing suspect on foot some way in front of the player.
    Ped* SuspectAhead(float ahead = 60.0f) {
        // A suspect must be listed before a report or a spawn goes through; without one both only
        // show error_no_suspects_found. The check is an EXPECT because an ASSERT cannot be used in
        // a function that returns a value.
        Ped* suspect = TrackedPedAt(InFrontOfPlayer(ahead));
        EXPECT_NE(suspect, nullptr);
        Criminals::AddCriminal(suspect);
        return suspect;
    }

    // The backup vehicles made since the test began, once their models have loaded.
    Vehicle* SpawnAndWait(PoliceVehicleData* unit) {
        // A unit appears some frames after the call, so up to 60 frames are run until the list is
        // longer than before. Comparing with the old length, not with zero, lets one test call
        // this several times. Null means that nothing came in that time.
        const size_t before = BackupUnits::backupVehicles.size();
        BackupUnits::SpawnBackupUnit(unit);
        for (int frame = 0; frame < 60 && BackupUnits::backupVehicles.size() == before; ++frame) Frame();
        return BackupUnits::backupVehicles.size() > before ? BackupUnits::backupVehicles.back() : nullptr;
    }

    static std::string BottomLine() {
        const auto* line = menu().FindElement("bottomMessage");
        return line != nullptr ? line->text : "<no bottom line>";
    }

    // Expected texts are looked up by key, so the tests hold when the wording changes; an unknown
    // key fails the test and is named in the message.
    static std::string Text(const std::string& key) {
        std::string text;
        EXPECT_TRUE(menu().LookUpText(key, text)) << key;
        return text;
    }

    // A group holding one clip of the shipped data: the group of that name when the mod made one
    // (the test's mod folder has no clips, so it is empty), else a new one.
    static AudioVariationGroup* GroupWithClip(const std::string& name, const std::string& asset) {
        const auto known = g_audioGroups.find(name);
        AudioVariationGroup* group = known != g_audioGroups.end() ? known->second : AudioCollection::CreateGroup(name);
        // Clearing first puts the new clip at index 0, which is the entry the report test compares
        // with g_currentAudio.
        group->audios.clear();
        group->LoadNewAudio((kShippedFolder / "assets" / asset).string(), false);
        EXPECT_EQ(group->audios.size(), 1u) << asset;
        return group;
    }

    std::vector<std::string> m_files;
};

// ---- the road list ----

TEST(RoadLineTest, ReadsNameAndPointAndSkipsWhatIsNoRoad) {
    struct Case {
        const char* line;
        bool accepted;
        const char* name;
        float x, y;
    };
    const Case cases[] = {
        {" \tRua Grove.wav \t, 10.5, -3", true, "Rua Grove.wav", 10.5f, -3.0f},
        {"praca.wav,1480.0,-1660.0", true, "praca.wav", 1480.0f, -1660.0f},
        {"praca.wav, 1 ; 2 trailing words", true, "praca.wav", 1.0f, 2.0f},
        {"praca.wav,1,2\r", true, "praca.wav", 1.0f, 2.0f},
        {"# a comment,1,2", false, "", 0, 0},
        {"", false, "", 0, 0},
        {"no_y.wav,10.5", false, "", 0, 0},
        {"no_y.wav,10.5,", false, "", 0, 0},
        {"bad_x.wav,east,2", false, "", 0, 0},
        {"no comma at all", false, "", 0, 0},
        {"  ,1,2", false, "", 0, 0},
        // Outside the world, however well the numbers read.
        {"huge.wav,3.4e38,0", false, "", 0, 0},
        {"huge.wav,0,-3.4e38", false, "", 0, 0},
        {"far.wav,20000.5,0", false, "", 0, 0},
        {"edge.wav,20000,-20000", true, "edge.wav", 20000.0f, -20000.0f},
    };
    for (const Case& c : cases) {
        std::string name = "unchanged";
        float x = -99.0f, y = -99.0f;
        EXPECT_EQ(Roads::ParseLine(c.line, name, x, y), c.accepted) << c.line;
        if (!c.accepted) {
            EXPECT_EQ(name, "unchanged") << c.line;
            continue;
        }
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_FLOAT_EQ(x, c.x) << c.line;
        EXPECT_FLOAT_EQ(y, c.y) << c.line;
    }
}

TEST_F(BackupUnitsTest, RoadsAreLoadedWithTheirClipsAndTheNearestWinsTheFirstOfATie) {
    const std::string path = WriteFile(
        "# streets\n"
        "rua_grove.wav,100,0\n"
        "\n"
        "broken line\n"
        "praca_pershing.wav,-100,0\n"
        "no_such_clip.wav,0,500\n");
    Roads::LoadFromFile(path);
    ASSERT_EQ(g_roads.size(), 3u);
    EXPECT_EQ(g_roads[0].position.x, 100.0f);
    EXPECT_EQ(g_roads[0].position.z, 0.0f);
    // The key is the file name as listed. It is counted before the lookup below, since operator[]
    // on a map would add an empty entry for a key that is not there.
    EXPECT_EQ(g_audioGroups.count("rua_grove.wav"), 1u);
    EXPECT_EQ(g_roads[0].audio, g_audioGroups["rua_grove.wav"]);
    // The test's mod folder has no clips: every group is there, empty, and the load is logged.
    EXPECT_TRUE(g_roads[2].audio->audios.empty());
    EXPECT_TRUE(Logged("[AudioVariationGroup] Error loading audio: " +
                       modData->GetFileFromAssets("roads/audios/no_such_clip.wav")));

    // Equally near: the first listed wins; the road's z is 0, so height counts.
    EXPECT_EQ(Roads::Nearest(CVector(0.0f, 0.0f, 0.0f)), &g_roads[0]);
    // From x = -60 the second road is 40 m away and the first 160 m. In the next check the third
    // road is 100 m away and the other two about 412 m.
    EXPECT_EQ(Roads::Nearest(CVector(-60.0f, 0.0f, 0.0f)), &g_roads[1]);
    EXPECT_EQ(Roads::Nearest(CVector(0.0f, 400.0f, 0.0f)), &g_roads[2]);
}

TEST_F(BackupUnitsTest, AMissingRoadListGivesNoRoadsAndSaysSo) {
    Roads::LoadFromFile("/nonexistent/roads.dat");
    EXPECT_TRUE(g_roads.empty());
    // With no roads there is no nearest one, so callers have to expect null.
    EXPECT_EQ(Roads::Nearest(CVector()), nullptr);
    bool reported = false;
    for (const auto& line : LogTexts()) reported = reported || line.find("no road list") != std::string::npos;
    EXPECT_TRUE(reported);
}

// A road list that names no street, or lines refused, are told in one line naming the file: a
// warning when the file simply gives no road, an error when lines had to be skipped or there is
// no file.
TEST_F(BackupUnitsTest, ARoadListThatGivesNoRoadsIsNamedInOneLine) {
    struct Case {
        const char* name;
        const char* text;  // none: a folder stands in the file's place
        size_t roads;
        int priority;
        std::vector<const char*> saying;
    };
    const Case cases[] = {
        {"empty", "", 0, LogP_Warn, {"no roads in it"}},
        {"only comments and blank lines", "# streets\n\n   \n", 0, LogP_Warn, {"no roads in it"}},
        {"a folder", nullptr, 0, LogP_Error, {"a folder, not a file", "no road list"}},
        {"coordinates beyond the world",
         "huge.wav,3.4e38,-3.4e38\nfar.wav,25000,0\n",
         0,
         LogP_Error,
         {"line 1 skipped", "line 2 skipped", "within 20000 m", "no roads in it"}},
        {"good and bad lines", "first.wav,10,20\nbad line\n", 1, LogP_Error, {"line 2 skipped"}},
        {"many bad lines",
         "a\nb\nc\nd\ne\nf\ng\ngood.wav,1,2\n",
         1,
         LogP_Error,
         {"line 5 skipped", "2 more lines skipped"}},
    };
    // Each road's name is its own: a group given the same name again would replace (and keep) the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_roads.clear();
        std::string path;
        if (c.text != nullptr) {
            path = WriteFile(c.text);
        } else {
            path = WriteFile("");
            fs::remove(path);
            fs::create_directory(path);
        }
        emu::log::ClearLines();
        Roads::LoadFromFile(path);
        EXPECT_EQ(g_roads.size(), c.roads);

        std::vector<emu::log::LogLine> naming;
        for (const auto& line : emu::log::Lines())
            if (line.text.find(path) != std::string::npos && line.priority >= LogP_Warn) naming.push_back(line);
        ASSERT_EQ(naming.size(), 1u);
        EXPECT_EQ(naming[0].priority, c.priority) << naming[0].text;
        for (const char* part : c.saying) EXPECT_NE(naming[0].text.find(part), std::string::npos) << naming[0].text;
        if (c.roads > 0) {
            EXPECT_EQ(naming[0].text.find("no roads in it"), std::string::npos) << naming[0].text;
        }
    }
}

// ---- choosing a unit ----

TEST_F(BackupUnitsTest, UnitsAreChosenByTheirWeights) {
    PoliceVehicleList list;
    list.push_back(Unit("a", 596, 1, 1.0f));
    list.push_back(Unit("b", 597, 1, 1.0f));
    // The weights add up to 4, so this unit should get 2 of 4 draws, which is the 0.5 expected
    // below.
    list.push_back(Unit("c", 598, 1, 2.0f));
    int third = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        PoliceVehicleData* chosen = BackupUnits::GetRandomUnitByChance(list);
        ASSERT_NE(chosen, nullptr);
        // The choice points into the list that was handed in, so it can be compared by address.
        if (chosen == &list[2]) ++third;
    }
    // With 4000 draws the share strays by about 0.008 (one standard deviation), so a tolerance of
    // 0.05 leaves chance failures practically out of the question.
    EXPECT_NEAR(third / double(draws), 0.5, 0.05);

    // When the weights do not add up to more than zero, or there are no units, the answer is null
    // and not the first unit of the list.
    PoliceVehicleList zero;
    zero.push_back(Unit("a", 596, 1, 0.0f));
    zero.push_back(Unit("b", 597, 1, 0.0f));
    EXPECT_EQ(BackupUnits::GetRandomUnitByChance(zero), nullptr);
    PoliceVehicleList negative;
    negative.push_back(Unit("a", 596, 1, -1.0f));
    EXPECT_EQ(BackupUnits::GetRandomUnitByChance(negative), nullptr);
    PoliceVehicleList empty;
    EXPECT_EQ(BackupUnits::GetRandomUnitByChance(empty), nullptr);
    // A weightless unit beside a weighted one is never chosen.
    PoliceVehicleList oneWeighted;
    oneWeighted.push_back(Unit("never", 596, 1, 0.0f));
    oneWeighted.push_back(Unit("always", 597, 1, 3.0f));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(BackupUnits::GetRandomUnitByChance(oneWeighted), &oneWeighted[1]);
}

// ---- position reports ----

TEST_F(BackupUnitsTest, TheFirstReportRequestsBackupTheNextNamesTheNearestRoad) {
    audioRequestBackup = GroupWithClip("request_backup", "audios/officer/request_backup.wav");
    const Vec3 player = PlayerAt();
    AudioVariationGroup* near = GroupWithClip("near", "roads/audios/rua_grove.wav");
    AudioVariationGroup* far = GroupWithClip("far", "roads/audios/praca_pershing.wav");
    // The far road is listed first, so taking the first entry instead of the nearest would name
    // the wrong road. One is 500 m away along x and the other 5 m, with the same difference in
    // height.
    g_roads.push_back(Road{far, CVector(player.x + 500.0f, player.y, 0.0f)});
    g_roads.push_back(Road{near, CVector(player.x + 5.0f, player.y, 0.0f)});

    // Nobody wanted: refused, nothing stored.
    BackupUnits::SendQTH();
    EXPECT_EQ(BottomLine(), Text("error_no_suspects_found"));
    EXPECT_FALSE(g_hasInformedRadio);
    EXPECT_EQ(g_currentAudio, nullptr);

    SuspectAhead();
    BackupUnits::SendQTH();
    Frame();
    EXPECT_EQ(BottomLine(), Text("qth_updated"));
    EXPECT_TRUE(g_hasInformedRadio);
    EXPECT_FLOAT_EQ(g_lastQTHPosition.x, player.x);
    EXPECT_FLOAT_EQ(g_lastQTHPosition.y, player.y);
    // The first report plays the request for backup although a road is just as near as it is for
    // the second; the road's clip follows from the second report on.
    EXPECT_EQ(g_currentAudio, audioRequestBackup->audios[0]);

    BackupUnits::SendQTH();
    EXPECT_EQ(g_currentAudio, near->audios[0]);

    // The suspect is gone: the report state resets and the next report is refused again.
    Criminals::RemoveCriminal(Criminals::GetCriminals().front());
    Frame();
    EXPECT_FALSE(g_hasInformedRadio);
    EXPECT_FLOAT_EQ(g_lastQTHPosition.x, 0.0f);
    BackupUnits::SendQTH();
    EXPECT_EQ(BottomLine(), Text("error_no_suspects_found"));
}

// ---- spawning ----

TEST_F(BackupUnitsTest, ACarArrivesOnTheRoadAheadWithItsArmedCrewEachWithTheOfficersBehaviour) {
    SuspectAhead();
    PoliceVehicles::vehicles[0].occupants = 4;
    const Vec3 ahead = InFrontOfPlayer(120.0f);
    // The expected spot is found the same way for the test as for the unit: a point 120 m in front
    // of the player, moved to the nearest car node. The car may be at most half a metre off.
    const Vec3 node = emu::game::PathNetwork::NearestCarNode(ahead);

    Vehicle* car = SpawnAndWait(&PoliceVehicles::vehicles[0]);
    ASSERT_NE(car, nullptr);
    EXPECT_LT(Distance(game().VehiclePosition(car->ref), node), 0.5);
    EXPECT_EQ(car->GetModelId(), kPoliceCar);
    EXPECT_TRUE(car->blipVisible);
    EXPECT_EQ(car->blipColor.b, 255);
    const std::vector<int> crew = car->GetCurrentOccupants();
    ASSERT_EQ(crew.size(), 4u);
    // The vectors are compared whole, so the owners must be the crew in the same order.
    EXPECT_EQ(car->GetOwners(), crew);
    RunFor(500);
    for (int officer : crew) {
        Ped* record = Peds::GetPed(officer);
        ASSERT_NE(record, nullptr);
        // A dynamic_cast of null gives null, so an officer without a behaviour fails here just
        // like one with a behaviour of another type.
        EXPECT_NE(dynamic_cast<AICop*>(Criminals::GetAIOfPed(record)), nullptr);
        emu::game::PedState state;
        ASSERT_TRUE(game().GetPedState(officer, state));
        EXPECT_EQ(state.model, kOfficerSkin);
        EXPECT_EQ(state.pedType, 23);
    }
    for (const std::string& args : ArgumentsOf(0x01B2)) EXPECT_NE(args.find("weapon=22 ammo=100"), std::string::npos);
    // The loop above also passes when no such command was issued, so this count demands at least
    // one for each of the four officers.
    EXPECT_GE(CountOpcode(0x01B2), 4u);
}

TEST_F(BackupUnitsTest, OccupantCountsGiveTheDriverAndTheRestAsPassengers) {
    SuspectAhead();
    struct Case {
        int occupants;
        size_t crew;
    };
    // A count of 0 still gives a driver, since a car cannot arrive without one; from 1 on the
    // count includes the driver, so 4 means a driver and three passengers.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}}) {
        PoliceVehicles::vehicles[0].occupants = c.occupants;
        Vehicle* car = SpawnAndWait(&PoliceVehicles::vehicles[0]);
        ASSERT_NE(car, nullptr) << c.occupants;
        EXPECT_EQ(car->GetCurrentOccupants().size(), c.crew) << c.occupants;
    }
}

TEST_F(BackupUnitsTest, AHelicopterAppearsAHundredMetresAboveTheRoadWithItsBladesTurning) {
    SuspectAhead();
    const Vec3 node = emu::game::PathNetwork::NearestCarNode(InFrontOfPlayer(120.0f));
    Vehicle* helicopter = SpawnAndWait(&PoliceVehicles::helicopters[0]);
    ASSERT_NE(helicopter, nullptr);
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(helicopter->ref, state));
    // The height is counted from the road node and not from the player: a node at z = 12 puts the
    // helicopter at about 112.
    EXPECT_NEAR(state.position.z, node.z + 100.0f, 0.5f);
    EXPECT_TRUE(state.rotorTurning);
    EXPECT_TRUE(state.engineOn);
    for (int crew : helicopter->GetCurrentOccupants()) {
        EXPECT_NE(dynamic_cast<AIHelicopterCop*>(Criminals::GetAIOfPed(Peds::GetPed(crew))), nullptr);
    }
    // A car model listed among the helicopters counts as one.
    PoliceVehicles::helicopters.push_back(Unit("odd", kPoliceCar, 1, 1.0f));
    // What counts is the mod's helicopter list, not the kind of model. The same model is in the
    // car list as well, and being listed here still makes it a helicopter.
    EXPECT_TRUE(BackupUnits::IsHelicopterModel(kPoliceCar));
}

TEST_F(BackupUnitsTest, NothingIsSpawnedWithoutSuspectsOrWithoutADefinition) {
    BackupUnits::SpawnBackupUnit(&PoliceVehicles::vehicles[0]);
    EXPECT_EQ(BottomLine(), Text("error_no_suspects_found"));
    BackupUnits::SpawnHelicopterBackup();
    BackupUnits::SpawnBackupUnit(nullptr);
    // Units come some frames after they are asked for, so an empty list right after the calls
    // would prove nothing; one second gives a wrongly accepted request time to show.
    RunFor(1000);
    EXPECT_TRUE(BackupUnits::backupVehicles.empty());
    EXPECT_EQ(CountOpcode(0x00A5), 0u);
}

TEST_F(BackupUnitsTest, TheSpawnMenuListsEveryUnitAndItsButtonSpawnsThatUnit) {
    // The second car differs from the first in name and model, so the model of the spawned unit
    // tells which button was taken.
    PoliceVehicles::vehicles.push_back(Unit("Viatura SFPD", 597, 1, 1.0f));
    SuspectAhead();
    BackupUnits::OpenSpawnBackupMenu();
    const auto windows = menu().Windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, Text("window_spawn_backup"));
    EXPECT_EQ(windows[0].name, "Spawn backup");
    std::vector<std::string> labels;
    for (const auto& row : windows[0].rows) labels.push_back(row.text);
    // Cars come first, then helicopters, each in list order, and the close button is last with its
    // colour prefix.
    EXPECT_EQ(labels, (std::vector<std::string>{"Viatura", "Viatura SFPD", "Aguia", "~y~" + Text("close")}));

    ASSERT_TRUE(menu().PressButton("Viatura SFPD"));
    Frame();
    EXPECT_TRUE(menu().Windows().empty());
    for (int frame = 0; frame < 60 && BackupUnits::backupVehicles.empty(); ++frame) Frame();
    ASSERT_EQ(BackupUnits::backupVehicles.size(), 1u);
    EXPECT_EQ(BackupUnits::backupVehicles[0]->GetModelId(), 597);
}

TEST_F(BackupUnitsTest, AUnitWhoseRecordAddressATrafficCarTookIsDroppedNotTakenForIt) {
    SuspectAhead();
    Vehicle* car = SpawnAndWait(&PoliceVehicles::vehicles[0]);
    ASSERT_NE(car, nullptr);
    // The reference is copied while the record is still there; after RemoveVehicle the old pointer
    // may only be compared, not read through.
    const int oldRef = car->ref;
    // The unit's record goes and the very next record is made at once, as when the game reports a
    // car between the end of one frame and the next check.
    Vehicles::RemoveVehicle(oldRef);
    const int traffic = game().CreateVehicle(400, InFrontOfPlayer(30.0f), 0.0f);
    Vehicle* newcomer = Vehicles::RegisterVehicle(traffic);
    ASSERT_NE(newcomer, nullptr);
    // The case exists only when the new record got the old address. If it did not, the test is
    // skipped, because passing would say nothing.
    if (newcomer != car) GTEST_SKIP() << "the allocator did not hand the address out again";
    // The backup list still holds the old pointer, which now leads to a valid record of another
    // car. Looking up the address alone would therefore keep the traffic car as a unit.
    BackupUnits::CheckIfVehiclesAreValid();
    EXPECT_TRUE(BackupUnits::backupVehicles.empty());
}

TEST_F(BackupUnitsTest, AnExistingCarCanJoinWithANewDriverInPlaceOfItsOwn) {
    SuspectAhead();
    std::vector<int> occupants;
    const int carRef = CarWithOccupants(InFrontOfPlayer(15.0f), 1, occupants);
    Vehicle* car = Vehicles::GetVehicle(carRef);
    ASSERT_NE(car, nullptr);
    // The second argument asks for a new driver. No frame is run before the checks, so the swap
    // has to be complete when the call returns. The passenger stays in the car and only gets the
    // officers' behaviour.
    BackupUnits::AddVehicleAsBackup(car, true);
    EXPECT_FALSE(game().PedExists(occupants[0])) << "the old driver is gone at once";
    const int driver = car->GetCurrentDriver();
    ASSERT_GE(driver, 1);
    EXPECT_NE(driver, occupants[0]);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(driver, state));
    // The new driver has the plain male model and not the officer skin of a spawned crew, but the
    // same ped type, 23.
    EXPECT_EQ(state.model, kMalePedModel);
    EXPECT_EQ(state.pedType, 23);
    EXPECT_NE(dynamic_cast<AICop*>(Criminals::GetAIOfPed(Peds::GetPed(driver))), nullptr);
    EXPECT_NE(dynamic_cast<AICop*>(Criminals::GetAIOfPed(Peds::GetPed(occupants[1]))), nullptr);
    ASSERT_EQ(BackupUnits::backupVehicles.size(), 1u);
    EXPECT_EQ(BackupUnits::backupVehicles[0], car);
}

// ---- automatic units ----

TEST_F(BackupUnitsTest, UnitsKeepArrivingEveryEightSecondsUpToFiveNearTheReportedPoint) {
    SuspectAhead();
    BackupUnits::SendQTH();
    // Starting from zero makes the waits countable: 7900 ms is just short of the 8000 needed, and
    // 1500 more passes it with time left for the model to load.
    g_spawnUnitTimer = 0;
    RunFor(7900);
    EXPECT_TRUE(BackupUnits::backupVehicles.empty());
    RunFor(1500);
    EXPECT_EQ(BackupUnits::backupVehicles.size(), 1u);
    // Six more periods would bring seven units in all, so a count of five shows the limit at work.
    for (int i = 0; i < 6; ++i) RunFor(8000);
    EXPECT_EQ(BackupUnits::backupVehicles.size(), 5u);
    // While the limit is reached the timer stands still instead of running on.
    const int32_t held = g_spawnUnitTimer;
    RunFor(2000);
    EXPECT_EQ(g_spawnUnitTimer, held);

    // One car gone: the next one comes once the timer reaches 8 s.
    g_vehiclesToDestroy.push_back(BackupUnits::backupVehicles[0]->ref);
    Frame();  // deleted at the end of this frame
    Frame();
    EXPECT_EQ(BackupUnits::backupVehicles.size(), 4u);
    // A little over one full period is enough whatever value the timer was held at, since a higher
    // start only shortens the wait.
    RunFor(8100);
    EXPECT_EQ(BackupUnits::backupVehicles.size(), 5u);
}

TEST_F(BackupUnitsTest, TheSpawnTimerRunsOnlyCloserThanThreeHundredMetresToTheReportedPoint) {
    SuspectAhead();
    const Vec3 player = PlayerAt();
    struct Case {
        float away;
        bool advances;
    };
    // The limit itself is outside: at 299 m the timer goes from 1000 to 1033, at 300 m it stays.
    // Update is called directly with a set frame time, which makes the step exact.
    for (const Case& c : {Case{299.0f, true}, Case{300.0f, false}, Case{450.0f, false}}) {
        g_lastQTHPosition = CVector(player.x + c.away, player.y, player.z);
        g_spawnUnitTimer = 1000;
        g_deltaTime = 33;
        BackupUnits::Update();
        EXPECT_EQ(g_spawnUnitTimer, c.advances ? 1033 : 1000) << c.away;
    }
}

// ---- units whose crew is gone ----

// Officers killed in a shoot-out give way, six seconds later, to injured copies under new handles:
// nobody of the crew is left to take the car away.
class CrewlessUnitTest : public BackupUnitsTest {
protected:
    void KillCrew(Vehicle* unit) {
        const std::vector<int> crew = unit->GetOwners();
        ASSERT_FALSE(crew.empty());
        for (int officer : crew) game().SetPedHealth(officer, 0);
        RunFor(7000);
        for (int officer : crew) EXPECT_FALSE(game().PedExists(officer)) << "replaced by its injured copy";
    }
    void PlaceUnit(int ref, float away) {
        const Vec3 player = PlayerAt();
        game().SetVehiclePosition(ref, Vec3{player.x + away, player.y, player.z});
    }
};

TEST_F(CrewlessUnitTest, ACarWithoutALivingCrewIsRemovedWhenLeftBehindOrWrecked) {
    SuspectAhead();
    struct Case {
        const char* what;
        bool crewKilled;
        float away;
        bool wrecked;
        bool removed;
    };
    const Case cases[] = {
        {"no crew, 299 m from the player", true, 299.0f, false, false},
        {"no crew, 301 m from the player", true, 301.0f, false, true},
        {"no crew, wrecked close by", true, 20.0f, true, true},
        {"crew alive, wrecked close by", false, 20.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vehicle* unit = SpawnAndWait(&PoliceVehicles::vehicles[0]);
        ASSERT_NE(unit, nullptr);
        const int ref = unit->ref;
        if (c.crewKilled) KillCrew(unit);
        ASSERT_EQ(Vehicles::GetVehicle(ref), unit);
        PlaceUnit(ref, c.away);
        if (c.wrecked) game().GetWorld().Vehicle(ref)->health = 0;
        RunFor(300);
        EXPECT_EQ(game().VehicleExists(ref), !c.removed);
        const bool listed = std::find(BackupUnits::backupVehicles.begin(), BackupUnits::backupVehicles.end(), unit) !=
                            BackupUnits::backupVehicles.end();
        EXPECT_EQ(listed, !c.removed);
        if (!c.removed) {
            Vehicles::GetVehicle(ref)->QueueDestroy(true);
            RunFor(100);
        }
    }
}

// The shoot-out leaves five cars without a living crew beside the player: they no longer hold up
// the automatic units, and the next one comes once the timer reaches 8 s.
TEST_F(CrewlessUnitTest, CarsWhoseCrewsDiedNoLongerHoldUpTheNextAutomaticUnit) {
    SuspectAhead();
    BackupUnits::SendQTH();
    std::vector<Vehicle*> lost;
    for (int i = 0; i < 5; ++i) {
        Vehicle* unit = SpawnAndWait(&PoliceVehicles::vehicles[0]);
        ASSERT_NE(unit, nullptr);
        PlaceUnit(unit->ref, 15.0f + 8.0f * float(i));
        lost.push_back(unit);
    }
    g_spawnUnitTimer = 0;
    RunFor(500);
    EXPECT_EQ(BackupUnits::backupVehicles.size(), 5u);
    EXPECT_EQ(g_spawnUnitTimer, 0) << "five crewed cars hold the timer";

    for (Vehicle* unit : lost) {
        for (int officer : unit->GetOwners()) game().SetPedHealth(officer, 0);
    }
    RunFor(7000);
    const size_t spawned = ArgumentsOf(0x00A5).size();
    RunFor(8000 - 7000 + 1500);
    EXPECT_EQ(ArgumentsOf(0x00A5).size(), spawned + 1) << "a new unit arrives";
    EXPECT_EQ(BackupUnits::backupVehicles.size(), 6u) << "the crewless cars stay while the player is near";
}

// ---- the ambulance asked for over the radio ----

// Whatever the radio plays next stops the spoken request for the ambulance before its end; the
// paramedics are sent all the same, once the request has stopped.
enum class RequestCutBy { PlateCheck, PositionReport, TowTruck, SecondAmbulance };

class AmbulanceRequestCutShortTest : public BackupUnitsTest, public ::testing::WithParamInterface<RequestCutBy> {
protected:
    void AudioFrames(uint32_t ms) {
        for (uint32_t passed = 0; passed < ms; passed += 33) {
            Frame();
            menu().AdvanceAudio(33);
        }
    }
    size_t AmbulancesCreated() const {
        size_t count = 0;
        for (const std::string& arguments : ArgumentsOf(0x00A5))
            count += arguments.find("model=416") != std::string::npos;
        return count;
    }
};

TEST_P(AmbulanceRequestCutShortTest, TheParamedicsAreSentOnceTheRequestStops) {
    audioRequestAmbulance = GroupWithClip("request_ambulance", "audios/officer/request_ambulance.wav");  // 3.1 s
    RadioWindow::OnSelect("call_medic");
    IAudio* request = g_currentAudio;
    ASSERT_NE(request, nullptr);
    AudioFrames(500);

    switch (GetParam()) {
        case RequestCutBy::PlateCheck: {
            audioPlateCheck = GroupWithClip("plate_check", "audios/officer/license_plate_check.wav");
            Vehicle* car = Vehicles::GetVehicle(CarNearPlayer(12.0f));
            ASSERT_NE(car, nullptr);
            DocsWindow::ShowVehicleVisualInfo(car);
            ASSERT_TRUE(menu().PressButton("check_vehicle_by_plate"));
            break;
        }
        case RequestCutBy::PositionReport:
            audioRequestBackup = GroupWithClip("request_backup", "audios/officer/request_backup.wav");
            SuspectAhead();
            BackupUnits::SendQTH();
            break;
        case RequestCutBy::TowTruck: {
            audioRequestTowTruck = GroupWithClip("request_tow_truck", "audios/officer/request_tow_truck.wav");
            Vehicle* car = Vehicles::GetVehicle(CarNearPlayer(12.0f));
            ASSERT_NE(car, nullptr);
            Pullover::OpenVehicleMenu(car);
            ASSERT_TRUE(menu().PressButton("call_tow_truck"));
            break;
        }
        case RequestCutBy::SecondAmbulance:
            // Another take of the request, so that the first one is stopped rather than restarted.
            audioRequestAmbulance = GroupWithClip("request_ambulance", "audios/officer/request_ambulance3.wav");
            RadioWindow::OnSelect("call_medic");
            break;
    }
    ASSERT_NE(g_currentAudio, request) << "the request was cut short";

    // Well before the request would have ended, the ambulance is on its way.
    AudioFrames(1500);
    EXPECT_EQ(AmbulancesCreated(), 1u);
    AudioFrames(5000);
    EXPECT_EQ(AmbulancesCreated(), GetParam() == RequestCutBy::SecondAmbulance ? 2u : 1u);
    if (GetParam() == RequestCutBy::TowTruck) {
        EXPECT_NE(ArgumentsOf(0x00A5).back().find("model=578"), std::string::npos) << "the tow truck comes too";
    }
    // The trucks taken away end their drives, so that no task is left waiting.
    for (int handle : game().Vehicles()) game().DeleteVehicle(handle);
    AudioFrames(200);
}

INSTANTIATE_TEST_SUITE_P(Requests, AmbulanceRequestCutShortTest,
                         ::testing::Values(RequestCutBy::PlateCheck, RequestCutBy::PositionReport,
                                           RequestCutBy::TowTruck, RequestCutBy::SecondAmbulance),
                         [](const ::testing::TestParamInfo<RequestCutBy>& testCase) {
                             switch (testCase.param) {
                                 case RequestCutBy::PlateCheck: return "ByAPlateCheck";
                                 case RequestCutBy::PositionReport: return "ByAPositionReport";
                                 case RequestCutBy::TowTruck: return "ByATowTruck";
                                 case RequestCutBy::SecondAmbulance: return "ByASecondAmbulance";
                             }
                             return "Unknown";
                         });

// ---- the radar circle ----

TEST_F(BackupUnitsTest, TheRadarCircleFadesBetweenTwoHundredTwentyAndThreeHundredMetres) {
    struct Case {
        double distance;
        int alpha;
    };
    // The alpha is 100 up to 220 m and then falls evenly to 0 over the next 80 m. At 240 m that is
    // 60 / 80 * 100 = 75; at 299 m it is 1.25, cut to 1.
    for (const Case& c : {Case{0.0, 100}, Case{220.0, 100}, Case{240.0, 75}, Case{260.0, 50}, Case{299.0, 1},
                          Case{300.0, 0}, Case{5000.0, 0}}) {
        EXPECT_EQ(BackupUnits::RadarCircleAlpha(c.distance), c.alpha) << c.distance;
    }

    SuspectAhead();
    const Vec3 player = PlayerAt();
    // At 260 m the function gives 50, so the alpha of the drawn sprite shows that the drawing uses
    // it.
    g_lastQTHPosition = CVector(player.x + 260.0f, player.y, player.z);
    Frame();
    bool drawn = false;
    for (const auto& sprite : menu().RadarSprites()) {
        if (sprite.texturePath.find("big_circle") == std::string::npos) continue;
        drawn = true;
        EXPECT_EQ(sprite.color.a, 50);
        EXPECT_EQ(sprite.color.r, 0);
        EXPECT_EQ(sprite.color.g, 150);
        EXPECT_EQ(sprite.color.b, 255);
        EXPECT_EQ(sprite.w, 150.0f);
    }
    // The loop passes over other radar sprites and checks nothing when the circle is missing, so
    // the flag has to prove that it was found.
    EXPECT_TRUE(drawn);
}

}  // namespace
