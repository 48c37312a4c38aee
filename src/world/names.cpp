/*
 * Keeps two lists of names, read line by line from the mod folder, and hands out random entries.
 * Initialize fills both lists through LoadNamesFromFile; GetName draws from one of them, or gives
 * a fixed name while that list is empty, which IsFallbackName lets callers recognise.
 */
#include "world/names.h"

#include <cstdlib>
#include <fstream>

#include "settings/load_report.h"
#include "settings/mod_data.h"

std::vector<std::string> g_maleNames;
std::vector<std::string> g_femaleNames;

void Names::Initialize() {
    if (modData == nullptr) return;
    g_maleNames = LoadNamesFromFile(modData->GetFile("/data/names/male.txt"));
    g_femaleNames = LoadNamesFromFile(modData->GetFile("/data/names/female.txt"));
}

namespace {

bool HoldsControlBytes(const std::string& line) {
    for (unsigned char c : line) {
        // Bytes are compared as unsigned, so the bytes of accented UTF-8 letters (0x80 and up) are
        // not taken for control bytes; a tab is allowed.
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> Names::LoadNamesFromFile(std::string path) {
    std::vector<std::string> names;
    LoadReport report(path);
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        report.Add("not found, a fallback name is used");
        report.Log();
        return names;
    }
    std::string line;
    size_t lineNumber = 0, binaryLines = 0, firstBinaryLine = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        // A byte-order mark is no part of the first name.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        std::string name;
        name.reserve(line.size());
        for (char c : line) {
            if (c != '\r' && c != '\n') name += c;
        }
        // Tested after the CR is gone: with it, every line of a file with Windows line ends would
        // be refused.
        if (HoldsControlBytes(name)) {
            if (binaryLines++ == 0) firstBinaryLine = lineNumber;
            continue;
        }
        if (!name.empty()) names.push_back(name);
    }
    if (binaryLines > 0) {
        report.AddFormat("%zu line(s) with bytes that are not text skipped (first: line %zu)", binaryLines,
                         firstBinaryLine);
    }
    if (names.empty()) report.Add("no names in it, a fallback name is used");
    report.Log();
    return names;
}

namespace {

const char* const MALE_FALLBACK_NAME = "Nome Masculino";
const char* const FEMALE_FALLBACK_NAME = "Nome Feminino";

}  // namespace

std::string Names::GetName(bool male) {
    const std::vector<std::string>& names = male ? g_maleNames : g_femaleNames;
    if (names.empty()) return male ? MALE_FALLBACK_NAME : FEMALE_FALLBACK_NAME;
    // The list is not empty here, so the remainder has a non-zero divisor; with 3 names a draw of
    // 7 picks index 1.
    return names[static_cast<size_t>(rand()) % names.size()];
}

bool Names::IsFallbackName(const std::string& name) {
    return name == MALE_FALLBACK_NAME || name == FEMALE_FALLBACK_NAME;
}
