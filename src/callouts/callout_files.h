// The dispatch calls that modders add as INI files in the mod folder's "callouts" folder, one call
// type per file, read at start in file-name order. docs/callouts.md describes the format.
#pragma once

#include <optional>
#include <string>

#include "callouts/data_callout.h"

class CalloutFiles {
public:
    // Registers one call type per usable file, after the built-in ones.
    static void RegisterAll();
    // The call a file defines, or none when it defines nothing usable; what was wrong with it goes
    // to the log in one line that names the file.
    static std::optional<CalloutDefinition> ReadFile(const std::string& path);
    static std::optional<CalloutDefinition> ReadText(const std::string& fileName, const std::string& text);
};
