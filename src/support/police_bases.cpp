#include "support/police_bases.h"

#include <filesystem>
#include <string>

#include "settings/ini_reader_writer.h"
#include "settings/mod_data.h"
#include "support/police_base.h"

std::vector<PoliceBase*>& PoliceBases::Bases = *new std::vector<PoliceBase*>();

namespace {

namespace fs = std::filesystem;

CVector ReadPoint(const IniReaderWriter& ini, const std::string& key) {
    return CVector(static_cast<float>(ini.GetDouble("base", key + "_x", 0.0)),
                   static_cast<float>(ini.GetDouble("base", key + "_y", 0.0)),
                   static_cast<float>(ini.GetDouble("base", key + "_z", 0.0)));
}

void LoadBaseFile(const fs::path& path) {
    IniReaderWriter ini;
    if (!ini.LoadFromFile(path.string())) return;
    PoliceBase* base = new PoliceBase();
    base->SetPosition(ReadPoint(ini, "base_position"));
    base->SetLeaveCriminalPosition(ReadPoint(ini, "leave_criminal_position"));
    base->SetGetPartnerPosition(ReadPoint(ini, "get_partner_position"));
    base->Init();
    PoliceBases::Bases.push_back(base);
}

}  // namespace

void PoliceBases::Initialize() { LoadBases(); }

void PoliceBases::LoadBases() {
    if (modData == nullptr) return;
    const fs::path folder = modData->GetFile("data/bases");
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        // Exactly ".ini": "BASE.INI" or "base.ini.old" are not bases.
        if (it->path().extension() != ".ini") continue;
        LoadBaseFile(it->path());
    }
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
