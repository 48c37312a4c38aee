#include "world/names.h"

#include <cstdlib>
#include <fstream>

#include "settings/mod_data.h"

std::vector<std::string> g_maleNames;
std::vector<std::string> g_femaleNames;

void Names::Initialize() {
    if (modData == nullptr) return;
    g_maleNames = LoadNamesFromFile(modData->GetFile("/data/names/male.txt"));
    g_femaleNames = LoadNamesFromFile(modData->GetFile("/data/names/female.txt"));
}

std::vector<std::string> Names::LoadNamesFromFile(std::string path) {
    std::vector<std::string> names;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return names;
    std::string line;
    while (std::getline(file, line)) {
        std::string name;
        name.reserve(line.size());
        for (char c : line) {
            if (c != '\r' && c != '\n') name += c;
        }
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

namespace {

const char* const MALE_FALLBACK_NAME = "Nome Masculino";
const char* const FEMALE_FALLBACK_NAME = "Nome Feminino";

}  // namespace

std::string Names::GetName(bool male) {
    const std::vector<std::string>& names = male ? g_maleNames : g_femaleNames;
    if (names.empty()) return male ? MALE_FALLBACK_NAME : FEMALE_FALLBACK_NAME;
    return names[static_cast<size_t>(rand()) % names.size()];
}

bool Names::IsFallbackName(const std::string& name) {
    return name == MALE_FALLBACK_NAME || name == FEMALE_FALLBACK_NAME;
}
