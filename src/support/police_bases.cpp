/*
 * Turns each .ini file of the bases folder into a PoliceBase and passes the update and draw calls
 * on to all of them. Initialize leads to LoadBases, which lists the folder and gives each file to
 * LoadBaseFile, and that one sets the three points before it adds the base to the list. Problems
 * go into a LoadReport, and one unreadable file does not keep the others from loading.
 */
#include "support/police_bases.h"

#include <filesystem>
#include <string>

#include "settings/ini_reader_writer.h"
#include "settings/load_report.h"
#include "settings/mod_data.h"
#include "support/police_base.h"

std::vector<PoliceBase*>& PoliceBases::Bases = *new std::vector<PoliceBase*>();

namespace {

namespace fs = std::filesystem;

// Coordinates of the map, with room to spare: beyond these a point is a typing error.
const double MAX_COORDINATE = 100000.0;

// A point counts as given only when all three coordinates are there.
bool HasPoint(const IniReaderWriter& ini, const std::string& key) {
    return ini.HasKey("base", key + "_x") && ini.HasKey("base", key + "_y") && ini.HasKey("base", key + "_z");
}

CVector ReadPoint(const IniReaderWriter& ini, LoadReport& report, const std::string& key, const CVector& fallback) {
    return CVector(
        static_cast<float>(report.ReadDouble(ini, "base", key + "_x", fallback.x, -MAX_COORDINATE, MAX_COORDINATE)),
        static_cast<float>(report.ReadDouble(ini, "base", key + "_y", fallback.y, -MAX_COORDINATE, MAX_COORDINATE)),
        static_cast<float>(report.ReadDouble(ini, "base", key + "_z", fallback.z, -MAX_COORDINATE, MAX_COORDINATE)));
}

void LoadBaseFile(const fs::path& path) {
    LoadReport report(path.string());
    IniReaderWriter ini;
    if (!ini.LoadFromFile(path.string())) {
        report.Add("could not be read, no base from it");
        report.Log();
        return;
    }
    report.AddReaderProblems(ini);
    // A coordinate not given is 0.
    const CVector origin(0.0f, 0.0f, 0.0f);
    for (const char* key : {"base_position", "leave_criminal_position", "get_partner_position"}) {
        // This only reports. ReadPoint still uses the coordinates that are present, so a lone _x
        // of 5 gives the point (5, 0, 0).
        if (!HasPoint(ini, key)) report.AddFormat("%s_x, _y or _z missing in [base], 0 used", key);
    }
    PoliceBase* base = new PoliceBase();
    base->SetPosition(ReadPoint(ini, report, "base_position", origin));
    base->SetLeaveCriminalPosition(ReadPoint(ini, report, "leave_criminal_position", origin));
    base->SetGetPartnerPosition(ReadPoint(ini, report, "get_partner_position", origin));
    // Init places the radar icon at the base's position, so it has to follow SetPosition.
    base->Init();
    PoliceBases::Bases.push_back(base);
    report.Log();
}

}  // namespace

void PoliceBases::Initialize() { LoadBases(); }

void PoliceBases::LoadBases() {
    if (modData == nullptr) return;
    const fs::path folder = modData->GetFile("data/bases");
    LoadReport report(folder.string());
    std::error_code error;
    // With the error code a missing folder is reported below instead of throwing an exception.
    fs::directory_iterator it(folder, error);
    if (error) {
        report.Add("no such folder, there are no police bases");
        report.Log();
        return;
    }
    size_t baseFiles = 0;
    // A failed step sets error and ends the loop, and the bases loaded so far stay.
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // The type check has its own error code, so one entry that cannot be examined is skipped
        // without ending the listing.
        if (!it->is_regular_file(typeError)) continue;
        // Exactly ".ini": "BASE.INI" or "base.ini.old" are not bases.
        if (it->path().extension() != ".ini") continue;
        // Files are counted before they are read, so the report of no .ini files does not appear
        // when one was found but could not be loaded.
        ++baseFiles;
        LoadBaseFile(it->path());
    }
    if (error) report.Add("listing stopped: " + error.message());
    if (baseFiles == 0) report.Add("no .ini files in it, there are no police bases");
    report.Log();
}

void PoliceBases::Update() {
    for (PoliceBase* base : Bases) base->Update();
}

void PoliceBases::OnDraw() {
    for (PoliceBase* base : Bases) base->OnDraw();
}

void PoliceBases::OnPostDrawRadar() {
    for (PoliceBase* base : Bases) base->OnPostDrawRadar();
}
