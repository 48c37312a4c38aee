// The page's files, built into the simulator so that it serves them wherever it runs.
#pragma once

#include <string>

namespace emu::view {

// False when there is no page file of that name ("index.html", "view.js", "view.css").
bool PageFile(const std::string& name, std::string& content, std::string& contentType);

}  // namespace emu::view
