// Display texts of the menu library's language data.
#pragma once

#include <string>

// The text for a key in the player's language; the key itself when there is no menu library.
std::string TranslateText(const char* key);
// The same, with the text shown when the language data does not know the key (a menu library
// older than the key): the Portuguese text the mod has always shown.
std::string TranslateText(const char* key, const char* text);
// Whether the menu library speaks English to the player; its language data says so under the key
// "language_code". Without the key the player reads Portuguese.
bool PlayerReadsEnglish();
// The text key of a name from one of the mod's lists: the prefix, then the name in lower case with
// a '_' for each run of other characters ("weapon_", "AK-47" gives "weapon_ak_47").
std::string TextKeyOf(const char* prefix, const char* name);
