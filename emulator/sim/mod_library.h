// The mod library as the loader sees it: dlopen'ed, its info record read, its entry points called.
#pragma once

#include <string>

#include "src/bridge/aml_interface.h"

namespace emu::sim {

struct ModInfo {
    std::string id;
    std::string name;
    std::string version;
    std::string author;
    unsigned major = 0, minor = 0, revision = 0, build = 0;
};

class ModLibrary {
public:
    ModLibrary() = default;
    ModLibrary(const ModLibrary&) = delete;
    ModLibrary& operator=(const ModLibrary&) = delete;
    // The library stays loaded: the mod never expects to be unloaded, and its listeners live on
    // in the menu library until the process ends.

    // Loads the library (its load-time initialisers run) and reads its info record.
    bool Load(const std::string& path, std::string& error);
    const ModInfo& Info() const { return m_info; }

    // Entry points the mod does not export are skipped, as the loader does.
    void PreLoad();
    void OnLoad();
    bool HasEntry(const char* name) const;

private:
    void* m_handle = nullptr;
    ModInfo m_info;
};

// libCorvaneTrell_64.so in the directory of the running executable.
std::string DefaultModPath();

}  // namespace emu::sim
