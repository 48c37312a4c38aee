// Display texts of the menu library's language data.
#pragma once

#include <string>

// The text for a key in the player's language; the key itself when there is no menu library.
std::string TranslateText(const char* key);
