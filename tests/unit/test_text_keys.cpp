// The menu library's language data: every text key the mod's sources pass to translate has a text
// in both languages, and the two language files describe the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "emulator/menu/menu.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceFolder = fs::path(CORVANE_SOURCE_DIR) / "src";
const fs::path kLanguageFolder = fs::path(CORVANE_SOURCE_DIR) / "emulator" / "menu" / "lang";
const char* const kLanguages[] = {"pt-BR", "en"};

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Comments may mention a call without making one. Strings and character literals are kept as they
// are, so that a "//" inside a text does not start a comment.
std::string WithoutComments(const std::string& code) {
    std::string text;
    text.reserve(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        const char next = i + 1 < code.size() ? code[i + 1] : '\0';
        if (c == '/' && next == '/') {
            while (i < code.size() && code[i] != '\n') ++i;
            // The inner loop stops on the newline and the outer ++i steps over it, so it is
            // written back here to keep the lines apart.
            text += '\n';
        } else if (c == '/' && next == '*') {
            const size_t end = code.find("*/", i + 2);
            // Lands on the closing slash, which the loop's ++i then passes: for a one-character
            // comment opened at 1, the closing star is found at 4, i becomes 5 and reading goes on
            // at 6. An unclosed comment swallows the rest of the text.
            i = end == std::string::npos ? code.size() : end + 1;
            // A comment counts as a blank between two words, so the names on either side must not
            // run together.
            text += ' ';
        } else if (c == '"' || c == '\'') {
            text += c;
            for (++i; i < code.size() && code[i] != c; ++i) {
                text += code[i];
                // An escaped character is copied along with its backslash, so an escaped quote
                // inside a literal does not end it.
                if (code[i] == '\\' && i + 1 < code.size()) text += code[++i];
            }
            if (i < code.size()) text += c;
        } else {
            text += c;
        }
    }
    return text;
}

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes outside ASCII.
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t SkipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// The keys of every call with a string literal to Translate or to a helper named after it
// (TranslateText, GetTranslated, ...): name ( "key" ).
std::set<std::string> TranslatedKeysIn(const std::string& code) {
    const std::string text = WithoutComments(code);
    std::set<std::string> keys;
    // The shortened word matches both Translate and GetTranslated but not Transform. After each
    // hit, used or not, the search goes on one character further.
    for (size_t found = text.find("Translat"); found != std::string::npos; found = text.find("Translat", found + 1)) {
        size_t at = found;
        while (at < text.size() && IsWordCharacter(text[at])) ++at;
        at = SkipBlanks(text, at);
        if (at >= text.size() || text[at] != '(') continue;
        at = SkipBlanks(text, at + 1);
        if (at >= text.size() || text[at] != '"') continue;
        // The key ends at the first quote, backslash or newline. Meeting one of the last two first
        // means a literal with an escape or a broken line, and the call is passed over.
        const size_t close = text.find_first_of("\"\\\n", at + 1);
        if (close == std::string::npos || text[close] != '"') continue;
        const size_t after = SkipBlanks(text, close + 1);
        // The closing bracket must follow the literal, so a key built by joining, such as a
        // literal plus a variable, or a call with a second argument is not taken for a whole key.
        if (after >= text.size() || text[after] != ')') continue;
        // Here at is on the opening quote and close on the closing one: for "close" with at 10,
        // close is 16 and the five characters from 11 are taken.
        keys.insert(text.substr(at + 1, close - at - 1));
    }
    return keys;
}

std::set<std::string> TranslatedKeysInSources() {
    std::set<std::string> keys;
    // The iterator goes through the subfolders too and throws if the folder is missing.
    for (const auto& entry : fs::recursive_directory_iterator(kSourceFolder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        const std::set<std::string> found = TranslatedKeysIn(ReadWholeFile(entry.path()));
        keys.insert(found.begin(), found.end());
    }
    return keys;
}

// key -> text of one language file, read with the file's rules: "key = text", '#' comments.
std::map<std::string, std::string> ReadLanguageFile(const fs::path& path) {
    std::map<std::string, std::string> texts;
    std::ifstream file(path);
    std::string line;
    // The carriage return is trimmed too, so files with Windows line ends read the same.
    auto trim = [](const std::string& text) {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos) return std::string();
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    };
    while (std::getline(file, line)) {
        const std::string trimmed = trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        // Split at the first equals sign, so a text may contain more of them: "a = b = c" gives
        // key a and text "b = c".
        const size_t equals = trimmed.find('=');
        EXPECT_NE(equals, std::string::npos) << path.filename() << ": '" << line << "'";
        if (equals == std::string::npos) continue;
        const std::string key = trim(trimmed.substr(0, equals));
        // A repeated key fails the test, but reading goes on and the later text replaces the
        // earlier one.
        EXPECT_EQ(texts.count(key), 0u) << path.filename() << ": key given twice: " << key;
        texts[key] = trim(trimmed.substr(equals + 1));
    }
    return texts;
}

std::set<std::string> KeysOf(const std::map<std::string, std::string>& texts) {
    std::set<std::string> keys;
    for (const auto& entry : texts) keys.insert(entry.first);
    return keys;
}

struct ExtractionCase {
    // Becomes part of the test's name, so it has to be unique among the cases and made of letters
    // and digits.
    const char* name;
    std::string code;
    std::set<std::string> keys;
};

class TextKeyExtractionTest : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(TextKeyExtractionTest, FindsTheKeysOfLiteralCalls) {
    EXPECT_EQ(TranslatedKeysIn(GetParam().code), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, TextKeyExtractionTest,
    ::testing::Values(
        ExtractionCase{"MemberCall", R"(menuTrell->Translate("window_frisk");)", {"window_frisk"}},
        ExtractionCase{"SpacedAndConcatenated",
                       R"(std::string("~y~") + menuTrell->Translate( "close" ) + menuTrell->Translate("accept"))",
                       {"close", "accept"}},
        ExtractionCase{"SplitOverLines",
                       "menuTrell->Translate(\n        \"suspects_placed_at_justice\")",
                       {"suspects_placed_at_justice"}},
        ExtractionCase{"VariableKeyIsNotALiteral", R"(menuTrell->Translate(key.c_str());)", {}},
        ExtractionCase{"CommentedOutCall", "// menuTrell->Translate(\"old_key\");\n/* Translate(\"older\") */", {}},
        ExtractionCase{"SlashesInsideAText", R"(Log("a // b"); menuTrell->Translate("close");)", {"close"}},
        ExtractionCase{
            "HelperNamedAfterTranslate", R"(SetMessage(TranslateText("qth_updated"), 3000);)", {"qth_updated"}},
        ExtractionCase{"OtherCallsWithLiterals", R"(LoadTexture("blip.png"); Transform("a"); Log("Translate");)", {}}),
    [](const ::testing::TestParamInfo<ExtractionCase>& testCase) { return std::string(testCase.param.name); });

TEST(TextKeys, EveryKeyTheModTranslatesHasATextInBothLanguages) {
    const std::set<std::string> keys = TranslatedKeysInSources();
    // With no keys the loops below would pass without checking anything, so the test is marked as
    // skipped instead.
    if (keys.empty()) GTEST_SKIP() << "no source under " << kSourceFolder << " passes a literal key to Translate";
    emu::menu::Install();
    emu::menu::Menu& menu = emu::menu::Instance();
    menu.Reset();
    ASSERT_TRUE(menu.LoadLanguageFiles(kLanguageFolder.string()));
    for (const char* language : kLanguages) {
        menu.SetLanguage(language);
        for (const std::string& key : keys) {
            // A missing key is shown as the key itself.
            EXPECT_NE(menu.Translate(key.c_str()), key) << language << " has no text for " << key;
        }
    }
}

TEST(TextKeys, BothLanguageFilesHoldTheSameKeysWithPlainTexts) {
    const auto portuguese = ReadLanguageFile(kLanguageFolder / "pt-BR.lang");
    const auto english = ReadLanguageFile(kLanguageFolder / "en.lang");
    // Two empty files would have equal key sets, so the comparison alone could not notice files
    // that were not read.
    EXPECT_FALSE(portuguese.empty());
    EXPECT_EQ(KeysOf(portuguese), KeysOf(english));
    // window_frisk has the right shape; an empty key, Close or 2nd does not. The test for an empty
    // key comes first, before key[0] is looked at.
    auto isKeyShape = [](const std::string& key) {
        return !key.empty() && key[0] >= 'a' && key[0] <= 'z' && std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
    };
    for (const auto* texts : {&portuguese, &english}) {
        for (const auto& entry : *texts) {
            SCOPED_TRACE(entry.first);
            EXPECT_TRUE(isKeyShape(entry.first));
            EXPECT_FALSE(entry.second.empty());
            // The game's font draws no accented letters, so the texts are plain ASCII.
            EXPECT_TRUE(std::all_of(entry.second.begin(), entry.second.end(), [](char c) {
                // Bytes of accented letters fail whether char is signed or not: they are negative
                // in the first case and above 0x7E in the second.
                return c >= 0x20 && c < 0x7F;
            })) << entry.second;
        }
    }
    // The count placeholder of the plural delivery text must survive translation.
    for (const auto* texts : {&portuguese, &english}) {
        const auto plural = texts->find("suspects_placed_at_justice");
        ASSERT_NE(plural, texts->end());
        EXPECT_NE(plural->second.find("{0}"), std::string::npos);
    }
}

}  // namespace
