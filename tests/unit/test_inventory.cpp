// Item definitions read from the mod's items folder, and the inventories filled from them when the
// game reports a ped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge_fixture.h"
#include "settings/mod_data.h"
#include "stops/inventory_item_manager.h"
#include "world/peds.h"
#include "world_fixture.h"

namespace {

namespace fs = std::filesystem;

// The path is resolved through modData at each call, so modData must be set first.
// ItemLoaderTest::SetUp asserts this before it touches the folder.
fs::path ItemsFolder() { return fs::path(modData->GetFile("data/items")); }

// Parent folders are created first because an ofstream does not create them, which also lets a
// test write to "sub/escondido.ini". The stream is a temporary, so it is flushed and closed when
// the statement ends and the loader can read the complete file straight after. An existing file is
// overwritten, which the reload test relies on.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The section header is added here, so keys holds just the lines below it. A test that needs
// another section has to call WriteFile itself.
void WriteItem(const std::string& fileName, const std::string& keys) {
    WriteFile(ItemsFolder() / fileName, "[item]\n" + keys);
}

// The keys are gathered in a std::set, so comparisons do not depend on the iteration order of
// itemDefinitions, and a surplus item fails a test just as a missing one does.
std::set<std::string> LoadedKeys() {
    std::set<std::string> keys;
    for (const auto& entry : InventoryItemManager::itemDefinitions) keys.insert(entry.first);
    return keys;
}

// A missing or null definition is recorded as a failure and a default object is returned, so the
// caller's checks can run on without dereferencing null. ADD_FAILURE is used because the ASSERT
// macros cannot return from a function that has a result. The reference is valid only while a
// shared_ptr still holds the definition, so call this again after a reload instead of keeping the
// result.
const ItemDefinition& Definition(const std::string& key) {
    static const ItemDefinition missing;
    const auto found = InventoryItemManager::itemDefinitions.find(key);
    if (found == InventoryItemManager::itemDefinitions.end() || found->second == nullptr) {
        ADD_FAILURE() << "no definition for " << key;
        return missing;
    }
    return *found->second;
}

// itemDefinitions is static and outlives a single test, so both it and the folder are emptied
// before and after each one. A test here therefore starts with no items folder at all; the first
// WriteItem creates it.
class ItemLoaderTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // ItemsFolder dereferences modData on the next line, so a null pointer has to end the
        // set-up here.
        ASSERT_NE(modData, nullptr);
        fs::remove_all(ItemsFolder());
        InventoryItemManager::itemDefinitions.clear();
    }

    // The cleaning comes before the base class's TearDown because ItemsFolder still needs modData.
    void TearDown() override {
        InventoryItemManager::itemDefinitions.clear();
        fs::remove_all(ItemsFolder());
        BridgeTest::TearDown();
    }
};

// The values differ from the defaults checked in the next test (500 against 1, 0.35 against 1.0,
// true against false), so a key that was ignored would show up. Even the name differs from the
// file name, by its capital letter.
TEST_F(ItemLoaderTest, EveryKeyOfTheItemSectionIsReadWithItsType) {
    WriteItem("dinheiro.ini",
              "name = \"Dinheiro\"\n"
              "description = \"Notas de real\"\n"
              "max_amount = 500\n"
              "is_illegal = true\n"
              "chance = 0.35\n"
              "flags = \"can_spawn_on_any_ped,used_by_drug_dealer\"\n"
              "is_stolen = true\n"
              "amount_format = \"R$ ~1~\"\n");
    // This test goes through Initialize, while the others call LoadItems directly, so it also
    // shows that Initialize reads the folder.
    InventoryItemManager::Initialize();

    ASSERT_EQ(LoadedKeys(), std::set<std::string>{"dinheiro"});
    const ItemDefinition& item = Definition("dinheiro");
    EXPECT_EQ(item.name, "Dinheiro");
    EXPECT_EQ(item.description, "Notas de real");
    EXPECT_EQ(item.maxAmount, 500);
    EXPECT_TRUE(item.isIllegal);
    EXPECT_DOUBLE_EQ(item.chance, 0.35);
    EXPECT_EQ(item.flags, "can_spawn_on_any_ped,used_by_drug_dealer");
    EXPECT_TRUE(item.isStolen);
    EXPECT_EQ(item.amountFormat, "R$ ~1~");
}

// Two routes lead to the defaults: an [item] section without keys, and a file with no [item]
// section. The second still becomes an item, and the name and max_amount = 7 under [other] must
// not leak into it.
TEST_F(ItemLoaderTest, MissingKeysTakeTheirDefaultsAndTheNameIsTheFileName) {
    WriteItem("isqueiro.ini", "");
    WriteFile(ItemsFolder() / "outra_secao.ini", "[other]\nname = \"Nao lido\"\nmax_amount = 7\n");
    InventoryItemManager::LoadItems();

    ASSERT_EQ(LoadedKeys(), (std::set<std::string>{"isqueiro", "outra_secao"}));
    for (const char* key : {"isqueiro", "outra_secao"}) {
        SCOPED_TRACE(key);
        const ItemDefinition& item = Definition(key);
        EXPECT_EQ(item.name, key);
        EXPECT_EQ(item.description, "No description");
        EXPECT_EQ(item.maxAmount, 1);
        EXPECT_FALSE(item.isIllegal);
        EXPECT_DOUBLE_EQ(item.chance, 1.0);
        EXPECT_EQ(item.flags, "");
        EXPECT_FALSE(item.isStolen);
        EXPECT_EQ(item.amountFormat, "");
    }
}

// The key is the file name without its extension, letter case kept. This needs a file system that
// tells faca.ini from Faca.ini; on another one the second write would replace the first and one
// key would be left.
TEST_F(ItemLoaderTest, OnlyIniFilesDirectlyInTheFolderAreItemsAndLetterCaseMakesKeys) {
    WriteItem("faca.ini", "name = \"Faca\"\n");
    WriteItem("Faca.ini", "name = \"Faca grande\"\n");
    WriteItem("notas.txt", "name = \"Texto\"\n");
    WriteItem("maiusculo.INI", "name = \"Maiusculo\"\n");
    WriteItem("copia.ini.bak", "name = \"Copia\"\n");
    WriteItem("sem_extensao", "name = \"Sem\"\n");
    WriteItem("sub/escondido.ini", "name = \"Escondido\"\n");
    // A folder whose name ends in .ini shows that the extension alone does not make an item.
    fs::create_directories(ItemsFolder() / "pasta.ini");
    InventoryItemManager::LoadItems();

    EXPECT_EQ(LoadedKeys(), (std::set<std::string>{"faca", "Faca"}));
    EXPECT_EQ(Definition("faca").name, "Faca");
    EXPECT_EQ(Definition("Faca").name, "Faca grande");
}

// The limit is tested from both sides: 0 and -3 are left out, 1 is kept. The log line has to give
// the file, the key and the rejected value.
TEST_F(ItemLoaderTest, AnItemThatCouldNeverBeHandedOutIsSkippedWithALogLine) {
    WriteItem("vazio.ini", "name = \"Vazio\"\nmax_amount = 0\n");
    WriteItem("negativo.ini", "name = \"Negativo\"\nmax_amount = -3\n");
    WriteItem("um.ini", "name = \"Um\"\nmax_amount = 1\n");
    InventoryItemManager::LoadItems();

    EXPECT_EQ(LoadedKeys(), std::set<std::string>{"um"});
    EXPECT_TRUE(Logged("E data/items/vazio.ini: item vazio left out, max_amount 0 is below 1"));
    EXPECT_TRUE(Logged("E data/items/negativo.ini: item negativo left out, max_amount -3 is below 1"));
}

// SetUp has removed the folder and nothing is written before the first load, so that load meets a
// missing path.
TEST_F(ItemLoaderTest, WithoutTheItemsFolderThereAreNoItemsAndTheReasonIsLogged) {
    InventoryItemManager::LoadItems();
    EXPECT_TRUE(InventoryItemManager::itemDefinitions.empty());
    EXPECT_TRUE(Logged("E data/items: no such folder, peds carry no items"));

    // A file where the folder should be is no folder either.
    WriteFile(ItemsFolder(), "not a folder");
    InventoryItemManager::LoadItems();
    EXPECT_TRUE(InventoryItemManager::itemDefinitions.empty());
}

// The inventory shares ownership of the definition it was given. A reload puts a new object in the
// map and leaves the old one as it was, so the held item keeps the name "Relogio" after the map
// says "Relogio dourado".
TEST_F(ItemLoaderTest, ReloadingReplacesADefinitionWhileInventoriesKeepTheOneTheyHold) {
    WriteItem("relogio.ini", "name = \"Relogio\"\nmax_amount = 1\n");
    InventoryItemManager::LoadItems();
    Inventory inventory;
    inventory.AddItem("relogio", 1);

    WriteItem("relogio.ini", "name = \"Relogio dourado\"\nmax_amount = 2\n");
    InventoryItemManager::LoadItems();
    EXPECT_EQ(Definition("relogio").name, "Relogio dourado");
    EXPECT_EQ(Definition("relogio").maxAmount, 2);
    ASSERT_EQ(inventory.items.size(), 1u);
    EXPECT_EQ(inventory.items[0].definition->name, "Relogio");

    // The replaced definition is another item now: the same key makes a second entry.
    inventory.AddItem("relogio", 2);
    ASSERT_EQ(inventory.items.size(), 2u);
    EXPECT_EQ(inventory.items[1].definition->name, "Relogio dourado");
    EXPECT_EQ(inventory.items[1].amount, 2);
}

// ---- adding to an inventory ----

struct AddCase {
    const char* name;
    std::vector<std::pair<std::string, int32_t>> additions;
    std::vector<std::pair<std::string, int32_t>> expected;  // item name and amount, in list order
};

// The definitions go straight into the static map, so these cases need neither item files nor
// modData. The name equals the key, which lets the expected lists be written with the same words
// as the additions.
class InventoryAddTest : public ::testing::TestWithParam<AddCase> {
protected:
    void SetUp() override {
        for (const char* key : {"dinheiro", "faca"}) {
            auto definition = std::make_shared<ItemDefinition>();
            definition->name = key;
            InventoryItemManager::itemDefinitions[key] = definition;
        }
    }
    void TearDown() override { InventoryItemManager::itemDefinitions.clear(); }
};

// The lists are compared as ordered pairs, so a wrong order or a second entry for the same item
// fails as well as a wrong sum. For example dinheiro 30, faca 1, dinheiro 20 must give dinheiro 50
// and then faca 1.
TEST_P(InventoryAddTest, AmountsGatherOnOneEntryPerItemInTheOrderOfFirstAddition) {
    Inventory inventory;
    for (const auto& [key, amount] : GetParam().additions) inventory.AddItem(key, amount);
    std::vector<std::pair<std::string, int32_t>> held;
    for (const InventoryItem& item : inventory.items) held.emplace_back(item.definition->name, item.amount);
    EXPECT_EQ(held, GetParam().expected);
}

// Adding this twice would give 4294967294, which does not fit in int32_t, and signed overflow is
// undefined. The last case expects the amount to stay at 2147483647.
const int32_t kMaxAmount = std::numeric_limits<int32_t>::max();

// In the case of keys without a definition, "Faca" differs from "faca" by its capital, so its 4
// are dropped and faca stays at 1 instead of rising to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryAddTest,
    ::testing::Values(
        AddCase{"NewItemsAreAppended", {{"faca", 1}, {"dinheiro", 30}}, {{"faca", 1}, {"dinheiro", 30}}},
        AddCase{"AnItemHeldAlreadyRaisesItsAmount",
                {{"dinheiro", 30}, {"faca", 1}, {"dinheiro", 20}},
                {{"dinheiro", 50}, {"faca", 1}}},
        AddCase{"AKeyWithoutADefinitionAddsNothing", {{"granada", 2}, {"faca", 1}, {"Faca", 4}}, {{"faca", 1}}},
        AddCase{"ASumTooLargeStaysAtTheLargestAmount",
                {{"dinheiro", kMaxAmount}, {"dinheiro", kMaxAmount}},
                {{"dinheiro", kMaxAmount}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- inventories of the peds the game reports ----

class InventoryFillTest : public WorldTest {
protected:
    // The folder is emptied after the world is set up but before the test calls BootReady, so
    // items must be written before that call to be loaded.
    void SetUp() override {
        WorldTest::SetUp();
        fs::remove_all(ItemsFolder());
        InventoryItemManager::itemDefinitions.clear();
    }

    void TearDown() override {
        InventoryItemManager::itemDefinitions.clear();
        fs::remove_all(ItemsFolder());
        WorldTest::TearDown();
    }
};

// Each file stands for one rule. Carteira has no max_amount and so comes as 1, cigarros has the
// wanted flag second in its list, crack lacks that flag, joia has chance 0 and quebrado is refused
// by the loader. Chances of 1.0 and 0.0 keep the set of carried items free of luck.
TEST_F(InventoryFillTest, PedsReportedAfterTheFirstUpdateCarryOnlyItemsFromTheFolderMeantForAnyone) {
    WriteItem("carteira.ini", "name = \"Carteira\"\nchance = 1.0\nflags = \"can_spawn_on_any_ped\"\n");
    WriteItem("cigarros.ini",
              "name = \"Cigarros\"\nmax_amount = 20\nchance = 1.0\n"
              "flags = \"used_by_drug_dealer,can_spawn_on_any_ped\"\namount_format = \"~1~ un.\"\n");
    WriteItem("crack.ini", "name = \"Crack\"\nmax_amount = 9\nchance = 1.0\nflags = \"used_by_drug_dealer\"\n");
    WriteItem("joia.ini", "name = \"Joia\"\nchance = 0.0\nflags = \"can_spawn_on_any_ped\"\n");
    WriteItem("quebrado.ini", "name = \"Quebrado\"\nmax_amount = 0\nchance = 1.0\nflags = \"can_spawn_on_any_ped\"\n");
    BootReady();
    // Crack and joia must be loaded here; otherwise their absence from the peds below would prove
    // nothing about how inventories are filled.
    ASSERT_EQ(LoadedKeys(), (std::set<std::string>{"carteira", "cigarros", "crack", "joia"}));

    std::set<int> cigaretteAmounts;
    for (int i = 0; i < 40; ++i) {
        // The integer division makes rows of eight: i = 13 gives offsets 15 and 1.
        const int handle = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(10.0f + float(i % 8), float(i / 8)));
        // The frame lets the mod take in the new ped; its record is looked up after that.
        Frame();
        const Ped* ped = Peds::GetPed(handle);
        ASSERT_NE(ped, nullptr);
        ASSERT_TRUE(ped->inventory.initialized);
        std::set<std::string> names;
        for (const InventoryItem& item : ped->inventory.items) {
            names.insert(item.definition->name);
            if (item.definition->name == "Carteira") {
                EXPECT_EQ(item.amount, 1);
            }
            if (item.definition->name == "Cigarros") {
                EXPECT_GE(item.amount, 1);
                EXPECT_LE(item.amount, 20);
                cigaretteAmounts.insert(item.amount);
            }
        }
        EXPECT_EQ(names, (std::set<std::string>{"Carteira", "Cigarros"}));
        // The ped is removed before the next is created, so the 40 peds do not pile up in the
        // world. The ped pointer must not be used after this.
        game().DeletePed(handle);
        Frame();
    }
    // A fixed amount would leave one value in the set. With 40 draws between 1 and 20, more than
    // five different values are expected.
    EXPECT_GT(cigaretteAmounts.size(), 5u) << "the amount is drawn, not fixed";
}

}  // namespace
