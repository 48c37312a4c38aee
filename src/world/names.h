// Full names handed to invented identities, one list per sex read from the mod folder.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> g_maleNames;
extern std::vector<std::string> g_femaleNames;

class Names {
public:
    // Loads both lists from the mod folder; each replaces the list loaded before.
    static void Initialize();
    // The file's non-empty lines in order, with every CR and LF removed; empty when unreadable.
    static std::vector<std::string> LoadNamesFromFile(std::string path);
    // A name from the list of the sex, or the fallback name while that list is empty.
    static std::string GetName(bool male);
    // The name GetName gives while the list is empty.
    static bool IsFallbackName(const std::string& name);
};
