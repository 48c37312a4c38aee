// The mod folder the mod ships with: every file is read the way the mod reads it, from a copy laid
// out where the device has it, and must give complete, well-formed data without an error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_collection.h"
#include "bridge_fixture.h"
#include "default_settings.h"
#include "emulator/game/model_catalogue.h"
#include "host/corvane_globals.h"
#include "host/mod_folder.h"
#include "settings/ini_reader_writer.h"
#include "settings/mod_data.h"
#include "stops/inventory_item_manager.h"
#include "support/police_base.h"
#include "support/police_bases.h"
#include "support/police_vehicles.h"
#include "world/names.h"

namespace {

namespace fs = std::filesystem;

// Checks the data files shipped with the mod by running the mod's own loaders on them and by
// reading the raw files beside those results. The fixture copies the shipped folder to where the
// mod looks for it, empties the log, and removes the copy when the test ends. Small parsers at the
// top test the written form of a value, because a loader that falls back to a default would hide a
// bad one. Most tests compare counts of files with counts of loaded objects, then check ranges and
// the links between files, such as a road and its clip. The picture tests take the names to look
// for from the mod's source code.
const fs::path kShippedFolder = CORVANE_DATA_SOURCE_DIR;
const fs::path kSourceFolder = fs::path(CORVANE_SOURCE_DIR) / "src";

// The game's map spans this far from the origin on both axes.
constexpr double kMapExtent = 3000.0;

// Binary mode keeps the bytes as they are on disk, which the PNG check relies on. A file that
// cannot be opened gives an empty string, not an error, so callers must treat empty content as a
// failure themselves.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Lists the direct children only, without going into subfolders. A missing folder gives an empty
// list through the error code instead of an exception, so a caller needs a minimum count or its
// loop would pass without checking anything.
std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The extension is compared exactly, dot and case included: ".wav" does not match "A.WAV".
        if (it->is_regular_file() && it->path().extension() == extension) files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting keeps the order of checks and failure messages
    // the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The folder counterpart of FilesWithExtension, with the same handling of a missing folder. The
// unit tests compare its count with the number of units loaded.
std::vector<fs::path> SubFolders(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory()) folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

IniReaderWriter LoadIni(const fs::path& path) {
    IniReaderWriter ini;
    // This failure does not stop the test: the reader is still returned, and the key checks that
    // follow report what it lacks.
    EXPECT_TRUE(ini.LoadFromFile(path.string())) << path;
    return ini;
}

// Tests the half-open range from..to. An empty range is refused, which is what makes a lone "-" or
// a number ending in its point fail in the callers.
bool IsDigits(const std::string& text, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i) {
        // The cast matters: std::isdigit has undefined behaviour for a negative char, which a byte
        // of 0x80 or more can be where char is signed.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// "-12", "7": the whole text is a whole number.
bool IsIntegerText(const std::string& text) {
    // Only a minus sign is skipped. "-12" is tested from index 1, while "+12" fails on the plus
    // sign.
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    return IsDigits(text, start, text.size());
}

// "-1.5", "40": digits with at most one decimal point between digits, nothing else.
bool IsDecimalText(const std::string& text) {
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    // Splits at the first point and needs digits on both sides. For "-1.5" the start is 1 and the
    // point 2, so "1" and "5" are tested. "40" has no point and passes as a whole, ".5" and "5."
    // each have an empty side, and "1.2.3" fails because "2.3" still holds a point.
    const size_t point = text.find('.', start);
    if (point == std::string::npos) return IsDigits(text, start, text.size());
    return IsDigits(text, start, point) && IsDigits(text, point + 1, text.size());
}

// Typed keys: the raw text must be written cleanly, not merely start with something readable.
bool IsIntegerKey(const IniReaderWriter& ini, const std::string& section, const std::string& key) {
    return IsIntegerText(ini.Get(section, key, ""));
}

bool IsDecimalKey(const IniReaderWriter& ini, const std::string& section, const std::string& key) {
    return IsDecimalText(ini.Get(section, key, ""));
}

bool IsBooleanKey(const IniReaderWriter& ini, const std::string& section, const std::string& key) {
    const std::string text = ini.Get(section, key, "");
    // Just these two lower-case spellings pass; "True", "1" or "yes" count as badly written even
    // if a reader would accept them.
    return text == "true" || text == "false";
}

// Gives the keys as a set so that a test can compare them with the full expected list: a missing,
// misspelt or additional key then fails alike, and the message shows both sets. A missing section
// gives an empty set.
std::set<std::string> KeysOf(const IniReaderWriter& ini, const std::string& section) {
    std::set<std::string> keys;
    const auto found = ini.Sections().find(section);
    if (found == ini.Sections().end()) return keys;
    for (const auto& pair : found->second) keys.insert(pair.first);
    return keys;
}

// Starts out invalid with both sides 0, which is also what a file that fails the header check
// returns. Look at valid before trusting the sizes.
struct PngSize {
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The signature and the header chunk, which must come first.
PngSize ReadPngSize(const fs::path& path) {
    const std::string bytes = ReadWholeFile(path);
    PngSize size;
    // 24 bytes are the least that hold both sizes: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each for width and height. The length test comes first so that the later reads
    // stay inside the string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return size;
    }
    // PNG stores its numbers with the highest byte first. The bytes 00 00 03 84 give 3 * 256 + 132
    // = 900. Going through uint8_t first stops a byte of 0x80 or more from being sign-extended and
    // setting the upper bits.
    auto u32 = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    size.width = u32(16);
    size.height = u32(20);
    size.valid = size.width > 0 && size.height > 0;
    return size;
}

// A road line as the mod reads it: "name,x,y" with the name trimmed of blanks and tabs.
struct Road {
    std::string name;
    double x = 0;
    double y = 0;
};

// Returns false for blank lines and "#" comments as well as for malformed ones, so a caller that
// counts errors has to filter the first two out beforehand. On failure the road may already hold a
// name or an x, so its content counts only when the result is true.
bool ParseRoadLine(const std::string& line, Road& road) {
    if (line.empty() || line[0] == '#') return false;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) return false;
    std::string name = line.substr(0, comma);
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t");
    // A name made only of blanks has no first character to cut from, so it becomes empty here and
    // does not reach substr with npos.
    road.name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
    const char* rest = line.c_str() + comma + 1;
    char* end = nullptr;
    road.x = std::strtod(rest, &end);
    // No number after the comma, or nothing left after x, means there is no y. This check also
    // keeps the step past the separator from leaving the string.
    if (end == rest || *end == '\0') return false;
    // Skips exactly one character, whichever it is. For "a.wav,12.5,-7" the first strtod stops at
    // the second comma and y is read from "-7".
    const char* afterSeparator = end + 1;
    road.y = std::strtod(afterSeparator, &end);
    return end != afterSeparator;
}

// Gives each test a fresh copy of the shipped folder in the place the mod reads from, so the
// loaders run with their normal paths and the shipped files are not touched.
class ModFolderTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // GetFolder is called through this pointer below, so a null has to end the set-up here. A
        // fatal failure in SetUp also keeps the test body from running.
        ASSERT_NE(modData, nullptr);
        ASSERT_TRUE(fs::is_directory(kShippedFolder)) << kShippedFolder;
        folder = modData->GetFolder();
        std::error_code error;
        fs::create_directories(folder, error);
        // Without overwrite_existing, files left over from an earlier run would make the copy
        // fail.
        fs::copy(kShippedFolder, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << error.message();
        // Cleared last, so that ErrorLines sees only what the test itself causes and nothing from
        // the start-up of the base fixture.
        emu::log::ClearLines();
    }

    void TearDown() override {
        // The groups are plain pointers held by a global map that outlives the test. They are
        // deleted here, and the map is emptied straight after so that no later test finds a
        // pointer to a deleted group.
        for (auto& entry : g_audioGroups) delete entry.second;
        g_audioGroups.clear();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        BridgeTest::TearDown();
    }

    // Error lines of the mod's log. The take search ends every list with "Not found. Stopping."
    // logged as an error: that line only says the last take was found, so it is left out.
    static std::vector<std::string> ErrorLines() {
        std::vector<std::string> errors;
        for (const std::string& line : ModLogLines()) {
            // rfind with position 0 can match only at the start of the line, so it is a prefix
            // test. The exempt line is compared whole, and any other error from the same source
            // still counts.
            if (line.rfind("E ", 0) == 0 && line != "E [Variants] Not found. Stopping.") errors.push_back(line);
        }
        return errors;
    }

    // These two point into the copy, not into the shipped folder, so the raw checks read the same
    // files as the loaders.
    fs::path Data(const std::string& relative) const { return folder / "data" / relative; }
    fs::path Assets(const std::string& relative) const { return folder / "assets" / relative; }

    fs::path folder;
};

// ---- settings.ini ----

TEST_F(ModFolderTest, SettingsFileSetsEveryGlobalToItsDocumentedDefault) {
    // Start from values no key has, so that every global must really be read from the file.
    CHASE_VEHICLE_MAX_SPEED = -7;
    CHASE_POLICE_MAX_SPEED = -7;
    CHASE_MIN_TIME_TO_SURRENDER = -7;
    g_secondsBetweenCallouts = -7;
    // A boolean has no spare value like -7, so it can prove that its key was read only if it
    // starts on the opposite of the expected default. Keep this in mind when a default changes.
    CREATE_INJURED_PED = false;
    DISABLE_CALLOUTS_RADIO_SOUND = true;
    CHANCE_BEEING_WANTED_BY_JUSTICE = -7.0f;
    CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR = -7.0f;
    CHANCE_CRIMINAL_KILL_COPS = -7.0f;
    g_widgetsStartPosition = CVector2D(-7.0f, -7.0f);

    modData->LoadSettings();

    ExpectDefaultSettings();
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

TEST_F(ModFolderTest, SettingsFileHoldsTheElevenKeysAndNothingElse) {
    const IniReaderWriter ini = LoadIni(folder / "settings.ini");
    // Counting the sections catches a whole section that the three key comparisons would not look
    // at. The expected keys are 6 + 3 + 2 = 11.
    EXPECT_EQ(ini.Sections().size(), 3u);
    EXPECT_EQ(
        KeysOf(ini, "settings"),
        (std::set<std::string>{"chase_vehicle_max_speed", "chase_police_max_speed", "chase_minimum_time_to_surrender",
                               "seconds_between_callouts", "create_injured_ped", "disable_callouts_radio_sound"}));
    EXPECT_EQ(KeysOf(ini, "chances"), (std::set<std::string>{"chance_of_beeing_wanted_by_justice",
                                                             "chance_of_suspect_running_away_when_vehicle_is_irregular",
                                                             "chance_of_criminal_try_to_kill_cops_when_pulled_over"}));
    EXPECT_EQ(KeysOf(ini, "widgets"), (std::set<std::string>{"position_x", "position_y"}));
}

// ---- names ----

// A first name and one or two surnames, in plain letters the game's font can draw.
bool IsFullName(const std::string& name) {
    std::vector<std::string> words;
    std::stringstream stream(name);
    std::string word;
    while (std::getline(stream, word, ' ')) words.push_back(word);
    // A leading or doubled space leaves an empty word, which the length check below refuses. "Ana
    // Lima" has two words and passes.
    if (words.size() < 2 || words.size() > 3) return false;
    for (const std::string& part : words) {
        if (part.size() < 2 || part[0] < 'A' || part[0] > 'Z') return false;
        // Everything after the capital must be a to z, so accents, hyphens, digits and a carriage
        // return left at the end of a line all fail.
        if (!std::all_of(part.begin() + 1, part.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return false;
    }
    return true;
}

TEST_F(ModFolderTest, NameListsHoldAtLeast150DistinctFullNamesEach) {
    Names::Initialize();
    // Each list is paired by address with a label, so the same checks run on the live globals and
    // a failure says which list it came from.
    for (const auto& list : {std::make_pair("male", &g_maleNames), std::make_pair("female", &g_femaleNames)}) {
        SCOPED_TRACE(list.first);
        const std::vector<std::string>& names = *list.second;
        EXPECT_GE(names.size(), 150u);
        // A set keeps one copy of each name, so its size falls below the list's as soon as one
        // name is repeated.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "repeated names";
        for (const std::string& name : names) {
            EXPECT_TRUE(IsFullName(name)) << "'" << name << "'";
        }
    }
    // These two placeholders have the shape of a full name and would pass IsFullName, so they need
    // a check of their own.
    EXPECT_NE(Names::GetName(true), "Nome Masculino");
    EXPECT_NE(Names::GetName(false), "Nome Feminino");
    // The two lists are the two files, read the same way by the loader itself.
    EXPECT_EQ(g_maleNames, Names::LoadNamesFromFile(Data("names/male.txt").string()));
    // Comparing each list with its own file also catches the two being swapped, which the shape
    // and count checks would not notice.
    EXPECT_EQ(g_femaleNames, Names::LoadNamesFromFile(Data("names/female.txt").string()));
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

// ---- items ----

// The definitions the mod itself makes of the shipped item files, one per file under its key.
void LoadShippedItems() {
    // Emptied first so that the later count covers this load alone and no definition from before
    // can stand in for a file that failed.
    InventoryItemManager::itemDefinitions.clear();
    InventoryItemManager::LoadItems();
}

TEST_F(ModFolderTest, EveryItemFileIsCompleteAndWellTyped) {
    LoadShippedItems();
    const std::vector<fs::path> files = FilesWithExtension(Data("items"), ".ini");
    EXPECT_GE(files.size(), 8u);
    EXPECT_EQ(InventoryItemManager::itemDefinitions.size(), files.size()) << "every file makes one item";
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
    const std::set<std::string> knownFlags = {"can_spawn_on_any_ped", "used_by_drug_dealer"};
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The loader falls back to a default for a key it cannot read, so the raw texts are
        // checked as well: a misspelt key or a badly written value would go unnoticed otherwise.
        const IniReaderWriter ini = LoadIni(file);
        EXPECT_EQ(ini.Sections().size(), 1u) << "keys outside the item section are never read";
        EXPECT_EQ(KeysOf(ini, "item"),
                  (std::set<std::string>{"name", "name_en", "description", "max_amount", "is_illegal", "chance",
                                         "flags", "is_stolen", "amount_format", "amount_format_en"}));
        EXPECT_TRUE(IsIntegerKey(ini, "item", "max_amount"));
        EXPECT_TRUE(IsDecimalKey(ini, "item", "chance"));
        EXPECT_TRUE(IsBooleanKey(ini, "item", "is_illegal"));
        EXPECT_TRUE(IsBooleanKey(ini, "item", "is_stolen"));

        const auto found = InventoryItemManager::itemDefinitions.find(file.stem().string());
        ASSERT_NE(found, InventoryItemManager::itemDefinitions.end());
        ASSERT_NE(found->second, nullptr);
        const ItemDefinition& item = *found->second;
        EXPECT_NE(item.name, file.stem().string()) << "the item has a name of its own";
        EXPECT_FALSE(item.name.empty());
        EXPECT_NE(item.description, "No description");
        EXPECT_FALSE(item.description.empty());
        EXPECT_GE(item.maxAmount, 1) << "an amount is drawn from 1 to max_amount";
        EXPECT_GT(item.chance, 0.0);
        EXPECT_LE(item.chance, 1.0);
        if (item.isStolen) {
            EXPECT_TRUE(item.isIllegal) << "stolen goods are illegal to carry";
        }
        std::stringstream flags(item.flags);
        std::string flag;
        int flagCount = 0;
        while (std::getline(flags, flag, ',')) {
            EXPECT_EQ(knownFlags.count(flag), 1u) << "unknown flag '" << flag << "'";
            ++flagCount;
        }
        EXPECT_GE(flagCount, 1) << "an item without a flag is never handed out";
        if (!item.amountFormat.empty()) {
            EXPECT_NE(item.amountFormat.find("~1~"), std::string::npos) << item.amountFormat;
        }
    }
}

TEST_F(ModFolderTest, ItemsCoverEverydayGoodsContrabandAndTheDealersStock) {
    LoadShippedItems();
    ASSERT_FALSE(InventoryItemManager::itemDefinitions.empty());
    // The counters overlap on purpose. An illegal item that carries both flags adds 1 to
    // illegalEveryday, dealer and illegal, so the minimums below do not add up to a number of
    // items.
    int everyday = 0, dealer = 0, illegal = 0, stolen = 0, illegalEveryday = 0;
    bool moneyInReais = false;
    for (const auto& entry : InventoryItemManager::itemDefinitions) {
        const ItemDefinition& item = *entry.second;
        const bool onAnyPed = item.flags.find("can_spawn_on_any_ped") != std::string::npos;
        // The condition is a bool and adds 0 or 1. A substring search is enough here because
        // neither known flag is contained in the other.
        everyday += onAnyPed && !item.isIllegal;
        illegalEveryday += onAnyPed && item.isIllegal;
        dealer += item.flags.find("used_by_drug_dealer") != std::string::npos;
        illegal += item.isIllegal;
        stolen += item.isStolen;
        // Stays true once a single item has a format starting with this text; the other items may
        // use any format.
        moneyInReais |= item.amountFormat.rfind("R$ ~1~", 0) == 0;
        // Contraband on an ordinary ped stays rare; the everyday things are common.
        if (onAnyPed && item.isIllegal) {
            EXPECT_LE(item.chance, 0.1) << entry.first;
        }
    }
    EXPECT_GE(everyday, 4);
    EXPECT_GE(illegalEveryday, 3);
    EXPECT_GE(dealer, 2);
    EXPECT_GE(illegal, 4);
    EXPECT_GE(stolen, 1);
    EXPECT_TRUE(moneyInReais);
}

// ---- police bases ----

struct City {
    const char* name;
    // Plain rectangles with the edges included. The three in the table do not overlap, so a base
    // belongs to one city at most, and a base between them belongs to none.
    double minX, maxX, minY, maxY;
};

// The three cities of the map, roughly.
const City kCities[] = {
    {"Los Santos", 44.0, 2997.0, -2892.0, -768.0},
    {"San Fierro", -2997.0, -1213.0, -1115.0, 1659.0},
    {"Las Venturas", 869.0, 2997.0, 596.0, 2993.0},
};

TEST_F(ModFolderTest, EveryPoliceBaseHasItsThreePointsCloseTogetherOnTheMap) {
    const std::vector<fs::path> files = FilesWithExtension(Data("bases"), ".ini");
    // A fatal minimum: with no files at all, the loops below would pass without having checked
    // anything.
    ASSERT_GE(files.size(), 3u);
    // Every point is written as a plain decimal number.
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const IniReaderWriter ini = LoadIni(file);
        for (const char* point : {"base_position", "leave_criminal_position", "get_partner_position"}) {
            // The three points and three axes combine to nine keys per file, such as
            // base_position_x. They are checked as text because the loaded vectors no longer show
            // whether a number was written cleanly.
            for (const char* axis : {"_x", "_y", "_z"}) {
                EXPECT_TRUE(IsDecimalKey(ini, "base", std::string(point) + axis)) << point << axis;
            }
        }
    }

    // The bases as the mod loads them: one per file, each with its icon on the radar.
    texturePoliceDP = menuTrell->LoadTexture(GetModAssetPath("map/police_dep.png").c_str());
    PoliceBases::LoadBases();
    ASSERT_EQ(PoliceBases::Bases.size(), files.size());
    EXPECT_EQ(emu::menu::Instance().RadarIcons().size(), files.size());
    // Tells a picture that could not be found apart from a base that was not loaded, which the two
    // counts above cover.
    EXPECT_TRUE(emu::menu::Instance().MissingAssets().empty()) << "the base picture ships with the mod";
    std::set<std::string> citiesWithBase;
    for (const PoliceBase* loaded : PoliceBases::Bases) {
        const CVector& base = loaded->position;
        const CVector& delivery = loaded->leaveCriminalPosition;
        const CVector& partner = loaded->getPartnerPosition;
        SCOPED_TRACE(std::to_string(base.x) + ", " + std::to_string(base.y));
        // The same limits hold for all three points: within the map on both axes, and a height
        // strictly between 0 and 200, which also turns down a z left at 0.
        for (const CVector& point : {base, delivery, partner}) {
            EXPECT_LE(std::fabs(point.x), kMapExtent);
            EXPECT_LE(std::fabs(point.y), kMapExtent);
            EXPECT_GT(point.z, 0.0f);
            EXPECT_LT(point.z, 200.0f);
        }
        // The delivery point is by the station, apart from the partner point, which is in reach on foot:
        // the two checkpoints are 1.2 m wide, so they must not overlap.
        EXPECT_LE(Distance(base, delivery), 40.0);
        EXPECT_LE(Distance(base, partner), 15.0);
        // 2.4 is twice the 1.2 above, and the comparison is strict, so exactly 2.4 is refused.
        EXPECT_GT(Distance(delivery, partner), 2.4);
        for (const City& city : kCities) {
            if (base.x >= city.minX && base.x <= city.maxX && base.y >= city.minY && base.y <= city.maxY) {
                // The set ignores a second base in the same city, so extra bases are allowed as
                // long as each city has at least one.
                citiesWithBase.insert(city.name);
            }
        }
    }
    EXPECT_EQ(citiesWithBase, (std::set<std::string>{"Las Venturas", "Los Santos", "San Fierro"}));
}

// ---- police units ----

TEST_F(ModFolderTest, EveryUnitFolderIsListedByTheLoaderWithAPoliceSkin) {
    const std::vector<fs::path> carFolders = SubFolders(Data("police_vehicles/vehicles"));
    const std::vector<fs::path> helicopterFolders = SubFolders(Data("police_vehicles/helicopters"));
    PoliceVehicles::Initialize();
    // A unit is left out silently when an id is missing: every shipped folder must make it.
    EXPECT_EQ(PoliceVehicles::vehicles.size(), carFolders.size());
    EXPECT_EQ(PoliceVehicles::helicopters.size(), helicopterFolders.size());
    ASSERT_FALSE(PoliceVehicles::helicopters.empty());

    // The skins of the police among the radio's uniform list.
    const std::set<int> policeSkins = {280, 281, 282, 283, 284, 285, 286, 287};
    auto check = [&](const PoliceVehicleData& unit, bool helicopter) {
        SCOPED_TRACE(unit.folder);
        EXPECT_NE(unit.name, "Unidade sem nome");
        EXPECT_TRUE(emu::game::ModelCatalogue::IsVehicle(unit.vehicleModelId));
        EXPECT_EQ(emu::game::ModelCatalogue::IsHelicopter(unit.vehicleModelId), helicopter);
        EXPECT_EQ(policeSkins.count(unit.pedSkinId), 1u) << unit.pedSkinId;
        EXPECT_GE(unit.occupants, 1);
        EXPECT_LE(unit.occupants, 4);
        EXPECT_GT(unit.chance, 0.0f);
        const IniReaderWriter ini = LoadIni(fs::path(unit.folder) / "backup.ini");
        EXPECT_EQ(KeysOf(ini, "backup"),
                  (std::set<std::string>{"name", "name_en", "vehicle_model_id", "ped_skin_id", "occupants", "chance"}));
        for (const char* key : {"vehicle_model_id", "ped_skin_id", "occupants"})
            EXPECT_TRUE(IsIntegerKey(ini, "backup", key)) << key;
        EXPECT_TRUE(IsDecimalKey(ini, "backup", "chance"));
    };
    for (const PoliceVehicleData& unit : PoliceVehicles::vehicles) check(unit, false);
    for (const PoliceVehicleData& unit : PoliceVehicles::helicopters) check(unit, true);

    // The city cars, the rural unit, the motorbike and the police helicopter.
    std::set<int> carModels, helicopterModels;
    for (const PoliceVehicleData& unit : PoliceVehicles::vehicles) carModels.insert(unit.vehicleModelId);
    for (const PoliceVehicleData& unit : PoliceVehicles::helicopters) helicopterModels.insert(unit.vehicleModelId);
    for (int model : {596, 597, 598, 599, 523}) EXPECT_EQ(carModels.count(model), 1u) << model;
    EXPECT_EQ(helicopterModels.count(497), 1u);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

TEST_F(ModFolderTest, TrunkFilesHoldEveryKeyAndASeatOnTheVehicle) {
    int trunkFiles = 0;
    for (const fs::path& unitFolder : SubFolders(Data("police_vehicles/vehicles"))) {
        const fs::path file = unitFolder / "trunk.ini";
        // The trunk file is optional for a unit. Those without one are passed over, and the count
        // after the loop makes sure that some were really checked.
        if (!fs::exists(file)) continue;
        ++trunkFiles;
        SCOPED_TRACE(unitFolder.filename().string());
        const IniReaderWriter ini = LoadIni(file);
        EXPECT_EQ(KeysOf(ini, "trunk"), (std::set<std::string>{"disabled", "offset_x", "offset_y", "offset_z"}));
        EXPECT_EQ(KeysOf(ini, "seat"), (std::set<std::string>{"position_x", "position_y", "position_z"}));
        EXPECT_TRUE(IsBooleanKey(ini, "trunk", "disabled"));
        for (const char* key : {"offset_x", "offset_y", "offset_z"})
            EXPECT_TRUE(IsDecimalKey(ini, "trunk", key)) << key;
        for (const char* key : {"position_x", "position_y", "position_z"})
            EXPECT_TRUE(IsDecimalKey(ini, "seat", key)) << key;
        // The seat is a point on the back of the vehicle, never inside the trunk checkpoint 4 m behind.
        const CVector seat = ini.GetCVector("seat", "position", CVector(99.0f, 99.0f, 99.0f));
        // The fallback of 99 lies outside each of these ranges, so a position that cannot be read
        // fails here and does not pass as a plausible seat. The y range from -4 to 0 is open at
        // both ends.
        EXPECT_LT(std::fabs(seat.x), 1.5f);
        EXPECT_LT(seat.y, 0.0f);
        EXPECT_GT(seat.y, -4.0f);
        EXPECT_GT(seat.z, 0.0f);
        EXPECT_LT(seat.z, 2.5f);
    }
    EXPECT_GE(trunkFiles, 3);
    // The loader puts each file's seat into its unit's definition.
    PoliceVehicles::Initialize();
    for (const PoliceVehicleData& unit : PoliceVehicles::vehicles) {
        const fs::path file = fs::path(unit.folder) / "trunk.ini";
        if (!fs::exists(file)) continue;
        SCOPED_TRACE(unit.folder);
        const IniReaderWriter ini = LoadIni(file);
        const CVector seat = ini.GetCVector("seat", "position", CVector());
        EXPECT_FLOAT_EQ(unit.seatPosition.x, seat.x);
        EXPECT_FLOAT_EQ(unit.seatPosition.y, seat.y);
        EXPECT_FLOAT_EQ(unit.seatPosition.z, seat.z);
        // The fallback is the opposite of the loaded value, so the two can agree only if the key
        // was really read from the file.
        EXPECT_EQ(unit.trunkDisabled, ini.GetBool("trunk", "disabled", !unit.trunkDisabled));
    }
}

// ---- audio ----

TEST_F(ModFolderTest, EveryVoiceGroupFindsItsTakesAndEveryTakeLoads) {
    // Must run before the list below is built, because the list copies the group pointers as they
    // stand at that moment.
    AudioCollection::Initialize();
    const std::vector<AudioVariationGroup*> groups = {audioPulloverCar,
                                                      audioPulloverPed,
                                                      audioFreePed,
                                                      audioAskRG,
                                                      audioAskCNH,
                                                      audioAskCRLV,
                                                      audioExitVehicleHandsUp,
                                                      audioPlateCheck,
                                                      audioRequestBackup,
                                                      audioRequestAmbulance,
                                                      audioCalloutATM,
                                                      audioCalloutStolenCar,
                                                      audioCalloutDrugDealer,
                                                      audioRequestTowTruck,
                                                      audioMoveVehicleToRight,
                                                      audioPutHandsBehind,
                                                      audioPutHandsHead};
    // Equal counts tie the 17 named groups to the map, so a group added to the collection has to
    // be added to this list too.
    EXPECT_EQ(g_audioGroups.size(), groups.size());
    for (const auto& entry : g_audioGroups) {
        SCOPED_TRACE(entry.first);
        ASSERT_NE(entry.second, nullptr);
        // Every line is shipped with three takes, so repeated lines vary.
        EXPECT_EQ(entry.second->audios.size(), 3u);
    }
    // The map loop above looks only at registered groups; this one checks the named globals
    // themselves.
    for (AudioVariationGroup* group : groups) ASSERT_NE(group, nullptr);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

TEST_F(ModFolderTest, RadioChatterClipsLoadAsRadioClips) {
    const std::vector<fs::path> clips = FilesWithExtension(Assets("audios/radio"), ".wav");
    // The minimum keeps the loop from passing on an empty or missing folder.
    EXPECT_GE(clips.size(), 8u);
    for (const fs::path& clip : clips) {
        EXPECT_NE(menuTrell->LoadRadioAudio(clip.string().c_str()), nullptr) << clip;
    }
    // Chatter is listed by extension only; anything else in the folder would never play.
    std::error_code error;
    // Walks the folder again without the extension filter, since FilesWithExtension would hide the
    // very files this looks for. A subfolder fails too, unless its name happens to end in .wav.
    for (fs::directory_iterator it(Assets("audios/radio"), error), end; !error && it != end; it.increment(error)) {
        EXPECT_EQ(it->path().extension(), ".wav") << it->path();
    }
}

TEST_F(ModFolderTest, EveryShippedClipIsAShortMonoWav) {
    int clips = 0;
    // Goes through the whole assets tree, so voice takes, radio chatter and road clips are held to
    // the same format wherever they lie.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "assets")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".wav") continue;
        ++clips;
        SCOPED_TRACE(entry.path().lexically_relative(folder).string());
        emu::menu::WavInfo info;
        std::string error;
        // Fatal, because info holds nothing worth comparing when the header cannot be read.
        ASSERT_TRUE(emu::menu::ReadWavInfo(entry.path().string(), info, &error)) << error;
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.bitsPerSample, 16);
        EXPECT_LE(info.sampleRate, 22050u);
        EXPECT_GE(info.lengthMs, 300u);
        EXPECT_LE(info.lengthMs, 8000u);
    }
    // 17 voice groups with 3 takes each, 8 radio clips and 20 road clips: 51 + 8 + 20 = 79 at the
    // least.
    EXPECT_GE(clips, 17 * 3 + 8 + 20);
}

// ---- roads ----

TEST_F(ModFolderTest, RoadListNamesTwentyStreetsEachWithItsClip) {
    std::ifstream file(Assets("roads/roads.dat"));
    ASSERT_TRUE(file.is_open());
    std::vector<Road> roads;
    std::string line;
    int unreadable = 0;
    while (std::getline(file, line)) {
        // getline stops at the line feed, so a file with Windows line ends leaves a carriage
        // return. Without this step a blank line would hold one character and be counted as
        // unreadable.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank and comment lines are dropped here because ParseRoadLine returns false for them as
        // well, and they would raise the unreadable count.
        if (line.empty() || line[0] == '#') continue;
        Road road;
        if (ParseRoadLine(line, road))
            roads.push_back(road);
        else
            ++unreadable;
    }
    EXPECT_EQ(unreadable, 0);
    EXPECT_GE(roads.size(), 20u);
    std::set<std::string> names;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // insert reports false for a name already present, so this one call finds repeats and also
        // builds the set used for the reverse check below.
        EXPECT_TRUE(names.insert(road.name).second) << "repeated road";
        EXPECT_LE(std::fabs(road.x), kMapExtent);
        EXPECT_LE(std::fabs(road.y), kMapExtent);
        // The name is the clip's file name; the road's voice group plays it as a plain clip.
        const fs::path clip = Assets("roads/audios/" + road.name);
        EXPECT_TRUE(fs::is_regular_file(clip));
        EXPECT_NE(menuTrell->LoadAudio(clip.string().c_str()), nullptr);
    }
    // Every clip in the folder belongs to a road.
    for (const fs::path& clip : FilesWithExtension(Assets("roads/audios"), ".wav")) {
        // The opposite direction of the loop above: together they make the road list and the clip
        // folder match one to one.
        EXPECT_EQ(names.count(clip.filename().string()), 1u) << clip;
    }
}

// ---- pictures ----

bool IsPictureName(const std::string& text) {
    const std::string extension = ".png";
    // The length must exceed the extension's, so a bare ".png" is refused and the subtraction that
    // follows cannot wrap around.
    if (text.size() <= extension.size() ||
        text.compare(text.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Only characters of a plain path pass. A text built at run time, such as "%d.png", or a
        // sentence that ends in .png is left out, since no file of that exact name could be looked
        // up.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' || c == '-';
    });
}

// The string literals of a source file that name a picture ("map/circle.png").
void CollectPictureNames(const std::string& code, std::set<std::string>& names) {
    // A small scanner, not a C++ parser: it does not know comments, so a quoted picture name
    // inside a comment is collected too.
    for (size_t i = 0; i < code.size(); ++i) {
        const char quote = code[i];
        // Single quotes are followed as well, so that the character '"' does not open a string and
        // shift the pairing of the quotes after it.
        if (quote != '"' && quote != '\'') continue;
        std::string literal;
        // Stops at the end of the line, which keeps an apostrophe in a comment from swallowing the
        // lines below it. The outer loop then steps past the closing quote.
        for (++i; i < code.size() && code[i] != quote && code[i] != '\n'; ++i) {
            // Takes the character after a backslash as it is, so an escaped quote does not end the
            // literal.
            if (code[i] == '\\' && i + 1 < code.size()) ++i;
            literal += code[i];
        }
        if (quote == '"' && IsPictureName(literal)) names.insert(literal);
    }
}

// Every quoted ".png" name in the mod's sources.
std::set<std::string> PictureNamesInSources() {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceFolder)) {
        const std::string extension = entry.path().extension().string();
        // Looks at .cpp and .h files only; a picture named in a source with another extension
        // would not be found.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        CollectPictureNames(ReadWholeFile(entry.path()), names);
    }
    return names;
}

TEST_F(ModFolderTest, EveryPictureTheModNamesIsShipped) {
    const std::set<std::string> names = PictureNamesInSources();
    // A wrong source path or a broken scanner would leave nothing to check, and the loop below
    // would pass in silence.
    EXPECT_FALSE(names.empty()) << "no picture name found in " << kSourceFolder;
    for (const std::string& name : names) {
        // Names are relative to the folder ("assets/widgets/..."), to its assets ("map/circle.png"),
        // or, for the radio's screens, to the screens folder.
        const std::vector<fs::path> candidates = {folder / name, Assets(name), Assets("radio/screens/" + name)};
        // The first candidate that exists wins, and only that file has its header checked, so the
        // order of the list matters when two folders hold the same name.
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [](const fs::path& path) { return fs::is_regular_file(path); });
        ASSERT_NE(found, candidates.end()) << name;
        EXPECT_TRUE(ReadPngSize(*found).valid) << name;
    }
}

// One expected size, with the path relative to the assets folder.
struct PictureCase {
    const char* path;
    uint32_t width;
    uint32_t height;
};

// The pictures whose size the windows and the radio rely on: the cards are printed on at fixed
// fractions of a 3:2 card, and the radio's buttons and display are placed at fixed pixels.
TEST_F(ModFolderTest, PicturesHaveTheSizesTheirLayoutsExpect) {
    const PictureCase cases[] = {
        {"rg.png", 900, 600},
        {"cnh.png", 900, 600},
        {"radio/radio.png", 600, 1000},
        {"radio/button_up.png", 100, 100},
        {"radio/button_down.png", 100, 100},
        {"radio/button_select.png", 100, 100},
        {"radio/button_close.png", 100, 100},
        {"radio/screens/send_qth.png", 180, 170},
        {"radio/screens/call_helicopter.png", 180, 170},
        {"radio/screens/callout_menu.png", 180, 170},
        {"radio/screens/cancel_chase.png", 180, 170},
        {"radio/screens/cancel_services.png", 180, 170},
        {"radio/screens/call_backup.png", 180, 170},
        {"radio/screens/call_medic.png", 180, 170},
        {"radio/screens/toggle_car_options.png", 180, 170},
        {"radio/screens/test_menu.png", 180, 170},
        {"radio/screens/callout_accept.png", 180, 170},
        {"radio/screens/callout_give_up.png", 180, 170},
    };
    for (const PictureCase& c : cases) {
        const PngSize size = ReadPngSize(Assets(c.path));
        EXPECT_TRUE(size.valid) << c.path;
        EXPECT_EQ(size.width, c.width) << c.path;
        EXPECT_EQ(size.height, c.height) << c.path;
    }
    // Markers, map icons and widgets are square: they are drawn size x size.
    for (const char* path :
         {"blip.png", "map/circle.png", "map/big_circle.png", "map/police_dep.png", "widgets/widget_vest.png",
          "widgets/widget_pullover.png", "widgets/widget_radio.png", "widgets/widget_frisk_car.png"}) {
        const PngSize size = ReadPngSize(Assets(path));
        EXPECT_TRUE(size.valid) << path;
        EXPECT_EQ(size.width, size.height) << path;
    }
}

}  // namespace
