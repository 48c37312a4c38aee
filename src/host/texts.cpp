#include "host/texts.h"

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
