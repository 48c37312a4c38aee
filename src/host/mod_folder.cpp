/*
 * Builds the mod's paths and tries to create the folders on each request, so callers need no
 * separate set-up step.
 */
#include "host/mod_folder.h"

#include <filesystem>
#include <system_error>

#include "host/corvane_globals.h"

static void CreateDirectoryQuietly(const std::string& path) {
    std::error_code ignored;
    // Creates one level only, which is why GetModFolder goes from parent to child. The error_code
    // overload reports failures without throwing.
    std::filesystem::create_directory(path, ignored);
}

static std::string DataRoot() {
    // With no loader or no path the root is empty, and the folder path then begins at "/mods".
    if (aml == nullptr) return std::string();
    const char* path = aml->GetDataPath();
    return path != nullptr ? std::string(path) : std::string();
}

std::string GetModFolder(std::string name) {
    const std::string root = DataRoot();
    const std::string folder = root + "/mods/data/" + name;
    CreateDirectoryQuietly(root + "/mods");
    CreateDirectoryQuietly(root + "/mods/data");
    CreateDirectoryQuietly(folder);
    CreateDirectoryQuietly(folder + "/assets");
    return folder + "/";
}

std::string GetModAssetPath(std::string relativePath) {
    return GetModFolder("corvaneTrell") + "assets/" + relativePath;
}
