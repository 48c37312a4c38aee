// The game's data root for one run: a fresh temporary directory holding a copy of the mod folder
// (removed again after the run), or a directory the user named, used as it is.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"

namespace emu::sim {

class DataRoot {
public:
    DataRoot() = default;
    ~DataRoot();
    DataRoot(const DataRoot&) = delete;
    DataRoot& operator=(const DataRoot&) = delete;

    // A fresh root with <root>/mods/data/corvaneTrell/ copied from modFolderSource (which may be
    // missing: the mod then starts from an empty folder, as on a fresh device).
    bool CreateFresh(const std::string& modFolderSource, std::string& error);
    bool UseExisting(const std::string& path, std::string& error);

    const std::string& Path() const { return m_path; }
    std::string ModFolder() const;
    bool IsTemporary() const { return m_temporary; }
    void Keep() { m_keep = true; }

    // Writes the settings into the mod folder's settings.ini (created when missing).
    bool ApplySettings(const std::vector<SettingOverride>& settings, std::string& error);

private:
    std::string m_path;
    bool m_temporary = false;
    bool m_keep = false;
};

}  // namespace emu::sim
