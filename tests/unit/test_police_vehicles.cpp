// Police unit definitions read from their folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/corvane_globals.h"
#include "settings/mod_data.h"
#include "support/police_vehicles.h"

namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first because an output stream does not create directories.
// The stream is closed when the function returns, so the loader can read the whole text straight
// afterwards.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// The name, occupants and chance differ from the loader's defaults, so a key that was not read
// shows up as a wrong value. The name is quoted here and is expected back without its quotes.
const char* const kFullBackup =
    "[backup]\nname = \"Viatura ROTA\"\nvehicle_model_id = 596\nped_skin_id = 280\n"
    "occupants = 4\nchance = 2.5\n";

// A mod folder of this test's own, made the mod's folder for the test's duration.
class PoliceVehiclesTest : public ::testing::Test {
protected:
    // The old global is saved before it is replaced, so that TearDown can put it back. The process
    // id in the folder name keeps test processes running at the same time out of each other's
    // files.
    void SetUp() override {
        m_previous = modData;
        fs::create_directories(std::string(aml->GetDataPath()) + "/mods/data");
        m_modData = new ModData("police-vehicles-test-" + std::to_string(::getpid()));
        modData = m_modData;
        m_folder = fs::path(m_modData->GetFolder()) / "units";
    }
    // The global is restored first, so it never points at the deleted object. The folder must be
    // removed before the delete because its path is asked from that object. The error code
    // overload keeps a failed removal from throwing.
    void TearDown() override {
        modData = m_previous;
        std::error_code ignored;
        fs::remove_all(m_modData->GetFolder(), ignored);
        delete m_modData;
    }

    // An empty trunk text means that no trunk.ini is written at all, which is the missing file
    // case and not the empty file case.
    void AddUnit(const std::string& name, const std::string& backup, const std::string& trunk = "") {
        WriteText(m_folder / name / "backup.ini", backup);
        if (!trunk.empty()) WriteText(m_folder / name / "trunk.ini", trunk);
    }

    // Each call fills a new list, so its result depends only on what is on disk at that moment.
    PoliceVehicleList Load() const {
        PoliceVehicleList list;
        PoliceVehicles::LoadVehiclesFromFolder(m_folder.string(), list);
        return list;
    }

    // Sub-folders in the order the file system lists them.
    std::vector<std::string> ListingOrder() const {
        // The standard leaves the iteration order unspecified, so the expected order has to be
        // read from the folder itself. The directory check follows symbolic links, which lets a
        // linked unit folder count too.
        std::vector<std::string> folders;
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.is_directory()) folders.push_back(entry.path().string());
        return folders;
    }

    ModData* m_previous = nullptr;
    ModData* m_modData = nullptr;
    fs::path m_folder;
};

// The float comparison allows a few units in the last place, which suits values parsed from
// decimal text such as 0.1.
void ExpectVector(const CVector& actual, float x, float y, float z) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

}  // namespace

TEST_F(PoliceVehiclesTest, FullUnitWithTrunkFile) {
    AddUnit("rota", kFullBackup,
            "[trunk]\ndisabled = true\noffset_x = 0.25\noffset_y = -3.5\noffset_z = 0.1\n"
            "[seat]\nposition_x = -0.4\nposition_y = -2.2\nposition_z = 1.1\n");
    const PoliceVehicleList list = Load();
    ASSERT_EQ(list.size(), 1u);
    const PoliceVehicleData& unit = list[0];
    // The folder field holds the full path of the unit's folder, not just its name.
    EXPECT_EQ(unit.folder, (m_folder / "rota").string());
    EXPECT_EQ(unit.name, "Viatura ROTA");
    EXPECT_EQ(unit.vehicleModelId, 596);
    EXPECT_EQ(unit.pedSkinId, 280);
    EXPECT_EQ(unit.occupants, 4);
    EXPECT_FLOAT_EQ(unit.chance, 2.5f);
    EXPECT_TRUE(unit.trunkDisabled);
    ExpectVector(unit.trunkOffset, 0.25f, -3.5f, 0.1f);
    ExpectVector(unit.seatPosition, -0.4f, -2.2f, 1.1f);
}

TEST_F(PoliceVehiclesTest, DefaultsForMissingKeysAndFiles) {
    // Only the two model ids: the name, occupants, chance and every trunk value are defaults.
    AddUnit("bare", "[backup]\nvehicle_model_id = 597\nped_skin_id = 281\n");
    // A trunk file with one component: the others keep their defaults.
    AddUnit("partial", "[backup]\nvehicle_model_id = 598\nped_skin_id = 282\n", "[seat]\nposition_z = 1.5\n");
    const PoliceVehicleList list = Load();
    ASSERT_EQ(list.size(), 2u);
    for (const PoliceVehicleData& unit : list) {
        EXPECT_EQ(unit.name, "Unidade sem nome");
        EXPECT_EQ(unit.occupants, 1);
        EXPECT_FLOAT_EQ(unit.chance, 1.0f);
        EXPECT_FALSE(unit.trunkDisabled);
        ExpectVector(unit.trunkOffset, 0.0f, -4.0f, 0.0f);
        // Either unit may be listed first, so the model id tells them apart: 598 has a seat height
        // of 1.5 from its file, while 597 keeps the default 0.9.
        const bool partial = unit.vehicleModelId == 598;
        ExpectVector(unit.seatPosition, 0.5f, -1.8f, partial ? 1.5f : 0.9f);
    }
}

TEST_F(PoliceVehiclesTest, UnitsWithoutBothModelsOrWithoutBackupFileAreLeftOut) {
    // Each of these folders breaks one requirement: a missing skin, a missing vehicle model, the
    // right keys under the wrong section, a trunk file alone, and no files at all.
    AddUnit("no_skin", "[backup]\nname = Sem skin\nvehicle_model_id = 596\n");
    AddUnit("no_model", "[backup]\nname = Sem modelo\nped_skin_id = 280\n");
    AddUnit("wrong_section", "[unit]\nvehicle_model_id = 596\nped_skin_id = 280\n");
    WriteText(m_folder / "only_trunk" / "trunk.ini", "[trunk]\ndisabled = true\n");
    fs::create_directories(m_folder / "empty");
    // Plain files beside the unit folders, even one named like the definition file, are ignored.
    WriteText(m_folder / "backup.ini", kFullBackup);
    WriteText(m_folder / "readme.txt", "not a unit");
    // A valid unit among the rejected ones shows that a bad folder costs only itself and not the
    // whole load.
    AddUnit("good", kFullBackup);
    const PoliceVehicleList list = Load();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].folder, (m_folder / "good").string());
}

TEST_F(PoliceVehiclesTest, UnitsInListingOrderAndLinksFollowed) {
    // The names are created out of alphabetical order. Models count up from 400, so charlie gets
    // 400 and delta gets 404.
    const char* const names[] = {"charlie", "alpha", "echo", "bravo", "delta"};
    int model = 400;
    for (const char* name : names) {
        AddUnit(name, "[backup]\nname = " + std::string(name) + "\nvehicle_model_id = " + std::to_string(model++) +
                          "\nped_skin_id = 280\n");
    }
    // The target lies inside the mod folder, so TearDown removes it, but outside the units folder,
    // so the loader can reach it only through the link.
    const fs::path outside = fs::path(m_modData->GetFolder()) / "elsewhere" / "linked";
    WriteText(outside / "backup.ini", "[backup]\nname = linked\nvehicle_model_id = 499\nped_skin_id = 280\n");
    fs::create_directory_symlink(outside, m_folder / "linked");

    // The listing is taken after the last folder and the link exist, because adding an entry may
    // change the order.
    const std::vector<std::string> expected = ListingOrder();
    const PoliceVehicleList list = Load();
    ASSERT_EQ(list.size(), expected.size());
    // Five folders and one link make six. Without this fixed number, the check above would also
    // pass if both listings skipped the link.
    ASSERT_EQ(list.size(), 6u);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].folder, expected[i]) << i;
    bool sawLinked = false;
    for (const PoliceVehicleData& unit : list) sawLinked = sawLinked || unit.name == "linked";
    EXPECT_TRUE(sawLinked);
}

TEST_F(PoliceVehiclesTest, LoadingEmptiesTheListFirstAndAMissingFolderLeavesItEmpty) {
    AddUnit("one", kFullBackup);
    PoliceVehicleList list;
    // A stale entry goes in before loading. Had the loader only appended, the size would be 2 and
    // the first name "left over".
    list.push_back(PoliceVehicleData());
    list.back().name = "left over";
    PoliceVehicles::LoadVehiclesFromFolder(m_folder.string(), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Viatura ROTA");

    PoliceVehicles::LoadVehiclesFromFolder((m_folder / "does_not_exist").string(), list);
    EXPECT_TRUE(list.empty());
    // A plain file where a folder is expected is no folder either.
    WriteText(m_folder / "a_file", "x");
    // The previous load left the list empty, so it needs an entry again; otherwise the last check
    // would hold even if nothing were cleared.
    list.push_back(PoliceVehicleData());
    PoliceVehicles::LoadVehiclesFromFolder((m_folder / "a_file").string(), list);
    EXPECT_TRUE(list.empty());
}

TEST_F(PoliceVehiclesTest, InitializeLoadsCarsAndHelicoptersFromTheModFolder) {
    // Initialize takes no path. It finds this tree through the global mod data, which SetUp has
    // pointed at the test's folder.
    const fs::path root = fs::path(m_modData->GetFolder()) / "data" / "police_vehicles";
    WriteText(root / "vehicles" / "car" / "backup.ini", kFullBackup);
    WriteText(root / "vehicles" / "car2" / "backup.ini",
              "[backup]\nname = Moto\nvehicle_model_id = 523\nped_skin_id = 284\n");
    WriteText(root / "helicopters" / "aguia" / "backup.ini",
              "[backup]\nname = Aguia\nvehicle_model_id = 497\nped_skin_id = 280\noccupants = 2\n");
    PoliceVehicles::Initialize();
    ASSERT_EQ(PoliceVehicles::vehicles.size(), 2u);
    ASSERT_EQ(PoliceVehicles::helicopters.size(), 1u);
    EXPECT_EQ(PoliceVehicles::helicopters[0].name, "Aguia");
    EXPECT_EQ(PoliceVehicles::helicopters[0].vehicleModelId, 497);
    EXPECT_EQ(PoliceVehicles::helicopters[0].occupants, 2);
    // The two cars may be loaded in either order, so each is checked against both model ids.
    for (const PoliceVehicleData& unit : PoliceVehicles::vehicles) {
        EXPECT_TRUE(unit.vehicleModelId == 596 || unit.vehicleModelId == 523) << unit.vehicleModelId;
    }
}

TEST_F(PoliceVehiclesTest, DefinitionsStayPutWhileTheListGrows) {
    // Vehicle records keep pointers to definitions; appending must never move the earlier ones.
    PoliceVehicleList list;
    // The address is taken while the list has one element. A contiguous vector would have to
    // reallocate during the 500 appends and leave this pointer dangling.
    list.push_back(PoliceVehicleData());
    list.front().name = "first";
    const PoliceVehicleData* first = &list.front();
    for (int i = 0; i < 500; ++i) list.push_back(PoliceVehicleData());
    EXPECT_EQ(first, &list.front());
    EXPECT_EQ(first->name, "first");
}

// No fixture is needed, since the loader is given the source tree's path directly and nothing is
// written.
TEST(ShippedPoliceVehicles, EveryShippedUnitIsListedWithItsModels) {
    const fs::path root = fs::path(CORVANE_DATA_SOURCE_DIR) / "data" / "police_vehicles";
    for (const char* kind : {"vehicles", "helicopters"}) {
        // The expected number is counted from the disk independently of the loader. A folder
        // without backup.ini is not counted, as the loader leaves it out as well.
        size_t unitFolders = 0;
        for (const auto& entry : fs::directory_iterator(root / kind))
            if (entry.is_directory() && fs::exists(entry.path() / "backup.ini")) ++unitFolders;
        PoliceVehicleList list;
        PoliceVehicles::LoadVehiclesFromFolder((root / kind).string(), list);
        // An empty data folder would otherwise pass, with zero units matching zero folders.
        EXPECT_GT(unitFolders, 0u) << kind;
        // A shipped unit dropped for a misspelt key would silently vanish from the game.
        EXPECT_EQ(list.size(), unitFolders) << kind;
        for (const PoliceVehicleData& unit : list) {
            // This is the loader's fallback name, so finding it here means that the unit's name
            // key was not read.
            EXPECT_NE(unit.name, "Unidade sem nome") << unit.folder;
            EXPECT_GE(unit.occupants, 1) << unit.folder;
            EXPECT_GT(unit.chance, 0.0f) << unit.folder;
        }
    }
}
