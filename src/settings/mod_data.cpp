/*
 * Builds paths inside the mod's data folder and fills the settings globals from the settings.ini
 * found there. LoadSettings passes the current value of each global as its fallback, so a key
 * absent from the file leaves that global as it was. After a second load, a key since removed
 * therefore keeps the value of the earlier load, not the compiled-in one.
 */
#include "settings/mod_data.h"

#include <filesystem>
#include <system_error>

#include "host/corvane_globals.h"
#include "settings/ini_reader_writer.h"
#include "settings/load_report.h"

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

ModData::ModData(const std::string& folderName) {
    const char* root = aml != nullptr ? aml->GetDataPath() : nullptr;
    // A std::string must not be built from a null pointer, so an absent root becomes an empty one.
    // The trailing slash matters: GetFile and GetFileFromAssets append names without adding a
    // separator, and LoadReport relies on it to match whole folder names.
    m_folderPath = std::string(root != nullptr ? root : "") + "/mods/data/" + folderName + "/";
    // With an error code the call does not throw. It creates only the last folder of the path, so
    // the parents must exist already.
    std::error_code ignored;
    std::filesystem::create_directory(m_folderPath, ignored);
}

std::string ModData::GetFile(const std::string& name) const { return m_folderPath + name; }

std::string ModData::GetFileFromAssets(const std::string& name) const { return m_folderPath + "assets/" + name; }

namespace {

// Speeds in km/h and times in seconds: none can be negative, and beyond these nothing makes sense.
const int MAX_SPEED = 500;
// One day, 86400 seconds.
const int MAX_SECONDS = 24 * 60 * 60;
// Chances are fractions: 0 never, 1 always.
const double MIN_CHANCE = 0.0;
const double MAX_CHANCE = 1.0;
const double MAX_WIDGET_POSITION = 100000.0;

}  // namespace

void ModData::LoadSettings() {
    const std::string path = GetFile("settings.ini");
    // The bare name is not inside the folder path, so the report shows it unchanged.
    LoadReport report("settings.ini");
    IniReaderWriter ini;
    if (!ini.LoadFromFile(path)) {
        report.Add("not found, every setting keeps its default");
        report.Log();
        return;
    }
    report.AddReaderProblems(ini);
    // An empty document still goes through the reads below; with no key to find, each hands back
    // the current value.
    if (ini.Sections().empty()) report.Add("no settings in it, every setting keeps its default");

    // With the default of 50, a text such as "fast" keeps 50, while 900 is clamped to 500.
    CHASE_VEHICLE_MAX_SPEED =
        report.ReadInt(ini, "settings", "chase_vehicle_max_speed", CHASE_VEHICLE_MAX_SPEED, 0, MAX_SPEED);
    CHASE_POLICE_MAX_SPEED =
        report.ReadInt(ini, "settings", "chase_police_max_speed", CHASE_POLICE_MAX_SPEED, 0, MAX_SPEED);
    CHASE_MIN_TIME_TO_SURRENDER =
        report.ReadInt(ini, "settings", "chase_minimum_time_to_surrender", CHASE_MIN_TIME_TO_SURRENDER, 0, MAX_SECONDS);
    g_secondsBetweenCallouts =
        report.ReadInt(ini, "settings", "seconds_between_callouts", g_secondsBetweenCallouts, 0, MAX_SECONDS);
    CREATE_INJURED_PED = report.ReadBool(ini, "settings", "create_injured_ped", CREATE_INJURED_PED);
    DISABLE_CALLOUTS_RADIO_SOUND =
        report.ReadBool(ini, "settings", "disable_callouts_radio_sound", DISABLE_CALLOUTS_RADIO_SOUND);

    // The float default survives the trip through double unchanged, and both limits, 0 and 1, are
    // exact in float, so narrowing cannot push a clamped chance out of range.
    CHANCE_BEEING_WANTED_BY_JUSTICE = static_cast<float>(report.ReadDouble(
        ini, "chances", "chance_of_beeing_wanted_by_justice", CHANCE_BEEING_WANTED_BY_JUSTICE, MIN_CHANCE, MAX_CHANCE));
    CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR =
        static_cast<float>(report.ReadDouble(ini, "chances", "chance_of_suspect_running_away_when_vehicle_is_irregular",
                                             CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR, MIN_CHANCE, MAX_CHANCE));
    CHANCE_CRIMINAL_KILL_COPS =
        static_cast<float>(report.ReadDouble(ini, "chances", "chance_of_criminal_try_to_kill_cops_when_pulled_over",
                                             CHANCE_CRIMINAL_KILL_COPS, MIN_CHANCE, MAX_CHANCE));

    // Positions may be negative, hence a range symmetric around zero.
    g_widgetsStartPosition.x = static_cast<float>(report.ReadDouble(
        ini, "widgets", "position_x", g_widgetsStartPosition.x, -MAX_WIDGET_POSITION, MAX_WIDGET_POSITION));
    g_widgetsStartPosition.y = static_cast<float>(report.ReadDouble(
        ini, "widgets", "position_y", g_widgetsStartPosition.y, -MAX_WIDGET_POSITION, MAX_WIDGET_POSITION));
    report.Log();
}
