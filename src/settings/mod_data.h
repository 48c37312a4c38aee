// The mod's data folder and the settings read from its settings.ini.
#pragma once

#include <string>

class ModData {
public:
    // Data root + "/mods/data/" + folder name + "/"; the folder itself is created if missing.
    explicit ModData(const std::string& folderName);

    const std::string& GetFolder() const { return m_folderPath; }
    // The folder joined with a relative name ("settings.ini", "data/...", "assets/...").
    std::string GetFile(const std::string& name) const;
    // The folder joined with "assets/" and the name.
    std::string GetFileFromAssets(const std::string& name) const;

    // Fills the settings globals from settings.ini; without the file every default stays.
    void LoadSettings();

private:
    std::string m_folderPath;
};

extern ModData* modData;

// Settings, with their compiled-in defaults until LoadSettings runs.
extern int CHASE_VEHICLE_MAX_SPEED;
extern int CHASE_POLICE_MAX_SPEED;
extern int CHASE_MIN_TIME_TO_SURRENDER;
extern int g_secondsBetweenCallouts;
extern bool CREATE_INJURED_PED;
extern bool DISABLE_CALLOUTS_RADIO_SOUND;
extern float CHANCE_BEEING_WANTED_BY_JUSTICE;
extern float CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR;
extern float CHANCE_CRIMINAL_KILL_COPS;
// g_widgetsStartPosition (host/corvane_globals.h) is read from the "widgets" section.
