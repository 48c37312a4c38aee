// The stand-in mod loader (libAML.so): hands out interfaces by name, finds loaded libraries and
// their symbols, and owns the data path under which the mods keep their folders.
#pragma once

#include <string>

#include "src/bridge/aml_interface.h"

extern "C" __attribute__((visibility("default"))) void* GetInterface(const char* name);

namespace emu::loader {

// The data path is $CORVANE_DATA_ROOT when set, else a fresh per-process directory
// /tmp/corvane-emu-XXXXXX, removed when the process exits; worked out on first use unless set
// before.
void SetDataPath(const std::string& path);
const std::string& DataPath();

// Interfaces handed out by GetInterface besides "AMLInterface" (which is always there).
void RegisterInterface(const std::string& name, void* iface);
void UnregisterInterface(const std::string& name);

IAML& Aml();

}  // namespace emu::loader
