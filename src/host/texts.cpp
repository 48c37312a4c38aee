/*
 * Passes keys to the menu library's translation, with a fallback while that library is absent.
 */
#include "host/texts.h"

#include "host/corvane_globals.h"

std::string TranslateText(const char* key) {
    return menuTrell != nullptr ? menuTrell->Translate(key) : std::string(key);
}
