// Changes settings in the text of an INI file the way a player would by hand: an existing key's
// line is replaced, a missing key is added to its section, a missing section is appended.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"

namespace emu::sim {

std::string ApplySettingOverrides(const std::string& iniText, const std::vector<SettingOverride>& settings);

}  // namespace emu::sim
