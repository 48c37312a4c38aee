#include "host/texts.h"

#include <cctype>

#include "host/corvane_globals.h"

std::string TranslateText(const char* key) {
    return menuTrell != nullptr ? menuTrell->Translate(key) : std::string(key);
}

std::string TranslateText(const char* key, const char* text) {
    if (menuTrell == nullptr) return text;
    std::string translated = menuTrell->Translate(key);
    return translated == key ? std::string(text) : translated;
}

bool PlayerReadsEnglish() { return TranslateText("language_code", "pt-BR") == "en"; }

std::string TextKeyOf(const char* prefix, const char* name) {
    std::string key = prefix;
    bool separated = true;
    for (const char* c = name; *c != '\0'; ++c) {
        const unsigned char letter = static_cast<unsigned char>(*c);
        if (std::isalnum(letter)) {
            key += static_cast<char>(std::tolower(letter));
            separated = false;
        } else if (!separated) {
            key += '_';
            separated = true;
        }
    }
    if (separated && key.size() > std::string(prefix).size()) key.pop_back();
    return key;
}
