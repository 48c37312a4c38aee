// Texts: language files of "key = text" lines, one file per language code.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "emulator/menu/menu.h"

namespace emu::menu {
namespace {

// path.extension() keeps its dot and is compared case-sensitively, so "en.lang" is read while
// "en.LANG" and "en.lang.bak" are passed over.
constexpr const char* kLanguageFileExtension = ".lang";

// Gives an empty string when there is nothing but blanks. '\r' counts as a blank because language
// files are read in binary mode, where a CRLF line keeps its '\r' after getline.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// One file: blank lines and lines starting with '#' are skipped, the key ends at the first '='.
bool ReadLanguageFile(const std::filesystem::path& path, std::map<std::string, std::string>& texts) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string line;
    bool firstLine = true;
    while (std::getline(file, line)) {
        // A UTF-8 byte order mark can stand only at the start of the file. Left in place it would
        // become part of the first key, or hide a leading '#'.
        if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        firstLine = false;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = Trim(trimmed.substr(0, equals));
        if (key.empty()) continue;
        // Splitting at the first '=' leaves later ones in the value: "a = b = c" stores "b = c"
        // under "a". A repeated key keeps its last value, and "a =" stores an empty text, which
        // still counts as found.
        texts[key] = Trim(trimmed.substr(equals + 1));
    }
    return true;
}

}  // namespace

bool Menu::LoadLanguageFiles(const std::string& directory) {
    std::map<std::string, std::map<std::string, std::string>> loaded;
    std::error_code error;
    // The error_code forms report through error instead of throwing: a directory that can't be
    // opened yields no files, and a failure midway ends the loop with the files read so far.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != kLanguageFileExtension) continue;
        std::map<std::string, std::string> texts;
        // The file name without its extension is the language code, so "en.lang" fills "en". A
        // file that can't be opened is left out.
        if (ReadLanguageFile(path, texts)) loaded[path.stem().string()] = std::move(texts);
    }
    // A directory without language files changes nothing: the texts in use stay.
    if (loaded.empty()) return false;
    // Replaces all languages at once; one found only in an earlier directory is gone afterwards.
    // m_language is not touched.
    m_texts = std::move(loaded);
    m_languageDirectory = directory;
    return true;
}

// The code isn't checked against the loaded languages; LookUpText resolves it at each call, so
// this may run before or after LoadLanguageFiles.
void Menu::SetLanguage(const std::string& code) { m_language = code; }

// Looks in the current language only, with no fallback to another. On false, text keeps what it
// held.
bool Menu::LookUpText(const std::string& key, std::string& text) const {
    const auto language = m_texts.find(m_language);
    if (language == m_texts.end()) return false;
    const auto found = language->second.find(key);
    if (found == language->second.end()) return false;
    text = found->second;
    return true;
}

std::string Menu::Translate(const char* textKey) {
    if (textKey == nullptr) {
        ReportError(ErrorKind::Usage, "Translate without a key");
        return std::string();
    }
    std::string text;
    if (!LookUpText(textKey, text)) {
        // Shown as the key itself, so the screen still says what was meant.
        if (std::find(m_missingTextKeys.begin(), m_missingTextKeys.end(), textKey) == m_missingTextKeys.end()) {
            m_missingTextKeys.push_back(textKey);
        }
        return textKey;
    }
    // Reached only for keys that were found, so a key shown as itself is not recorded as a
    // produced text.
    m_producedTexts[textKey].insert(text);
    return text;
}

}  // namespace emu::menu
