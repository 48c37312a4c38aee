#include "settings/mod_data.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "host/corvane_globals.h"
#include "settings/ini_reader_writer.h"

ModData* modData = nullptr;

int CHASE_VEHICLE_MAX_SPEED = 50;
int CHASE_POLICE_MAX_SPEED = 50;
int CHASE_MIN_TIME_TO_SURRENDER = 40;
int g_secondsBetweenCallouts = 70;
bool CREATE_INJURED_PED = true;
bool DISABLE_CALLOUTS_RADIO_SOUND = false;
float CHANCE_BEEING_WANTED_BY_JUSTICE = 0.1f;
float CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR = 0.3f;
float CHANCE_CRIMINAL_KILL_COPS = 0.4f;

namespace {

// Settings are taken as written, but a number beyond a float's range cannot be converted as it
// is: it is held to the largest float of its sign.
float ToFloat(double value) {
    const double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

}  // namespace

ModData::ModData(const std::string& folderName) {
    const char* root = aml != nullptr ? aml->GetDataPath() : nullptr;
    m_folderPath = std::string(root != nullptr ? root : "") + "/mods/data/" + folderName + "/";
    std::error_code ignored;
    std::filesystem::create_directory(m_folderPath, ignored);
}

std::string ModData::GetFile(const std::string& name) const { return m_folderPath + name; }

std::string ModData::GetFileFromAssets(const std::string& name) const {
    return m_folderPath + "assets/" + name;
}

void ModData::LoadSettings() {
    const std::string path = GetFile("settings.ini");
    {
        std::ifstream probe(path);
        if (!probe.is_open()) return;
    }

    IniReaderWriter ini;
    ini.LoadFromFile(path);

    CHASE_VEHICLE_MAX_SPEED = ini.GetInt("settings", "chase_vehicle_max_speed", CHASE_VEHICLE_MAX_SPEED);
    CHASE_POLICE_MAX_SPEED = ini.GetInt("settings", "chase_police_max_speed", CHASE_POLICE_MAX_SPEED);
    CHASE_MIN_TIME_TO_SURRENDER =
        ini.GetInt("settings", "chase_minimum_time_to_surrender", CHASE_MIN_TIME_TO_SURRENDER);
    g_secondsBetweenCallouts =
        ini.GetInt("settings", "seconds_between_callouts", g_secondsBetweenCallouts);
    CREATE_INJURED_PED = ini.GetBool("settings", "create_injured_ped", CREATE_INJURED_PED);
    DISABLE_CALLOUTS_RADIO_SOUND =
        ini.GetBool("settings", "disable_callouts_radio_sound", DISABLE_CALLOUTS_RADIO_SOUND);

    CHANCE_BEEING_WANTED_BY_JUSTICE = ToFloat(
        ini.GetDouble("chances", "chance_of_beeing_wanted_by_justice", CHANCE_BEEING_WANTED_BY_JUSTICE));
    CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR =
        ToFloat(ini.GetDouble("chances", "chance_of_suspect_running_away_when_vehicle_is_irregular",
                              CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR));
    CHANCE_CRIMINAL_KILL_COPS = ToFloat(ini.GetDouble(
        "chances", "chance_of_criminal_try_to_kill_cops_when_pulled_over", CHANCE_CRIMINAL_KILL_COPS));

    g_widgetsStartPosition.x =
        static_cast<float>(ini.GetDouble("widgets", "position_x", g_widgetsStartPosition.x));
    g_widgetsStartPosition.y =
        static_cast<float>(ini.GetDouble("widgets", "position_y", g_widgetsStartPosition.y));
}
