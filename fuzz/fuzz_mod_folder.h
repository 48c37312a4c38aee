// A mod folder of the fuzzing process's own: a target writes the input as one of the folder's files
// and runs the loader that reads it. The loaders see the file exactly as a player's device would
// hand it to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/corvane_globals.h"
#include "settings/mod_data.h"

namespace fuzz {

// The folder the mod made for itself when it was loaded, in the loader's per-process data root.
inline ModData& ModFolder() {
    static const bool created = std::filesystem::create_directories(modData->GetFolder());
    (void)created;
    return *modData;
}

// Writes the bytes as the file at the relative path in the mod folder, creating its folders.
inline std::string WriteModFile(const std::string& relative, const uint8_t* data, size_t size) {
    const std::string path = ModFolder().GetFile(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline std::string AsText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
