#include "support/roads.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "audio/audio_collection.h"
#include "host/logger.h"
#include "settings/load_report.h"
#include "settings/mod_data.h"

std::vector<Road>& g_roads = *new std::vector<Road>();

namespace {

// The refused lines a report names one by one; the rest are counted.
constexpr int LINES_NAMED = 5;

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
    if (end == cursor || !std::isfinite(read) || std::fabs(read) > Roads::MAX_ROAD_COORDINATE) return false;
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
    LoadReport report(path);
    // A folder opens as a stream and reads as empty, so it is looked at before it is opened.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    std::ifstream file;
    if (std::filesystem::is_regular_file(status)) file.open(path);
    if (!file.is_open()) {
        const char* what = !std::filesystem::exists(status)        ? "not found"
                           : std::filesystem::is_directory(status) ? "a folder, not a file"
                                                                   : "cannot be read";
        report.AddFormat("%s: no road list, so position reports name no street", what);
        report.Log();
        return;
    }

    std::string line;
    int lineNumber = 0;
    int roadsRead = 0;
    int linesRefused = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        std::string name;
        float x = 0.0f, y = 0.0f;
        if (!ParseLine(line, name, x, y)) {
            const std::string trimmed = Trimmed(line);
            const bool roadLine = !trimmed.empty() && trimmed[0] != '#' && trimmed != "\r";
            if (roadLine && ++linesRefused <= LINES_NAMED) {
                report.AddFormat("line %d skipped: not \"name,x,y\" with x and y within %.0f m of the centre",
                                 lineNumber, MAX_ROAD_COORDINATE);
            }
            continue;
        }
        AudioVariationGroup* group = AudioCollection::CreateGroup(name);
        const std::string clip = modData != nullptr ? modData->GetFileFromAssets("roads/audios/" + name) : name;
        group->LoadNewAudio(clip, false);
        Road road;
        road.audio = group;
        road.position = CVector(x, y, 0.0f);
        g_roads.push_back(road);
        ++roadsRead;
    }
    if (linesRefused > LINES_NAMED) report.AddFormat("%d more lines skipped", linesRefused - LINES_NAMED);
    if (roadsRead == 0) report.Add("no roads in it, so position reports name no street");
    // Without roads the mod works on: a warning, unless lines had to be refused.
    report.Log(linesRefused > 0 ? LogP_Error : LogP_Warn);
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
