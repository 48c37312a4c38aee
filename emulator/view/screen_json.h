// The menu library's screen model as the browser view draws it: widgets, windows and their rows,
// the element tree, this frame's sprites and radar sprites, the kept radar icons, notifications.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace emu::view {

// modFolder: pictures under it are named by their path relative to it, which the page asks for.
nlohmann::json ScreenJson(const std::string& modFolder);

// A picture's path relative to the mod folder; empty when it lies elsewhere.
std::string AssetName(const std::string& path, const std::string& modFolder);

}  // namespace emu::view
