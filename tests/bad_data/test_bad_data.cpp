// The bad-data matrix: the repository's mod folder with one file spoilt — missing, empty, binary
// garbage, cut off in the middle of a line, a line without its "=", a word or a huge or negative
// number where a number goes, a UTF-8 byte-order mark, CR LF line ends, a key given twice — played
// by corvane-sim through the real mod library. Each time the run passes (no crash, no sanitizer
// report, no protocol or diagnostic error), the mod goes on duty, and the file is named in exactly
// one warning or error line saying what was wrong, or in none where the file is sound after all.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder among the files: Missing takes it away, Empty and Garbage spoil every file in it.
enum class Spoil {
    Missing,
    Empty,
    Garbage,
    Truncated,
    WrongFields,
    NotANumber,
    Huge,
    Negative,
    Bom,
    CrLf,
    KeyTwice,
    Folder,  // a folder of that name in the file's place
};

struct BadDataCase {
    const char* name;
    // The file spoilt, inside the mod folder.
    const char* file;
    Spoil spoil;
    // The name the log line gives (the file, or its folder when a missing file leaves a folder
    // empty) and what the line says; no problem text: no error line may name the file.
    const char* loggedName;
    const char* problem;
    // The key whose value the number spoilers replace; none: the first numeric value.
    const char* key = nullptr;
};

// A [widgets] section first, so that the vest widget's place shows that the file's start was read.
const char* const kSettings =
    "[widgets]\nposition_x = 100\nposition_y = 50\n"
    "[settings]\nchase_vehicle_max_speed = 50\nchase_police_max_speed = 50\n"
    "chase_minimum_time_to_surrender = 40\nseconds_between_callouts = 70\ncreate_injured_ped = true\n"
    "disable_callouts_radio_sound = false\n"
    "[chances]\nchance_of_beeing_wanted_by_justice = 0.1\n"
    "chance_of_suspect_running_away_when_vehicle_is_irregular = 0.3\n"
    "chance_of_criminal_try_to_kill_cops_when_pulled_over = 0.4\n";
// Where the vest widget stands: two spacings right of position_x, or of the default 450.
const int kVestXFromFile = 100 + 2 * 170;
const int kVestXByDefault = 450 + 2 * 170;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces the file rather than writing into it: the copy's files are hard links to the repository's.
void ReplaceFile(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Garbage() {
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 512; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 16);
    }
    bytes[7] = '\0';
    return bytes;
}

// Case names live as long as the test program.
const char* Kept(const std::string& name) {
    static std::deque<std::string> names;
    names.push_back(name);
    return names.back().c_str();
}

bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// Where the value of the key (or of the first key with a numeric value) starts and ends.
bool FindValue(const std::string& text, const char* key, size_t& begin, size_t& end) {
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        const size_t equals = line.find('=');
        if (equals != std::string::npos && line[0] != '#') {
            size_t valueStart = equals + 1;
            while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
            const bool wanted = key != nullptr ? line.compare(0, std::string(key).size(), key) == 0
                                               : valueStart < line.size() && IsNumberStart(line[valueStart]);
            if (wanted) {
                begin = lineStart + valueStart;
                end = lineEnd;
                return true;
            }
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

std::string ReplaceValue(const std::string& text, const char* key, const std::string& value) {
    size_t begin = 0, end = 0;
    if (!FindValue(text, key, begin, end)) ADD_FAILURE() << "no value to replace";
    return text.substr(0, begin) + value + text.substr(end);
}

std::string Spoilt(const std::string& text, const BadDataCase& c) {
    switch (c.spoil) {
        case Spoil::Empty: return "";
        case Spoil::Garbage: return Garbage();
        case Spoil::Truncated: {
            if (text.size() < 16 || text.find("RIFF") == 0 || text.find("\x89PNG") == 0)
                return text.substr(0, text.size() / 2);
            // Five characters into the last line: the key is cut before its "=".
            size_t lastLine = text.rfind('\n', text.size() - 2);
            lastLine = lastLine == std::string::npos ? 0 : lastLine + 1;
            return text.substr(0, lastLine + 5);
        }
        case Spoil::WrongFields: {
            size_t begin = 0, end = 0;
            if (!FindValue(text, c.key, begin, end)) ADD_FAILURE() << "no line to spoil";
            std::string spoilt = text;
            const size_t equals = spoilt.rfind('=', begin);
            spoilt[equals] = ' ';
            return spoilt;
        }
        case Spoil::NotANumber: return ReplaceValue(text, c.key, "abc");
        case Spoil::Huge: return ReplaceValue(text, c.key, "99999999999999999999");
        case Spoil::Negative: return ReplaceValue(text, c.key, "-5");
        case Spoil::Bom: return "\xEF\xBB\xBF" + text;
        case Spoil::CrLf: {
            std::string spoilt;
            for (char ch : text) spoilt += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
            return spoilt;
        }
        case Spoil::KeyTwice: {
            size_t begin = 0, end = 0;
            if (!FindValue(text, c.key, begin, end)) ADD_FAILURE() << "no line to repeat";
            const size_t lineStart = text.rfind('\n', begin) == std::string::npos ? 0 : text.rfind('\n', begin) + 1;
            const std::string line = text.substr(lineStart, end - lineStart);
            // Right below itself, in the same section.
            return text.substr(0, end) + "\n" + line + text.substr(end);
        }
        case Spoil::Missing:
        case Spoil::Folder: break;
    }
    return text;
}

class BadDataTest : public ::testing::TestWithParam<BadDataCase> {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("corvane-bad-data-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "mods/data");
        fs::copy(CORVANE_DATA_SOURCE_DIR, ModFolder(),
                 fs::copy_options::recursive | fs::copy_options::create_hard_links);
        ReplaceFile(ModFolder() / "settings.ini", kSettings);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_root);
    }

    fs::path ModFolder() const { return m_root / "mods/data/corvaneTrell"; }

    // Spoils the file; a missing file whose logged name is a folder takes the folder with it.
    void SpoilFile(const BadDataCase& c) {
        const fs::path path = ModFolder() / c.file;
        ASSERT_TRUE(fs::exists(path)) << path;
        if (fs::is_directory(path) && c.spoil != Spoil::Missing) {
            for (const fs::directory_entry& entry : fs::directory_iterator(path))
                if (entry.is_regular_file()) ReplaceFile(entry.path(), Spoilt(ReadFile(entry.path()), c));
            return;
        }
        if (c.spoil == Spoil::Folder) {
            fs::remove(path);
            fs::create_directory(path);
            return;
        }
        if (c.spoil == Spoil::Missing) {
            const fs::path named = ModFolder() / c.loggedName;
            fs::remove_all(named == path || !fs::is_directory(named) ? path : named);
            return;
        }
        ReplaceFile(path, Spoilt(ReadFile(path), c));
    }

    // Goes on duty and patrols three seconds; the exit status and everything printed.
    int Play(int vestX, std::string& output) {
        const fs::path scenario = m_root / "duty.scn";
        std::ofstream(scenario) << "expect widget widget_vest.png at " << vestX << " 50 size 150\n"
                                << "tap widget widget_vest.png\n"
                                   "expect widget widget_pullover.png visible\n"
                                   "wait 3s\n"
                                   "expect widget widget_pullover.png visible\n";
        const fs::path printed = m_root / "output.txt";
        const std::string command = std::string("'") + CORVANE_SIM_PATH + "' '" + scenario.string() + "' --data '" +
                                    m_root.string() + "' --mod '" + CORVANE_MOD_PATH + "' --quiet --echo-log > '" +
                                    printed.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        output = ReadFile(printed);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    fs::path m_root;
};

// The mod's warning and error lines ("W/tag: text", "E/tag: text") that name the file.
std::vector<std::string> ErrorLinesNaming(const std::string& output, const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        const bool warningOrWorse = line.rfind("W/", 0) == 0 || line.rfind("E/", 0) == 0 || line.rfind("F/", 0) == 0;
        if (warningOrWorse && line.find(name) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_P(BadDataTest, NamesTheFileOnceAndGoesOnDuty) {
    const BadDataCase& c = GetParam();
    SpoilFile(c);
    const std::string settings = "settings.ini";
    const bool settingsUnread =
        c.file == settings && (c.spoil == Spoil::Missing || c.spoil == Spoil::Empty || c.spoil == Spoil::Garbage);

    std::string output;
    const int exitStatus = Play(settingsUnread ? kVestXByDefault : kVestXFromFile, output);
    EXPECT_EQ(exitStatus, 0) << output.substr(output.size() > 6000 ? output.size() - 6000 : 0);
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;

    const std::vector<std::string> lines = ErrorLinesNaming(output, c.loggedName);
    if (c.problem == nullptr) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.problem), std::string::npos) << lines[0];
}

const char* const kItem = "data/items/pistola.ini";
const char* const kBase = "data/bases/los_santos.ini";
const char* const kUnit = "data/police_vehicles/vehicles/lspd_viatura/backup.ini";
const char* const kTrunk = "data/police_vehicles/vehicles/lspd_viatura/trunk.ini";
const char* const kCallout = "callouts/bank_robbery.ini";
const char* const kNames = "data/names/male.txt";
const char* const kVoice = "assets/audios/officer/ask_rg.wav";
const char* const kRadio = "assets/audios/callouts/atm.wav";

// Every way of spoiling a file of the mod's INI kind, with what each loader says about it.
std::vector<BadDataCase> IniCases(const char* prefix, const char* file, const char* missingName,
                                  const std::vector<const char*>& problems, const char* numberKey) {
    const Spoil spoils[] = {Spoil::Missing,     Spoil::Empty,      Spoil::Garbage, Spoil::Truncated,
                            Spoil::WrongFields, Spoil::NotANumber, Spoil::Huge,    Spoil::Negative,
                            Spoil::Bom,         Spoil::CrLf,       Spoil::KeyTwice};
    const char* const names[] = {"Missing", "Empty",    "Garbage",       "Truncated", "WrongFields", "NotANumber",
                                 "Huge",    "Negative", "ByteOrderMark", "CrLf",      "KeyTwice"};
    std::vector<BadDataCase> cases;
    for (size_t i = 0; i < problems.size(); ++i) {
        const bool missing = spoils[i] == Spoil::Missing;
        cases.push_back(BadDataCase{Kept(std::string(prefix) + names[i]), file, spoils[i], missing ? missingName : file,
                                    problems[i], spoils[i] == Spoil::KeyTwice ? nullptr : numberKey});
    }
    return cases;
}

std::vector<BadDataCase> AllCases() {
    std::vector<BadDataCase> cases;
    auto add = [&cases](std::vector<BadDataCase> more) { cases.insert(cases.end(), more.begin(), more.end()); };
    //                                    missing           empty                  garbage         truncated   wrong
    //                                    fields  not a number          huge                  negative        BOM CRLF
    //                                    twice
    add(IniCases("Settings", "settings.ini", "settings.ini",
                 {"not found", "no settings in it", "not text", "not read", "not read", "not a whole number",
                  "not a whole number", "outside 0..500", nullptr, nullptr, "given twice"},
                 "chase_vehicle_max_speed"));
    add(IniCases("Item", kItem, "data/items/pistola.ini",
                 {nullptr, "no [item] section", "not text", "not read", "not read", "not a whole number",
                  "not a whole number", "below 1", nullptr, nullptr, "given twice"},
                 "max_amount"));
    add(IniCases("Base", kBase, "data/bases/los_santos.ini",
                 {nullptr, "missing in [base]", "not text", "not read", "not read", "not a number", "outside", nullptr,
                  nullptr, nullptr, "given twice"},
                 nullptr));
    add(IniCases("Unit", kUnit, kUnit,
                 {"not found, the unit is left out", "are needed", "not text", "not read", "not read",
                  "not a whole number", "not a whole number", "outside", nullptr, nullptr, "given twice"},
                 "vehicle_model_id"));
    add(IniCases("Trunk", kTrunk, kTrunk,
                 {nullptr, "no settings in it", "not text", "not read", "not read", "not a number", "outside", nullptr,
                  nullptr, nullptr, "given twice"},
                 "offset_x"));
    add(IniCases("Callout", kCallout, kCallout,
                 {nullptr, "skipped", "not text", "not read", "not read", "not a number", "outside 1..3000", "outside",
                  nullptr, nullptr, "given twice"},
                 "arrival_radius"));
    // A folder the mod lists, gone with its files.
    cases.push_back({"ItemsFolderMissing", kItem, Spoil::Missing, "data/items", "no such folder"});
    cases.push_back({"BasesFolderMissing", kBase, Spoil::Missing, "data/bases", "no such folder"});
    cases.push_back({"NamesMissing", kNames, Spoil::Missing, kNames, "not found"});
    cases.push_back({"NamesEmpty", kNames, Spoil::Empty, kNames, "no names in it"});
    cases.push_back({"NamesGarbage", kNames, Spoil::Garbage, kNames, "not text"});
    cases.push_back({"NamesByteOrderMark", kNames, Spoil::Bom, kNames, nullptr});
    cases.push_back({"NamesCrLf", kNames, Spoil::CrLf, kNames, nullptr});
    for (const char* sound : {kVoice, kRadio}) {
        const bool voice = sound == kVoice;
        cases.push_back({voice ? "VoiceMissing" : "RadioMissing", sound, Spoil::Missing, sound, "not found"});
        cases.push_back({voice ? "VoiceEmpty" : "RadioEmpty", sound, Spoil::Empty, sound, "Error loading audio"});
        cases.push_back({voice ? "VoiceGarbage" : "RadioGarbage", sound, Spoil::Garbage, sound, "Error loading audio"});
        cases.push_back(
            {voice ? "VoiceTruncated" : "RadioTruncated", sound, Spoil::Truncated, sound, "Error loading audio"});
    }
    // The radio's chatter folder, and the road list the position reports name streets from.
    const char* const chatter = "assets/audios/radio";
    cases.push_back({"ChatterFolderMissing", chatter, Spoil::Missing, chatter, "no such folder"});
    cases.push_back({"ChatterFolderOfEmptyFiles", chatter, Spoil::Empty, chatter, "is a playable WAV"});
    cases.push_back({"ChatterFolderOfGarbage", chatter, Spoil::Garbage, chatter, "is a playable WAV"});
    const char* const roads = "assets/roads/roads.dat";
    cases.push_back({"RoadsMissing", roads, Spoil::Missing, roads, "not found"});
    cases.push_back({"RoadsEmpty", roads, Spoil::Empty, roads, "no roads in it"});
    cases.push_back({"RoadsFolder", roads, Spoil::Folder, roads, "a folder, not a file"});
    cases.push_back({"RoadsGarbage", roads, Spoil::Garbage, roads, "skipped"});
    struct Picture {
        const char* prefix;
        const char* file;
    };
    for (const Picture& picture :
         {Picture{"VestWidget", "assets/widgets/widget_vest.png"}, Picture{"IdentityCard", "assets/rg.png"},
          Picture{"StationIcon", "assets/map/police_dep.png"}}) {
        for (const auto& [suffix, spoil, problem] :
             {std::tuple{"Missing", Spoil::Missing, "not found"}, std::tuple{"Empty", Spoil::Empty, "empty"},
              std::tuple{"Garbage", Spoil::Garbage, "not a PNG picture"},
              std::tuple{"Truncated", Spoil::Truncated, "cut short"}}) {
            cases.push_back({Kept(std::string(picture.prefix) + suffix), picture.file, spoil, picture.file, problem});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ModFolder, BadDataTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<BadDataCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
