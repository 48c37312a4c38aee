// The INI reader/writer and the mod's settings file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "default_settings.h"
#include "emulator/log/log.h"
#include "host/corvane_globals.h"
#include "settings/ini_reader_writer.h"
#include "settings/mod_data.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The folder must already exist, since the stream does not create it and
// no error is reported.
void WriteWholeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// Uses EXPECT because an ASSERT macro cannot be used in a function that returns a value; a failed
// load is recorded and the test goes on.
IniReaderWriter Parse(const std::string& text) {
    IniReaderWriter ini;
    EXPECT_TRUE(ini.LoadFromString(text));
    return ini;
}

// ---- parsing and Get ----

struct GetCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits only.
    const char* name;
    std::string document;
    std::string section;
    std::string key;
    std::string expected;  // "<default>" when the key must be missing
};

class IniGetTest : public ::testing::TestWithParam<GetCase> {};

// The default is a text that no document stores, which tells a missing key from one stored with an
// empty value.
TEST_P(IniGetTest, ReadsTheStoredText) {
    const GetCase& c = GetParam();
    const IniReaderWriter ini = Parse(c.document);
    EXPECT_EQ(ini.Get(c.section, c.key, "<default>"), c.expected);
}

// A line is split at its first equals sign, so "a = b = c" gives key a with value "b = c". A
// header with text after its bracket opens nothing: in "[x]\n[settings] ; note\nb=2" the key b
// still lands in x. At most one quote goes from each end, and a lone quote becomes empty. The byte
// order mark before a=1 is a separate literal because the letter a is a hex digit and would
// otherwise be read as part of the \xBF escape.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniGetTest,
    ::testing::Values(
        GetCase{"KeyBeforeAnySectionGoesToTheEmptySection", "key=value\n[s]\nk=v", "", "key", "value"},
        GetCase{"KeyBeforeAnySectionIsNotInLaterSections", "key=value\n[s]\nk=v", "s", "key", "<default>"},
        GetCase{"HeaderIsTrimmed", "[ settings ]\na=1", "settings", "a", "1"},
        GetCase{"HeaderWithTrailingCommentIsNoHeader", "[x]\n[settings] ; note\nb=2", "x", "b", "2"},
        GetCase{"HeaderWithTrailingCommentOpensNothing", "[x]\n[settings] ; note\nb=2", "settings", "b", "<default>"},
        GetCase{"QuotesAreRemoved", "[s]\nv = \"quoted text\"", "s", "v", "quoted text"},
        GetCase{"LeadingQuoteAlone", "[s]\nv = \"abc", "s", "v", "abc"},
        GetCase{"TrailingQuoteAlone", "[s]\nv = abc\"", "s", "v", "abc"},
        GetCase{"InnerQuotesStay", "[s]\nv = x\"y\"z", "s", "v", "x\"y\"z"},
        GetCase{"LoneQuoteBecomesEmpty", "[s]\nv = \"", "s", "v", ""},
        GetCase{"ValueKeepsFurtherEquals", "[s]\na = b = c", "s", "a", "b = c"},
        GetCase{"EmptyKey", "[s]\n=5", "s", "", "5"},
        GetCase{"TextAfterValueIsPartOfIt", "[s]\nn = 5 ; five", "s", "n", "5 ; five"},
        GetCase{"CrLfLineEnds", "[s]\r\na = 1\r\nb = two\r\n", "s", "b", "two"},
        GetCase{"ByteOrderMarkIsNoPartOfTheHeader", "\xEF\xBB\xBF[s]\na=1", "s", "a", "1"},
        GetCase{"ByteOrderMarkIsNoPartOfTheFirstKey",
                "\xEF\xBB\xBF"
                "a=1",
                "", "a", "1"},
        GetCase{"HashComment", "[s]\n# a = 1\na = 2", "s", "a", "2"},
        GetCase{"IndentedSemicolonComment", "[s]\n   ; c = 1", "s", "c", "<default>"},
        GetCase{"LineWithoutEqualsIsSkipped", "[s]\njunk line\na=1", "s", "a", "1"},
        GetCase{"RepeatedKeyOverwrites", "[s]\na=1\nb=2\na=3", "s", "a", "3"},
        GetCase{"RepeatedHeaderContinuesSection", "[s]\na=1\n[t]\nb=2\n[s]\nc=3", "s", "a", "1"},
        GetCase{"SectionNamesAreCaseSensitive", "[s]\na=1", "S", "a", "<default>"},
        GetCase{"KeysAreCaseSensitive", "[s]\na=1", "s", "A", "<default>"},
        GetCase{"LastLineWithoutLineFeed", "[s]\na=last", "s", "a", "last"},
        GetCase{"KeyWithInnerSpaces", "[s]\n  my key   =  v  ", "s", "my key", "v"},
        GetCase{"EmptyBracketsOpenTheEmptySection", "[s]\n[]\na=1", "", "a", "1"},
        GetCase{"UnclosedBracketLineWithEquals", "[s]\n[x=1", "s", "[x", "1"},
        GetCase{"EmptyValueIsStoredEmpty", "[s]\nkey =", "s", "key", ""}),
    [](const ::testing::TestParamInfo<GetCase>& testCase) { return std::string(testCase.param.name); });

// A section exists only once it has a key, so [empty] vanishes. Key a keeps index 0 although its
// value 3 comes last, and c joins the end because the second [s] continues the first.
TEST(IniDocumentTest, KeepsFirstPositionOfRepeatedKeysAndDropsEmptySections) {
    const IniReaderWriter ini = Parse("[empty]\n[s]\na=1\nb=2\na=3\n[t]\nx=1\n[s]\nc=4\n");
    EXPECT_EQ(ini.Sections().count("empty"), 0u);
    const auto& pairs = ini.Sections().at("s");
    // Stops here if the count is wrong, since the lines below index into the vector.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (IniReaderWriter::KeyValue{"a", "3"}));
    EXPECT_EQ(pairs[1], (IniReaderWriter::KeyValue{"b", "2"}));
    EXPECT_EQ(pairs[2], (IniReaderWriter::KeyValue{"c", "4"}));
}

TEST(IniDocumentTest, LoadFromStringReplacesTheWholeDocument) {
    IniReaderWriter ini = Parse("[old]\na=1");
    // Loaded into an object that already holds a section: nothing of the old document may be
    // merged into the new one.
    ini.LoadFromString("[new]\nb=2");
    EXPECT_EQ(ini.Get("old", "a", "gone"), "gone");
    EXPECT_EQ(ini.Get("new", "b", ""), "2");
}

// An existing key changes its value but not its position, a new key goes to the end, and a section
// that does not exist yet is created by the first Set.
TEST(IniDocumentTest, SetReplacesInPlaceAndAppendsNewKeys) {
    IniReaderWriter ini = Parse("[s]\na=1\nb=2");
    ini.Set("s", "a", "9");
    ini.Set("s", "c", "3");
    ini.Set("fresh", "k", "v");
    const auto& pairs = ini.Sections().at("s");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (IniReaderWriter::KeyValue{"a", "9"}));
    EXPECT_EQ(pairs[2], (IniReaderWriter::KeyValue{"c", "3"}));
    EXPECT_EQ(ini.Get("fresh", "k", ""), "v");
}

// The byte 0xA0 is a no-break space in Latin-1 but also the second byte of some UTF-8 letters, so
// trimming it could cut a letter in half. The check must therefore not depend on the locale's idea
// of a space.
TEST(IniTrimTest, RemovesSpaceAndControlWhitespaceOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : {Case{" \t\n\v\f\r a b \r\n", "a b"}, Case{"", ""}, Case{" \t ", ""},
                          Case{"\xA0x\xA0", "\xA0x\xA0"}, Case{"x", "x"}}) {
        // Trim changes its argument in place, hence the copy.
        std::string text = c.in;
        IniReaderWriter::Trim(text);
        EXPECT_EQ(text, c.out);
    }
}

// ---- typed reads ----

struct IntCase {
    const char* text;
    int32_t expected;
};

TEST(IniGetIntTest, ReadsALeadingBaseTenInteger) {
    // No case expects -77 as a number it read, so the value can only come from the fallback.
    const int32_t fallback = -77;
    // Reading stops at the first character that is no digit: "3.7" gives 3 and "0x10" gives 0. A
    // number outside 32 bits is refused whole instead of being held at the limit, so 2147483648,
    // one above the largest value, gives the fallback. Leading zeros do not count towards the
    // size.
    const IntCase cases[] = {
        {"12abc", 12},
        {"3.7", 3},
        {"-42", -42},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", fallback},
        {"-2147483649", fallback},
        {"12345678901", fallback},
        {"99999999999999999999999", fallback},
        {"abc", fallback},
        {"-", fallback},
        {"+", fallback},
        {"0x10", 0},
        {"5 ; five", 5},
        {"00000000000000007", 7},
    };
    for (const IntCase& c : cases) {
        // The text goes through the parser, so these cases cover trimming and storing as well as
        // the conversion.
        const IniReaderWriter ini = Parse(std::string("[s]\nn = ") + c.text);
        EXPECT_EQ(ini.GetInt("s", "n", fallback), c.expected) << c.text;
    }
    // A key with an empty value, a missing key and a missing section all give the fallback.
    const IniReaderWriter ini = Parse("[s]\nempty =\n");
    EXPECT_EQ(ini.GetInt("s", "empty", fallback), fallback);
    EXPECT_EQ(ini.GetInt("s", "missing", fallback), fallback);
    EXPECT_EQ(ini.GetInt("nosection", "n", fallback), fallback);
}

struct DoubleCase {
    const char* text;
    double expected;
};

TEST(IniGetDoubleTest, ReadsALeadingDecimalNumber) {
    const double fallback = -7.25;
    // An exponent without digits is left out, so "1e" and "1e+" give 1. At least one digit is
    // needed before or after the point. Words such as inf and nan, and values too large for a
    // double, give the fallback, while "0x1p3" stops at the x and gives 0, which a plain strtod
    // would read as 8.
    const DoubleCase cases[] = {
        {"0.255", 0.255},  {"1e3", 1000.0},   {"1E-2", 0.01},      {"1e", 1.0},          {"1e+", 1.0},
        {".5", 0.5},       {"5.", 5.0},       {"-2.5x", -2.5},     {"+1.5", 1.5},        {"1,5", 1.0},
        {"450", 450.0},    {"abc", fallback}, {".", fallback},     {"-", fallback},      {"e5", fallback},
        {"inf", fallback}, {"nan", fallback}, {"1e999", fallback}, {"-1e999", fallback}, {"0x1p3", 0.0},
    };
    for (const DoubleCase& c : cases) {
        const IniReaderWriter ini = Parse(std::string("[s]\nd = ") + c.text);
        EXPECT_DOUBLE_EQ(ini.GetDouble("s", "d", fallback), c.expected) << c.text;
    }
    const IniReaderWriter ini = Parse("[s]\nempty =\n");
    EXPECT_DOUBLE_EQ(ini.GetDouble("s", "empty", fallback), fallback);
}

// The C library's number functions follow the process locale, so under a German one a strtod-based
// reader would stop at the dot in 0.75 and return 0. A dot must work for reading and writing
// alike.
TEST(IniGetDoubleTest, DecimalPointIsADotWhateverTheLocale) {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "pt_BR.UTF-8", "pt_BR.utf8", "fr_FR.UTF-8"};
    const char* chosen = nullptr;
    for (const char* name : commaLocales) {
        // A successful call changes the locale of the whole process; a failed one returns null and
        // changes nothing, so the skip below has nothing to restore.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";

    const IniReaderWriter ini = Parse("[s]\nd = 0.75\nc = 0,75");
    // Results are collected first and checked only after the locale is back at "C", so a failed
    // check cannot leave the comma locale active for later tests.
    const double dotted = ini.GetDouble("s", "d", -1.0);
    const double commaed = ini.GetDouble("s", "c", -1.0);
    IniReaderWriter written;
    written.SetCVector("s", "p", CVector(1.5f, -2.0f, 0.25f));
    const std::string x = written.Get("s", "p_x", "");
    std::setlocale(LC_ALL, "C");

    EXPECT_DOUBLE_EQ(dotted, 0.75) << chosen;
    // The comma ends the number, so "0,75" reads as 0 even where the locale uses a comma.
    EXPECT_DOUBLE_EQ(commaed, 0.0) << chosen;
    EXPECT_EQ(x, "1.500000") << chosen;
}

TEST(IniGetBoolTest, OnlyTrueAndOneInAnyCaseAreTrue) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Both fallbacks are tried to show that an unknown word such as "yes" gives false, not the
    // fallback. Only an empty or missing value falls back.
    for (bool fallback : {true, false}) {
        for (const Case& c :
             {Case{"true", true}, Case{"TRUE", true}, Case{"True", true}, Case{"1", true}, Case{"false", false},
              Case{"yes", false}, Case{"on", false}, Case{"0", false}, Case{"2", false}, Case{"truex", false}}) {
            const IniReaderWriter ini = Parse(std::string("[s]\nb = ") + c.text);
            EXPECT_EQ(ini.GetBool("s", "b", fallback), c.expected) << c.text << " default " << fallback;
        }
        const IniReaderWriter ini = Parse("[s]\nkey =\n");
        EXPECT_EQ(ini.GetBool("s", "key", fallback), fallback);
        EXPECT_EQ(ini.GetBool("s", "missing", fallback), fallback);
    }
}

// One vector is stored as three keys with the endings _x, _y and _z. Here x is readable, y is not
// a number and z is missing, so only x comes from the document.
TEST(IniCVectorTest, ReadsThreeKeysEachWithItsOwnDefault) {
    const IniReaderWriter ini = Parse("[base]\npos_x = 10.5\npos_y = bad\n");
    const CVector v = ini.GetCVector("base", "pos", CVector(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(v.x, 10.5f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
}

TEST(IniCVectorTest, WritesSixDecimalsAndReadsBack) {
    IniReaderWriter ini;
    ini.SetCVector("trunk", "offset", CVector(1.5f, -2.0f, 0.0f));
    EXPECT_EQ(ini.Get("trunk", "offset_x", ""), "1.500000");
    EXPECT_EQ(ini.Get("trunk", "offset_y", ""), "-2.000000");
    EXPECT_EQ(ini.Get("trunk", "offset_z", ""), "0.000000");
    // The default of 9 occurs in no component, so a key that was not found would show. The numbers
    // written are exact in binary and lose nothing to six decimals.
    const CVector back = ini.GetCVector("trunk", "offset", CVector(9.0f, 9.0f, 9.0f));
    EXPECT_FLOAT_EQ(back.x, 1.5f);
    EXPECT_FLOAT_EQ(back.y, -2.0f);
    EXPECT_FLOAT_EQ(back.z, 0.0f);
}

// This decides how a value is saved, not how it is read, and it is stricter than the readers:
// "TRUE" and "1e5" count as text here although GetBool and GetDouble accept them. They are merely
// saved in quotes, which loading removes again.
TEST(IniIsNumberOrBoolTest, DecidesWhichValuesGoUnquoted) {
    struct Case {
        const char* text;
        bool expected;
    };
    for (const Case& c :
         {Case{"", false},      Case{"0", true},    Case{"1", true},    Case{"true", true}, Case{"false", true},
          Case{"TRUE", false},  Case{"-5", true},   Case{"+5", true},   Case{"1.5", true},  Case{".5", true},
          Case{"5.", true},     Case{"-.5", true},  Case{"+", false},   Case{"-", false},   Case{".", false},
          Case{"1.2.3", false}, Case{"1e5", false}, Case{"1,5", false}, Case{"abc", false}, Case{"12 ", false},
          Case{"450", true},    Case{"--5", false}}) {
        EXPECT_EQ(IniReaderWriter::IsNumberOrBool(c.text), c.expected) << '"' << c.text << '"';
    }
}

// ---- files ----

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("corvane-ini-test-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed clean-up cannot end the test
        // run.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// Fixes the exact layout: spaces around the equals sign, and an empty line after each section.
TEST_F(IniFileTest, SavesQuotedTextAndBareNumbersAndBooleans) {
    IniReaderWriter ini;
    ini.Set("s", "a", "1.5");
    ini.Set("s", "b", "text");
    ini.Set("s", "c", "true");
    ASSERT_TRUE(ini.SaveToFile(PathOf("out.ini")));
    EXPECT_EQ(ReadWholeFile(PathOf("out.ini")), "[s]\na = 1.5\nb = \"text\"\nc = true\n\n");
}

// The values are picked to be hard to save: an empty text, a value with its own equals sign, a key
// with a space, and a key in the empty section, which must not end up under another header.
TEST_F(IniFileTest, SavedDocumentLoadsBackTheSame) {
    IniReaderWriter ini;
    ini.Set("first", "name", "Joao da Silva");
    ini.Set("first", "count", "-12");
    ini.Set("second", "empty", "");
    ini.Set("second", "spaced key", "a = b");
    ini.Set("", "top", "level");
    ASSERT_TRUE(ini.SaveToFile(PathOf("round.ini")));

    IniReaderWriter back;
    ASSERT_TRUE(back.LoadFromFile(PathOf("round.ini")));
    EXPECT_EQ(back.Sections(), ini.Sections());
}

// A failed load must not clear the document first.
TEST_F(IniFileTest, MissingFileLeavesEarlierContentsReadable) {
    IniReaderWriter ini = Parse("[s]\na=1");
    EXPECT_FALSE(ini.LoadFromFile(PathOf("does-not-exist.ini")));
    EXPECT_EQ(ini.Get("s", "a", ""), "1");
}

// Two different failures: the parent folder does not exist, and the target is itself a folder,
// which must still be one afterwards.
TEST_F(IniFileTest, UnwritablePathReportsFailureAndKeepsTheFileAlone) {
    IniReaderWriter ini = Parse("[s]\na=1");
    EXPECT_FALSE(ini.SaveToFile(PathOf("no-such-dir/out.ini")));
    EXPECT_FALSE(ini.SaveToFile(m_dir.string()));
    EXPECT_TRUE(fs::is_directory(m_dir));
}

// A save that cannot be completed returns false, says why in the log and leaves the file as it was,
// with no temporary file left beside it.
TEST_F(IniFileTest, AFailedSaveKeepsTheOldFileAndIsLogged) {
    const std::string target = PathOf("trunk.ini");
    const std::string old = "[s]\nkept = 1\n\n";
    WriteWholeFile(target, old);
    IniReaderWriter ini;
    // Far more than the file size limit below lets through.
    ini.Set("s", "big", std::string(64 * 1024, 'x'));

    // Clears earlier lines, so a match below can only come from this save.
    emu::log::ClearLines();
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that SaveToFile can report.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
    // process could not raise it again.
    struct rlimit small = previous;
    // 4096 bytes against a value of 65536, so the write fails part of the way through.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ini.SaveToFile(target);
    // Limit and handler are put back before any check, because the limit holds for every file this
    // process writes, test reports included.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved) << "a write the storage refused was reported as a success";
    EXPECT_EQ(ReadWholeFile(target), old);
    // The one entry is trunk.ini; a second would be a leftover of the failed save.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "a temporary file was left";
    bool logged = false;
    for (const auto& line : emu::log::Lines()) logged = logged || line.text.find(target) != std::string::npos;
    EXPECT_TRUE(logged) << "the failure names the file in the log";
}

// A regular file stands where the path needs a folder, so nothing can be created below it.
TEST_F(IniFileTest, ASaveUnderARegularFileFailsAndIsLogged) {
    WriteWholeFile(PathOf("plain"), "not a folder");
    IniReaderWriter ini = Parse("[s]\na=1");
    emu::log::ClearLines();
    EXPECT_FALSE(ini.SaveToFile(PathOf("plain/trunk.ini")));
    EXPECT_EQ(ReadWholeFile(PathOf("plain")), "not a folder");
    EXPECT_FALSE(emu::log::Lines().empty());
}

TEST_F(IniFileTest, ASaveReplacesTheOldContentsWhole) {
    const std::string target = PathOf("trunk.ini");
    // The old file is over 1000 bytes and the new one 11, so a save that wrote over the start
    // without replacing the rest would leave old text behind.
    WriteWholeFile(target, std::string(1000, '#') + "\n[old]\nx = 1\n");
    IniReaderWriter ini = Parse("[s]\na=1");
    ASSERT_TRUE(ini.SaveToFile(target));
    EXPECT_EQ(ReadWholeFile(target), "[s]\na = 1\n\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

// What is left under "trunk.ini.tmp" when a save is killed before its rename (a save of a read-only
// file leaves a read-only one), or something else put there: the next save replaces it, never
// writes through it, and leaves nothing beside the file.
struct LeftoverCase {
    const char* name;
    enum { HalfWritten, ReadOnly, LinkToAnotherFile } kind;
};

class IniLeftoverTest : public IniFileTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(IniLeftoverTest, TheNextSaveReplacesWhatAKilledSaveLeft) {
    const std::string target = PathOf("trunk.ini");
    const std::string temporary = target + ".tmp";
    const std::string other = PathOf("other.ini");
    WriteWholeFile(target, "[old]\nx = 1\n");
    WriteWholeFile(other, "[other]\nkept = 1\n");
    switch (GetParam().kind) {
        case LeftoverCase::HalfWritten: WriteWholeFile(temporary, std::string(5000, '#') + "\n[half"); break;
        case LeftoverCase::ReadOnly:
            WriteWholeFile(temporary, "[half");
            fs::permissions(temporary, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
        case LeftoverCase::LinkToAnotherFile: fs::create_symlink(other, temporary); break;
    }

    IniReaderWriter ini = Parse("[s]\na=1");
    ASSERT_TRUE(ini.SaveToFile(target));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << "the file became a link";
    EXPECT_EQ(ReadWholeFile(target), "[s]\na = 1\n\n");
    EXPECT_EQ(ReadWholeFile(other), "[other]\nkept = 1\n") << "the save wrote through what it found";
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

INSTANTIATE_TEST_SUITE_P(Leftovers, IniLeftoverTest,
                         ::testing::Values(LeftoverCase{"HalfWritten", LeftoverCase::HalfWritten},
                                           LeftoverCase{"ReadOnly", LeftoverCase::ReadOnly},
                                           LeftoverCase{"LinkToAnotherFile", LeftoverCase::LinkToAnotherFile}),
                         [](const ::testing::TestParamInfo<LeftoverCase>& param) { return param.param.name; });

// The saved file keeps who may read and write it, whatever the process's file mask says.
TEST_F(IniFileTest, ASaveKeepsTheOldFilesPermissions) {
    const std::string target = PathOf("trunk.ini");
    for (const fs::perms kept : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::group_write | fs::perms::others_read,
                                 fs::perms::owner_read | fs::perms::group_read}) {
        fs::remove(target);
        WriteWholeFile(target, "[old]\nx = 1\n");
        fs::permissions(target, kept);
        IniReaderWriter ini = Parse("[s]\na=1");
        ASSERT_TRUE(ini.SaveToFile(target));
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, kept)
            << std::oct << static_cast<int>(kept) << " became "
            << static_cast<int>(fs::status(target).permissions() & fs::perms::all);
        EXPECT_EQ(ReadWholeFile(target), "[s]\na = 1\n\n");
    }
}

// What each fsync of the process flushed, and what the saved file's path held at that moment.
struct SyncSeen {
    ino_t file;
    std::string textAtPath;
};
std::vector<SyncSeen> g_syncsSeen;
std::string g_syncWatchedPath;

}  // namespace

// Stands in for the C library's fsync in this test program, to see what a save flushes and when.
extern "C" int fsync(int descriptor) {
    struct stat info {};
    if (!g_syncWatchedPath.empty() && ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        g_syncsSeen.push_back({info.st_ino, ReadWholeFile(g_syncWatchedPath)});
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

namespace {

// The new text is on the storage before it takes the old file's place: the file now at the path
// was flushed while the path still held the old text.
TEST_F(IniFileTest, ASaveFlushesTheNewTextBeforeItReplacesTheOldFile) {
    const std::string target = PathOf("trunk.ini");
    const std::string old = "[old]\nx = 1\n";
    WriteWholeFile(target, old);
    g_syncWatchedPath = target;
    IniReaderWriter ini = Parse("[s]\na=1");
    const bool saved = ini.SaveToFile(target);
    g_syncWatchedPath.clear();
    ASSERT_TRUE(saved);

    struct stat now {};
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    bool flushedBeforeTheRename = false;
    for (const SyncSeen& sync : g_syncsSeen)
        flushedBeforeTheRename |= sync.file == now.st_ino && sync.textAtPath == old;
    EXPECT_TRUE(flushedBeforeTheRename) << g_syncsSeen.size() << " regular files flushed";
}

// A carriage return left at the end of a line would become part of the value and hide the closing
// quote of "x y" from the quote removal.
TEST_F(IniFileTest, CrLfFileLoadsLikeLineFeedFile) {
    WriteWholeFile(PathOf("crlf.ini"), "[s]\r\na = 1\r\nb = \"x y\"\r\n");
    WriteWholeFile(PathOf("lf.ini"), "[s]\na = 1\nb = \"x y\"\n");
    IniReaderWriter crlf, lf;
    ASSERT_TRUE(crlf.LoadFromFile(PathOf("crlf.ini")));
    ASSERT_TRUE(lf.LoadFromFile(PathOf("lf.ini")));
    EXPECT_EQ(crlf.Sections(), lf.Sections());
}

// ---- mod settings ----

class ModSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folderName = "settings-test-" + std::to_string(::getpid());
        // The folder is made one level deep only; the loader's data tree is there on a device.
        fs::create_directories(std::string(aml->GetDataPath()) + "/mods/data");
        // Must come after the parent folders exist, since the constructor makes only the last
        // level.
        m_modData = new ModData(m_folderName);
    }
    void TearDown() override {
        std::error_code ignored;
        // The folder is asked from the object, so it has to be removed before the object is
        // deleted.
        fs::remove_all(m_modData->GetFolder(), ignored);
        delete m_modData;
    }
    // Must be called before LoadSettings, which reads the file from the folder of this object.
    void WriteSettings(const std::string& text) { WriteWholeFile(m_modData->GetFile("settings.ini"), text); }

    std::string m_folderName;
    // Owned by the fixture: made in SetUp and deleted in TearDown.
    ModData* m_modData = nullptr;
};

TEST_F(ModSettingsTest, FolderAndFilePathsFollowTheDataRoot) {
    const std::string expected = std::string(aml->GetDataPath()) + "/mods/data/" + m_folderName + "/";
    EXPECT_EQ(m_modData->GetFolder(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(m_modData->GetFile("settings.ini"), expected + "settings.ini");
    // Only the path is built; no such picture exists in the test folder.
    EXPECT_EQ(m_modData->GetFileFromAssets("radio/radio.png"), expected + "assets/radio/radio.png");
    // The global object is a different one from m_modData and has its own folder name. The check
    // stops the test before a null pointer is used.
    ASSERT_NE(modData, nullptr);
    EXPECT_EQ(modData->GetFolder(), std::string(aml->GetDataPath()) + "/mods/data/corvaneTrell/");
}

// The settings are globals and the fixture does not reset them, so when tests share a process a
// load without a file must put the defaults back itself.
TEST_F(ModSettingsTest, WithoutTheFileEveryDefaultStaysAndNoFileIsMade) {
    m_modData->LoadSettings();
    ExpectDefaultSettings();
    EXPECT_FALSE(fs::exists(m_modData->GetFile("settings.ini")));
}

// The file repeats the default values, so this test alone cannot show that the keys are read; the
// next one does that with different values.
TEST_F(ModSettingsTest, TheDefaultFileReadsTheDefaults) {
    WriteSettings(
        "[settings]\nchase_vehicle_max_speed = 50\nchase_police_max_speed = 50\n"
        "chase_minimum_time_to_surrender = 40\nseconds_between_callouts = 70\ncreate_injured_ped = true\n"
        "disable_callouts_radio_sound = false\n[chances]\nchance_of_beeing_wanted_by_justice = 0.1\n"
        "chance_of_suspect_running_away_when_vehicle_is_irregular = 0.3\n"
        "chance_of_criminal_try_to_kill_cops_when_pulled_over = 0.4\n[widgets]\nposition_x = 450\n"
        "position_y = 50\n");
    m_modData->LoadSettings();
    ExpectDefaultSettings();
}

// Every number differs from its default and from the others, so a key that is ignored or stored in
// the wrong global shows up. The value TRUE also covers the spelling in capitals.
TEST_F(ModSettingsTest, EveryKeyReachesItsGlobal) {
    WriteSettings(
        "[settings]\nchase_vehicle_max_speed = 61\nchase_police_max_speed = 72\n"
        "chase_minimum_time_to_surrender = 83\nseconds_between_callouts = 94\ncreate_injured_ped = false\n"
        "disable_callouts_radio_sound = TRUE\n[chances]\nchance_of_beeing_wanted_by_justice = 0.55\n"
        "chance_of_suspect_running_away_when_vehicle_is_irregular = 0.65\n"
        "chance_of_criminal_try_to_kill_cops_when_pulled_over = 0.75\n[widgets]\nposition_x = 100.5\n"
        "position_y = 300\n");
    m_modData->LoadSettings();
    EXPECT_EQ(CHASE_VEHICLE_MAX_SPEED, 61);
    EXPECT_EQ(CHASE_POLICE_MAX_SPEED, 72);
    EXPECT_EQ(CHASE_MIN_TIME_TO_SURRENDER, 83);
    EXPECT_EQ(g_secondsBetweenCallouts, 94);
    EXPECT_FALSE(CREATE_INJURED_PED);
    EXPECT_TRUE(DISABLE_CALLOUTS_RADIO_SOUND);
    EXPECT_FLOAT_EQ(CHANCE_BEEING_WANTED_BY_JUSTICE, 0.55f);
    EXPECT_FLOAT_EQ(CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR, 0.65f);
    EXPECT_FLOAT_EQ(CHANCE_CRIMINAL_KILL_COPS, 0.75f);
    EXPECT_FLOAT_EQ(g_widgetsStartPosition.x, 100.5f);
    EXPECT_FLOAT_EQ(g_widgetsStartPosition.y, 300.0f);
}

TEST_F(ModSettingsTest, OnlyTheCalloutIntervalGiven) {
    WriteSettings("[settings]\nseconds_between_callouts = 10\n");
    m_modData->LoadSettings();
    EXPECT_EQ(g_secondsBetweenCallouts, 10);
    // Put back by hand, so that the shared check can confirm that all other settings kept their
    // defaults.
    g_secondsBetweenCallouts = 70;
    ExpectDefaultSettings();
}

// Three kinds of bad input: words where a number belongs, an empty value, and valid numbers in the
// wrong section. Section names are case-sensitive, so [Widgets] is a wrong section too.
TEST_F(ModSettingsTest, UnreadableAndMisplacedValuesKeepTheirDefaults) {
    WriteSettings(
        "[settings]\nseconds_between_callouts = fast\nchance_of_beeing_wanted_by_justice = 0.9\n"
        "chase_vehicle_max_speed =\nposition_x = 5\n[chances]\nchance_of_criminal_try_to_kill_cops_when_pulled_over = "
        "often\n[Widgets]\nposition_y = 7\n");
    m_modData->LoadSettings();
    ExpectDefaultSettings();
}

TEST_F(ModSettingsTest, BooleanSettingTakesOnlyTrueOrOne) {
    WriteSettings("[settings]\ncreate_injured_ped = yes\ndisable_callouts_radio_sound = 1\n");
    m_modData->LoadSettings();
    // A present but unknown word switches the setting off although its default is true, whereas an
    // unreadable number keeps its default.
    EXPECT_FALSE(CREATE_INJURED_PED);
    EXPECT_TRUE(DISABLE_CALLOUTS_RADIO_SOUND);
}

TEST_F(ModSettingsTest, OutOfRangeNumbersAreClampedAndSaidInOneLogLine) {
    WriteSettings(
        "[settings]\nchase_vehicle_max_speed = -5\nchase_police_max_speed = 100000\n"
        "chase_minimum_time_to_surrender = -1\n[chances]\n"
        "chance_of_beeing_wanted_by_justice = 0.255\n"
        "chance_of_suspect_running_away_when_vehicle_is_irregular = 1.5\n"
        "chance_of_criminal_try_to_kill_cops_when_pulled_over = -0.2\n");
    // Needed for the count of exactly one line below.
    emu::log::ClearLines();
    m_modData->LoadSettings();
    EXPECT_EQ(CHASE_VEHICLE_MAX_SPEED, 0);
    EXPECT_EQ(CHASE_POLICE_MAX_SPEED, 500);
    EXPECT_EQ(CHASE_MIN_TIME_TO_SURRENDER, 0);
    // 0.255 lies within 0 to 1, so it is kept and not logged. Times 100 it is 25.5, which the cast
    // cuts to 25.
    EXPECT_EQ(static_cast<int>(CHANCE_BEEING_WANTED_BY_JUSTICE * 100), 25);
    EXPECT_FLOAT_EQ(CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR, 1.0f);
    EXPECT_FLOAT_EQ(CHANCE_CRIMINAL_KILL_COPS, 0.0f);
    ASSERT_EQ(emu::log::Lines().size(), 1u);
    // All clamped values share one line, joined by semicolons, each with the number given, its
    // range and the number used. Speeds are held to 0..500, the time to 0..86400 and chances to
    // 0..1.
    EXPECT_EQ(emu::log::Lines()[0].text,
              "settings.ini: chase_vehicle_max_speed = -5 is outside 0..500, 0 used; "
              "chase_police_max_speed = 100000 is outside 0..500, 500 used; "
              "chase_minimum_time_to_surrender = -1 is outside 0..86400, 0 used; "
              "chance_of_suspect_running_away_when_vehicle_is_irregular = 1.5 is outside 0..1, 1 used; "
              "chance_of_criminal_try_to_kill_cops_when_pulled_over = -0.2 is outside 0..1, 0 used");
}

// Beyond a float's range a number cannot be converted as it is; it is held to the largest float.
TEST_F(ModSettingsTest, ChancesBeyondAFloatsRangeAreClampedToAlwaysAndNever) {
    // 1e300 is a valid double, so the reader accepts it, but a float ends near 3.4e38. 1e30 does
    // fit a float and tests the ordinary clamp beside it.
    WriteSettings(
        "[chances]\nchance_of_beeing_wanted_by_justice = 1e300\n"
        "chance_of_suspect_running_away_when_vehicle_is_irregular = -1e300\n"
        "chance_of_criminal_try_to_kill_cops_when_pulled_over = 1e30\n");
    m_modData->LoadSettings();
    // Compared exactly, because clamping gives the bound itself and not a rounded result.
    EXPECT_EQ(CHANCE_BEEING_WANTED_BY_JUSTICE, 1.0f);
    EXPECT_EQ(CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR, 0.0f);
    EXPECT_EQ(CHANCE_CRIMINAL_KILL_COPS, 1.0f);
}

}  // namespace
