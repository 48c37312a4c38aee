// Where the mod's files live under the loader's data directory.
#pragma once

#include <string>

// Data root + "/mods/data/" + name + "/"; creates the folders on the way (failures are ignored).
std::string GetModFolder(std::string name);
// The file's path inside the mod's "assets/" folder.
std::string GetModAssetPath(std::string relativePath);
