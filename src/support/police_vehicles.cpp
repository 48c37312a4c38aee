#include "support/police_vehicles.h"

#include <filesystem>
#include <system_error>

#include "settings/ini_reader_writer.h"
#include "settings/load_report.h"
#include "settings/mod_data.h"

PoliceVehicleList PoliceVehicles::vehicles;
PoliceVehicleList PoliceVehicles::helicopters;

namespace {

// A path that cannot be examined counts as no file, and no exception is thrown.
bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A car holds the driver and three more; a model or skin id is never negative.
const int32_t MAX_OCCUPANTS = 4;
const int32_t MAX_MODEL_ID = 65535;
// The chance weighs one unit against the others; it is never negative.
const double MAX_CHANCE_WEIGHT = 1000.0;
// The range of the trunk editor's fields, in metres from the car's centre.
const double MAX_OFFSET = 1000.0;

bool ReadBackupFile(const std::filesystem::path& path, PoliceVehicleData& unit) {
    LoadReport report(path.string());
    IniReaderWriter ini;
    if (!ini.LoadFromFile(path.string())) {
        report.Add("could not be read, the unit is left out");
        report.Log();
        return false;
    }
    report.AddReaderProblems(ini);
    unit.name = ini.Get("backup", "name", unit.name);
    unit.nameEnglish = ini.Get("backup", "name_en", "");
    unit.vehicleModelId = report.ReadInt(ini, "backup", "vehicle_model_id", unit.vehicleModelId, -1, MAX_MODEL_ID);
    unit.pedSkinId = report.ReadInt(ini, "backup", "ped_skin_id", unit.pedSkinId, -1, MAX_MODEL_ID);
    unit.occupants = report.ReadInt(ini, "backup", "occupants", unit.occupants, 1, MAX_OCCUPANTS);
    unit.chance = static_cast<float>(report.ReadDouble(ini, "backup", "chance", unit.chance, 0.0, MAX_CHANCE_WEIGHT));
    const bool usable = unit.vehicleModelId >= 0 && unit.pedSkinId >= 0;
    if (!usable) report.Add("vehicle_model_id and ped_skin_id are needed in [backup], the unit is left out");
    report.Log();
    return usable;
}

// Each coordinate has its own fallback, so a file that gives only _z changes the height and keeps
// the other two.
CVector ReadOffset(const IniReaderWriter& ini, LoadReport& report, const std::string& section, const std::string& key,
                   const CVector& fallback) {
    return CVector(
        static_cast<float>(report.ReadDouble(ini, section, key + "_x", fallback.x, -MAX_OFFSET, MAX_OFFSET)),
        static_cast<float>(report.ReadDouble(ini, section, key + "_y", fallback.y, -MAX_OFFSET, MAX_OFFSET)),
        static_cast<float>(report.ReadDouble(ini, section, key + "_z", fallback.z, -MAX_OFFSET, MAX_OFFSET)));
}

// Returns no result because the trunk file is optional: when it cannot be read, the unit stays in
// with the values it already has.
void ReadTrunkFile(const std::filesystem::path& path, PoliceVehicleData& unit) {
    LoadReport report(path.string());
    IniReaderWriter ini;
    if (!ini.LoadFromFile(path.string())) {
        report.Add("could not be read, the default trunk is used");
        report.Log();
        return;
    }
    report.AddReaderProblems(ini);
    // Reading goes on after this message. With no sections, the current values are handed in as
    // fallbacks.
    if (ini.Sections().empty()) report.Add("no settings in it, the default trunk is used");
    unit.trunkDisabled = report.ReadBool(ini, "trunk", "disabled", unit.trunkDisabled);
    unit.trunkOffset = ReadOffset(ini, report, "trunk", "offset", unit.trunkOffset);
    unit.seatPosition = ReadOffset(ini, report, "seat", "position", unit.seatPosition);
    report.Log();
}

}  // namespace

void PoliceVehicles::Initialize() {
    if (modData == nullptr) return;
    LoadVehiclesFromFolder(modData->GetFile("data/police_vehicles/vehicles"), vehicles);
    LoadVehiclesFromFolder(modData->GetFile("data/police_vehicles/helicopters"), helicopters);
}

void PoliceVehicles::LoadVehiclesFromFolder(const std::string& folder, PoliceVehicleList& list) {
    namespace fs = std::filesystem;
    // Clearing comes before the folder is opened, so a repeated load replaces the units instead of
    // doubling them, and a missing folder leaves an empty list.
    list.clear();
    LoadReport report(folder);
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    // A missing or unreadable folder gives no units.
    if (error) {
        report.Add("no such folder, there are no units of this kind");
        report.Log();
        return;
    }
    // A default-constructed iterator marks the end of the listing. The step is also made after
    // each continue, so a skipped entry cannot hold up the loop.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code typeError;
        // Loose files beside the unit folders are passed over without a report.
        if (!entry->is_directory(typeError)) continue;
        const fs::path unitFolder = entry->path();
        const fs::path backupFile = unitFolder / "backup.ini";
        if (!IsFile(backupFile)) {
            LoadReport missing(backupFile.string());
            missing.Add("not found, the unit is left out");
            missing.Log();
            continue;
        }

        // A fresh object for each folder keeps one unit's settings from carrying over into the
        // next.
        PoliceVehicleData unit;
        unit.folder = unitFolder.string();
        if (!ReadBackupFile(backupFile, unit)) continue;

        const fs::path trunkFile = unitFolder / "trunk.ini";
        if (IsFile(trunkFile)) ReadTrunkFile(trunkFile, unit);
        list.push_back(unit);
    }
    // Units read before the listing broke off stay in the list.
    if (error) report.Add("listing stopped: " + error.message());
    // This also covers a folder whose units were all left out, each with a report of its own.
    if (list.empty()) report.Add("no usable unit in it");
    report.Log();
}
