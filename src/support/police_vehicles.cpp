#include "support/police_vehicles.h"

#include <filesystem>
#include <system_error>

#include "settings/ini_reader_writer.h"
#include "settings/mod_data.h"

PoliceVehicleList PoliceVehicles::vehicles;
PoliceVehicleList PoliceVehicles::helicopters;

namespace {

bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void ReadBackupFile(const std::filesystem::path& path, PoliceVehicleData& unit) {
    IniReaderWriter ini;
    ini.LoadFromFile(path.string());
    unit.name = ini.Get("backup", "name", unit.name);
    unit.vehicleModelId = ini.GetInt("backup", "vehicle_model_id", unit.vehicleModelId);
    unit.pedSkinId = ini.GetInt("backup", "ped_skin_id", unit.pedSkinId);
    unit.occupants = ini.GetInt("backup", "occupants", unit.occupants);
    unit.chance = static_cast<float>(ini.GetDouble("backup", "chance", unit.chance));
}

void ReadTrunkFile(const std::filesystem::path& path, PoliceVehicleData& unit) {
    IniReaderWriter ini;
    ini.LoadFromFile(path.string());
    unit.trunkDisabled = ini.GetBool("trunk", "disabled", unit.trunkDisabled);
    unit.trunkOffset = ini.GetCVector("trunk", "offset", unit.trunkOffset);
    unit.seatPosition = ini.GetCVector("seat", "position", unit.seatPosition);
}

}  // namespace

void PoliceVehicles::Initialize() {
    if (modData == nullptr) return;
    LoadVehiclesFromFolder(modData->GetFile("data/police_vehicles/vehicles"), vehicles);
    LoadVehiclesFromFolder(modData->GetFile("data/police_vehicles/helicopters"), helicopters);
}

void PoliceVehicles::LoadVehiclesFromFolder(const std::string& folder, PoliceVehicleList& list) {
    namespace fs = std::filesystem;
    list.clear();
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    // A missing or unreadable folder simply gives no units.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code typeError;
        if (!entry->is_directory(typeError)) continue;
        const fs::path unitFolder = entry->path();
        const fs::path backupFile = unitFolder / "backup.ini";
        if (!IsFile(backupFile)) continue;

        PoliceVehicleData unit;
        unit.folder = unitFolder.string();
        ReadBackupFile(backupFile, unit);
        if (unit.vehicleModelId == -1 || unit.pedSkinId == -1) continue;

        const fs::path trunkFile = unitFolder / "trunk.ini";
        if (IsFile(trunkFile)) ReadTrunkFile(trunkFile, unit);
        list.push_back(unit);
    }
}
