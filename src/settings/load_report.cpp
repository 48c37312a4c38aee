#include "settings/load_report.h"

#include <cstdarg>
#include <cstdio>

#include "settings/ini_reader_writer.h"
#include "settings/mod_data.h"

namespace {

// The folder ends with a slash, so a sibling folder whose name merely starts the same does not
// match. With the folder "/d/mods/data/m/", the path "/d/mods/data/m/data/a.ini" becomes
// "data/a.ini"; a path elsewhere, or one shorter than the folder, comes back unchanged.
std::string RelativeToModFolder(const std::string& path) {
    if (modData == nullptr) return path;
    const std::string& folder = modData->GetFolder();
    if (path.compare(0, folder.size(), folder) != 0) return path;
    size_t start = folder.size();
    while (start < path.size() && path[start] == '/') ++start;
    return path.substr(start);
}

// A value as quoted in the log: at most 40 characters, control bytes shown as '?'.
std::string Shown(const std::string& text) {
    const size_t MAX_SHOWN = 40;
    std::string shown = "\"";
    for (size_t i = 0; i < text.size() && i < MAX_SHOWN; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes;
        // the cast lets accented UTF-8 letters through.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown += c < 0x20 || c == 0x7F ? '?' : text[i];
    }
    if (text.size() > MAX_SHOWN) shown += "...";
    return shown + "\"";
}

// %g keeps six significant digits, so a float default of 0.1 widened to double prints as 0.1 and
// not 0.100000001.
std::string NumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

LoadReport::LoadReport(const std::string& path) : m_fileName(RelativeToModFolder(path)) {}

void LoadReport::Add(const std::string& problem) { m_problems.push_back(problem); }

void LoadReport::AddFormat(const char* format, ...) {
    // A longer text is cut to fit the buffer and still ends in a null.
    char text[Logger::LINE_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_problems.emplace_back(text);
}

void LoadReport::AddReaderProblems(const IniReaderWriter& ini) {
    for (const std::string& problem : ini.Problems()) Add(problem);
}

void LoadReport::Log(eLogPrio priority) const {
    if (m_problems.empty()) return;
    std::string line;
    for (const std::string& problem : m_problems) line += (line.empty() ? "" : "; ") + problem;
    logger->Print(priority, "%s: %s", m_fileName.c_str(), line.c_str());
}

int32_t LoadReport::ReadInt(const IniReaderWriter& ini, const std::string& section, const std::string& key,
                            int32_t fallback, int32_t minimum, int32_t maximum) {
    // A missing key is normal and adds no problem; only a key that is present can be complained
    // about.
    if (!ini.HasKey(section, key)) return fallback;
    const std::string text = ini.Get(section, key, "");
    int32_t value = 0;
    if (!IniReaderWriter::ParseInt(text, value)) {
        AddFormat("%s = %s is not a whole number, %d used", key.c_str(), Shown(text).c_str(), fallback);
        return fallback;
    }
    if (value < minimum || value > maximum) {
        // An out-of-range number goes to the nearer limit, not to the fallback: 700 with a range
        // of 0..500 gives 500.
        const int32_t clamped = value < minimum ? minimum : maximum;
        AddFormat("%s = %d is outside %d..%d, %d used", key.c_str(), value, minimum, maximum, clamped);
        return clamped;
    }
    return value;
}

double LoadReport::ReadDouble(const IniReaderWriter& ini, const std::string& section, const std::string& key,
                              double fallback, double minimum, double maximum) {
    if (!ini.HasKey(section, key)) return fallback;
    const std::string text = ini.Get(section, key, "");
    double value = 0.0;
    if (!IniReaderWriter::ParseDouble(text, value)) {
        Add(key + " = " + Shown(text) + " is not a number, " + NumberText(fallback) + " used");
        return fallback;
    }
    if (value < minimum || value > maximum) {
        const double clamped = value < minimum ? minimum : maximum;
        Add(key + " = " + NumberText(value) + " is outside " + NumberText(minimum) + ".." + NumberText(maximum) + ", " +
            NumberText(clamped) + " used");
        return clamped;
    }
    return value;
}

// Unlike in the number reads, the fallback serves only a missing key: a text that ParseBool
// rejects gives false even where the fallback is true.
bool LoadReport::ReadBool(const IniReaderWriter& ini, const std::string& section, const std::string& key,
                          bool fallback) {
    if (!ini.HasKey(section, key)) return fallback;
    const std::string text = ini.Get(section, key, "");
    bool value = false;
    if (!IniReaderWriter::ParseBool(text, value)) {
        // Any text but true or 1 has always meant false.
        Add(key + " = " + Shown(text) + " is neither true nor false, false used");
        return false;
    }
    return value;
}
