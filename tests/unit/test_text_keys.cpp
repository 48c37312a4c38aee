// The menu library's language data: every text key the mod's sources pass to translate has a text
// in both languages, the two language files describe the same keys, a key given with the text the
// mod shows without the language data has that text as its Portuguese one, and no text the mod
// shows (a message, a window's title, button, text or field, a selector's label) bypasses translate.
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

#include "audio/radio_sounds.h"
#include "emulator/menu/menu.h"
#include "host/texts.h"
#include "support/partners.h"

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
// (TranslateText, GetTranslated, ...): name ( "key" ) or name ( "key", text ).
std::set<std::string> TranslatedKeysIn(const std::string& code) {
    const std::string text = WithoutComments(code);
    std::set<std::string> keys;
    for (size_t found = text.find("Translat"); found != std::string::npos; found = text.find("Translat", found + 1)) {
        size_t at = found;
        while (at < text.size() && IsWordCharacter(text[at])) ++at;
        at = SkipBlanks(text, at);
        if (at >= text.size() || text[at] != '(') continue;
        at = SkipBlanks(text, at + 1);
        if (at >= text.size() || text[at] != '"') continue;
        const size_t close = text.find_first_of("\"\\\n", at + 1);
        if (close == std::string::npos || text[close] != '"') continue;
        const size_t after = SkipBlanks(text, close + 1);
        if (after >= text.size() || (text[after] != ')' && text[after] != ',')) continue;
        keys.insert(text.substr(at + 1, close - at - 1));
    }
    return keys;
}

void TrimBlanks(std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void AddAll(std::vector<std::string>& all, const std::vector<std::string>& found) {
    all.insert(all.end(), found.begin(), found.end());
}

void AddAll(std::map<std::string, std::string>& all, const std::map<std::string, std::string>& found) {
    all.insert(found.begin(), found.end());
}

// The end of a string literal starting at the quote, escapes skipped: the closing quote's index.
size_t LiteralEnd(const std::string& text, size_t quote) {
    for (size_t i = quote + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return text.size();
}

// The arguments of the call whose '(' is at open, split at the commas outside brackets and strings.
std::vector<std::string> ArgumentsAt(const std::string& text, size_t open) {
    std::vector<std::string> arguments(1);
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t end = c == '"' ? LiteralEnd(text, i) : text.find('\'', i + (text[i + 1] == '\\' ? 3 : 2));
            arguments.back() += text.substr(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return arguments;
            --depth;
        }
        if (c == ',' && depth == 0) {
            arguments.emplace_back();
            continue;
        }
        arguments.back() += c;
    }
    return arguments;
}

// The string literals of an expression that are not inside a call to translate, with letters in
// them once the colour tokens are taken out: texts that would reach the screen untranslated.
std::vector<std::string> UntranslatedLiterals(const std::string& expression) {
    std::vector<std::string> found;
    for (size_t i = 0; i < expression.size(); ++i) {
        if (expression.compare(i, 8, "Translat") == 0) {
            const size_t open = expression.find('(', i);
            if (open == std::string::npos) break;
            int depth = 0;
            size_t j = open;
            for (; j < expression.size(); ++j) {
                if (expression[j] == '"')
                    j = LiteralEnd(expression, j);
                else if (expression[j] == '(')
                    ++depth;
                else if (expression[j] == ')' && --depth == 0)
                    break;
            }
            i = j;
            continue;
        }
        if (expression[i] != '"') continue;
        const size_t end = LiteralEnd(expression, i);
        std::string literal = expression.substr(i + 1, end - i - 1);
        i = end;
        std::string letters = literal;
        for (const char* token : {"~r~", "~y~", "~g~", "~w~"}) {
            for (size_t at = letters.find(token); at != std::string::npos; at = letters.find(token))
                letters.erase(at, 3);
        }
        if (std::any_of(letters.begin(), letters.end(),
                        [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            found.push_back(literal);
    }
    return found;
}

// The calls that put a text on the screen, and which argument is the text.
struct TextSink {
    const char* name;
    size_t argument;
};
const TextSink kTextSinks[] = {{"SetMessage", 0},       {"AddMessage", 0},    {"AddButton", 0},    {"AddText", 0},
                               {"AddIntField", 0},      {"AddFloatField", 0}, {"AddSelector", 0},  {"AddOption", 1},
                               {"CreatePM_Window", 0},  {"CreateWindow", 0},  {"CreateWidget", 0}, {"Notify", 0},
                               {"AddClosingButton", 1}, {"AddPedButton", 1}};

// Every text literal that reaches the screen without translate: "name: literal".
std::vector<std::string> UntranslatedShownTextsIn(const std::string& code) {
    const std::string text = WithoutComments(code);
    std::vector<std::string> found;
    for (const TextSink& sink : kTextSinks) {
        const std::string name = sink.name;
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            if (at > 0 && IsWordCharacter(text[at - 1])) continue;
            const size_t open = SkipBlanks(text, at + name.size());
            if (open >= text.size() || text[open] != '(') continue;
            const std::vector<std::string> arguments = ArgumentsAt(text, open);
            if (sink.argument >= arguments.size()) continue;
            for (const std::string& literal : UntranslatedLiterals(arguments[sink.argument]))
                found.push_back(name + ": \"" + literal + "\"");
        }
    }
    // A text set on an element directly.
    for (size_t at = text.find("text = "); at != std::string::npos; at = text.find("text = ", at + 1)) {
        if (at < 2 || (text.compare(at - 2, 2, "->") != 0 && text[at - 1] != '.')) continue;
        const size_t end = text.find(';', at);
        for (const std::string& literal : UntranslatedLiterals(text.substr(at + 7, end - at - 7)))
            found.push_back("text = \"" + literal + "\"");
    }
    return found;
}

// key -> the text given with it, of every call name("key", "text") to a helper named after translate.
std::map<std::string, std::string> FallbackTextsIn(const std::string& code) {
    const std::string text = WithoutComments(code);
    std::map<std::string, std::string> texts;
    for (size_t found = text.find("Translat"); found != std::string::npos; found = text.find("Translat", found + 1)) {
        size_t at = found;
        while (at < text.size() && IsWordCharacter(text[at])) ++at;
        at = SkipBlanks(text, at);
        if (at >= text.size() || text[at] != '(') continue;
        const std::vector<std::string> arguments = ArgumentsAt(text, at);
        if (arguments.size() != 2) continue;
        std::string key = arguments[0], shown = arguments[1];
        TrimBlanks(key);
        TrimBlanks(shown);
        if (key.size() < 2 || shown.size() < 2 || key.front() != '"' || shown.front() != '"' || shown.back() != '"')
            continue;
        texts[key.substr(1, key.size() - 2)] = shown.substr(1, shown.size() - 2);
    }
    return texts;
}

template <typename Found>
Found InSources(Found (*finder)(const std::string&)) {
    Found all;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceFolder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        const Found found = finder(ReadWholeFile(entry.path()));
        AddAll(all, found);
    }
    return all;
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

struct ShownTextCase {
    const char* name;
    std::string code;
    std::vector<std::string> untranslated;
};

class ShownTextScanTest : public ::testing::TestWithParam<ShownTextCase> {};

TEST_P(ShownTextScanTest, FindsTheTextsThatBypassTranslate) {
    EXPECT_EQ(UntranslatedShownTextsIn(GetParam().code), GetParam().untranslated);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ShownTextScanTest,
    ::testing::Values(
        ShownTextCase{"PlainMessage",
                      R"(BottomMessage::SetMessage("Guincho cancelado!", 3000);)",
                      {"SetMessage: \"Guincho cancelado!\""}},
        ShownTextCase{"TranslatedWithItsText",
                      R"(BottomMessage::SetMessage(TranslateText("tow_truck_cancelled", "Guincho cancelado!"), 3000);)",
                      {}},
        ShownTextCase{"ColourAndPunctuationAroundATranslation",
                      R"(window->AddText(("- ~r~" + Translated("vehicle_stolen") + ": ").c_str());)",
                      {}},
        ShownTextCase{"EitherSideOfAChoice",
                      R"(SetMessage(on ? "~g~On" : TranslateText("off"), 3000);)",
                      {"SetMessage: \"~g~On\""}},
        ShownTextCase{"LabelAfterTheWindow",
                      R"(AddClosingButton(window, "Equip", []() { Log("fine"); });)",
                      {"AddClosingButton: \"Equip\""}},
        ShownTextCase{"LogLinesInsideACallback",
                      R"(window->AddButton(TranslateText("close").c_str(), [] { logger->Info("closing"); });)",
                      {}},
        ShownTextCase{"ElementText",
                      "line->text = \"Aqui vai ficar\";\nline->text = TranslateText(\"k\", \"x\");",
                      {"text = \"Aqui vai ficar\""}},
        ShownTextCase{"CommentedOut", "// SetMessage(\"old\", 1);", {}}),
    [](const ::testing::TestParamInfo<ShownTextCase>& param) { return std::string(param.param.name); });

TEST(TextKeys, NoShownTextBypassesTranslate) {
    const std::vector<std::string> untranslated = InSources(UntranslatedShownTextsIn);
    EXPECT_TRUE(untranslated.empty()) << ::testing::PrintToString(untranslated);
}

// A Portuguese player sees what he always saw: the text the mod gives with a key is its pt-BR text.
TEST(TextKeys, TheTextGivenWithAKeyIsItsPortugueseText) {
    const std::map<std::string, std::string> given = InSources(FallbackTextsIn);
    EXPECT_FALSE(given.empty());
    const auto portuguese = ReadLanguageFile(kLanguageFolder / "pt-BR.lang");
    for (const auto& [key, text] : given) {
        const auto found = portuguese.find(key);
        ASSERT_NE(found, portuguese.end()) << key;
        EXPECT_EQ(found->second, text) << key;
    }
}

// The names of the partner menu's uniforms and weapons are shown through keys made from them.
TEST(TextKeys, EveryListedNameHasATextInBothLanguages) {
    std::vector<std::string> keys;
    for (const PoliceSkin& skin : g_policeSkins) keys.push_back(TextKeyOf("skin_", skin.name));
    for (const PartnerWeapon& weapon : g_weaponList) keys.push_back(TextKeyOf("weapon_", weapon.name));
    EXPECT_EQ(TextKeyOf("weapon_", "AK-47"), "weapon_ak_47");
    EXPECT_EQ(TextKeyOf("skin_", "LS Officer"), "skin_ls_officer");
    for (const char* language : kLanguages) {
        const auto texts = ReadLanguageFile(kLanguageFolder / (std::string(language) + ".lang"));
        for (const std::string& key : keys) EXPECT_EQ(texts.count(key), 1u) << language << " has no text for " << key;
    }
}

}  // namespace
