/*
 * Loads named map points from a text file and finds the one closest to a position. LoadFromFile
 * passes every line to ParseLine and gives an accepted road an audio group with its clip before
 * adding it to g_roads. Nearest searches that same list, so it returns null until a load has added
 * a road.
 */
#include "support/roads.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "audio/audio_collection.h"
#include "host/logger.h"
#include "settings/mod_data.h"

std::vector<Road>& g_roads = *new std::vector<Road>();

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Reads a decimal number at `cursor`, blanks before it allowed; moves the cursor past it.
bool ReadNumber(const char*& cursor, float& value) {
    while (IsBlank(*cursor)) ++cursor;
    char* end = nullptr;
    const float read = std::strtof(cursor, &end);
    // Text without a number, "nan", "inf" and a number too large for a float are refused, with
    // value left as it was.
    if (end == cursor || !std::isfinite(read)) return false;
    value = read;
    cursor = end;
    return true;
}

}  // namespace

bool Roads::ParseLine(const std::string& rawLine, std::string& name, float& x, float& y) {
    std::string line = rawLine;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // files edited on Windows
    if (line.empty() || line[0] == '#') return false;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) return false;

    const char* cursor = line.c_str() + comma + 1;
    float readX = 0.0f, readY = 0.0f;
    if (!ReadNumber(cursor, readX)) return false;
    // One separator between the numbers: normally a comma, any single non-blank character will do.
    while (IsBlank(*cursor)) ++cursor;
    if (*cursor == '\0') return false;
    ++cursor;
    if (!ReadNumber(cursor, readY)) return false;

    // The outputs are written below, after both numbers have been read, so a refused line leaves
    // them alone. "Main St , 10 , -5" gives "Main St", 10 and -5.
    const std::string trimmed = Trimmed(line.substr(0, comma));
    if (trimmed.empty()) return false;  // a road without a name has no clip to speak
    name = trimmed;
    x = readX;
    y = readY;
    return true;
}

void Roads::LoadFromFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        logger->Error("Roads: no road list at %s", path.c_str());
        return;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        std::string name;
        float x = 0.0f, y = 0.0f;
        if (!ParseLine(line, name, x, y)) {
            // Blank lines and comments are refused by ParseLine too, but are no mistake to report.
            const std::string trimmed = Trimmed(line);
            if (!trimmed.empty() && trimmed[0] != '#' && trimmed != "\r")
                logger->Error("Roads: line %d of %s skipped: not \"name,x,y\"", lineNumber, path.c_str());
            continue;
        }
        AudioVariationGroup* group = AudioCollection::CreateGroup(name);
        const std::string clip = modData != nullptr ? modData->GetFileFromAssets("roads/audios/" + name) : name;
        group->LoadNewAudio(clip, false);
        Road road;
        road.audio = group;
        road.position = CVector(x, y, 0.0f);
        g_roads.push_back(road);
    }
}

// The first road is taken without a comparison, so the starting 0.0 is not compared. The pointer
// leads into g_roads; a later load can move the vector's elements and leave it dangling.
const Road* Roads::Nearest(CVector point) {
    const Road* nearest = nullptr;
    double nearestDistance = 0.0;
    for (const Road& road : g_roads) {
        const double distance = Distance(road.position, point);
        if (nearest != nullptr && distance >= nearestDistance) continue;
        nearest = &road;
        nearestDistance = distance;
    }
    return nearest;
}
