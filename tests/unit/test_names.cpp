// Name lists read from the mod folder and the names handed out from them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/corvane_globals.h"
#include "settings/mod_data.h"
#include "world/names.h"

namespace {

namespace fs = std::filesystem;

// Parent folders are made first because an output stream does not create them. Binary mode keeps
// every "\r" and "\n" as written, and trunc drops the old bytes, so one path can serve case after
// case.
void WriteBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// A mod folder of this test's own, made the mod's folder for the test's duration.
class NamesTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files. Both name lists are globals that outlive a test, so they are emptied here and
    // each test starts from "nothing loaded".
    void SetUp() override {
        m_previous = modData;
        fs::create_directories(std::string(aml->GetDataPath()) + "/mods/data");
        m_modData = new ModData("names-test-" + std::to_string(::getpid()));
        modData = m_modData;
        g_maleNames.clear();
        g_femaleNames.clear();
    }
    // The global gets its old value back before the object is deleted, so modData never points to
    // freed memory. The folder goes while GetFolder() can still be asked, and the error_code
    // overload keeps a failed removal from throwing.
    void TearDown() override {
        modData = m_previous;
        std::error_code ignored;
        fs::remove_all(m_modData->GetFolder(), ignored);
        delete m_modData;
    }

    // Nothing is put between the two parts, so this relies on GetFolder() ending in a path
    // separator.
    std::string NamesFile(const std::string& name) const { return m_modData->GetFolder() + "data/names/" + name; }

    ModData* m_previous = nullptr;
    ModData* m_modData = nullptr;
};

}  // namespace

TEST_F(NamesTest, LinesWithoutLineEndsAndWithoutBlankLines) {
    const std::string path = NamesFile("list.txt");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Windows line ends", "Ana Maria Souza\r\nBeatriz Lima\r\n", {"Ana Maria Souza", "Beatriz Lima"}},
        {"blank lines between", "\r\nJoao\r\n\r\n\n\r\nPedro Alves\n\n", {"Joao", "Pedro Alves"}},
        {"no final line end", "Carla\nDenise Rocha", {"Carla", "Denise Rocha"}},
        // No trimming: only the line-end characters go, whatever is left is the name.
        {"spaces kept", "  Eva \r\n \r\n", {"  Eva ", " "}},
        {"stray carriage returns", "Fa\rbio\r\r\n\r\r\n", {"Fabio"}},
        {"bytes as they are", "Jos\xc3\xa9 Ant\xc3\xb4nio\n", {"Jos\xc3\xa9 Ant\xc3\xb4nio"}},
        {"only blank lines", "\r\n\n\r\n", {}},
        {"empty file", "", {}},
    };
    // Every case overwrites the same file. "Fa\rbio\r\r\n\r\r\n" shows the rule: without its "\r"
    // characters it is "Fabio\n\n", which gives one name and one blank line that is dropped.
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(Names::LoadNamesFromFile(path), c.names) << c.what;
    }
    // A file that cannot be opened gives an empty list, the same result as an empty file.
    EXPECT_TRUE(Names::LoadNamesFromFile(NamesFile("missing.txt")).empty());
}

TEST_F(NamesTest, FallbackNamesWhileAListIsEmpty) {
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Names::GetName(true), "Nome Masculino");
        EXPECT_EQ(Names::GetName(false), "Nome Feminino");
    }
}

TEST_F(NamesTest, NameIsTheEntryAtRandModuloListSize) {
    g_maleNames = {"Andre", "Bruno", "Caio"};
    g_femaleNames = {"Ana", "Bia", "Clara", "Dora", "Elis"};
    for (unsigned seed : {1u, 2u, 77u, 123456u}) {
        // The seed is set twice so that GetName replays the draws noted here. The male draw comes
        // first in both passes. A draw of 7 would give 7 % 3 = 1, "Bruno", from the male list and
        // 7 % 5 = 2, "Clara", from the female one.
        srand(seed);
        const int maleDraw = rand();
        const int femaleDraw = rand();
        srand(seed);
        EXPECT_EQ(Names::GetName(true), g_maleNames[size_t(maleDraw) % 3]) << seed;
        EXPECT_EQ(Names::GetName(false), g_femaleNames[size_t(femaleDraw) % 5]) << seed;
    }
}

TEST_F(NamesTest, InitializeReadsBothListsFromTheModFolder) {
    WriteBytes(NamesFile("male.txt"), "Carlos Eduardo\r\n\r\nMarcos\r\n");
    WriteBytes(NamesFile("female.txt"), "Fernanda\n");
    Names::Initialize();
    EXPECT_EQ(g_maleNames, (std::vector<std::string>{"Carlos Eduardo", "Marcos"}));
    EXPECT_EQ(g_femaleNames, (std::vector<std::string>{"Fernanda"}));
    // The pick is random, so it is repeated to catch an index that leaves the freshly loaded
    // lists.
    for (int i = 0; i < 20; ++i) {
        const std::string male = Names::GetName(true);
        EXPECT_TRUE(male == "Carlos Eduardo" || male == "Marcos") << male;
        EXPECT_EQ(Names::GetName(false), "Fernanda");
    }
}

TEST_F(NamesTest, InitializeReplacesTheListsAndAMissingFileGivesTheFallback) {
    g_maleNames = {"Antigo"};
    g_femaleNames = {"Antiga"};
    WriteBytes(NamesFile("male.txt"), "Rafael\n");
    // No female file at all, and a male file read again later with only blank lines.
    Names::Initialize();
    EXPECT_EQ(g_maleNames, std::vector<std::string>{"Rafael"});
    EXPECT_TRUE(g_femaleNames.empty());
    EXPECT_EQ(Names::GetName(false), "Nome Feminino");

    // The second load must empty a list that already holds "Rafael", which shows that Initialize
    // replaces entries even when the file gives none.
    WriteBytes(NamesFile("male.txt"), "\r\n\r\n");
    Names::Initialize();
    EXPECT_TRUE(g_maleNames.empty());
    EXPECT_EQ(Names::GetName(true), "Nome Masculino");
}
