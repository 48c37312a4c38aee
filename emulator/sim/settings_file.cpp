/*
 * Rewrites INI text line by line: the text is split once, each override is applied to the list of
 * lines in turn, and the lines are joined again. Later overrides see the result of earlier ones.
 * Names are compared with case, after trimming.
 */
#include "settings_file.h"

#include <sstream>

#include "text_util.h"

namespace emu::sim {

namespace {

// The name of a section header line, or false for any other line.
bool SectionOfLine(const std::string& line, std::string& section) {
    std::string trimmed = Trim(line);
    // The size test comes first because front() and back() need a non-empty string. "[ Audio ]"
    // gives "Audio".
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
    section = Trim(trimmed.substr(1, trimmed.size() - 2));
    return true;
}

bool KeyOfLine(const std::string& line, std::string& key) {
    std::string trimmed = Trim(line);
    // A commented-out setting is not a key, so it stays and the new line is added beside it.
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') return false;
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return false;
    key = Trim(trimmed.substr(0, equals));
    return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        // Carriage returns are dropped here, so the result has plain newlines throughout.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void ApplyOne(std::vector<std::string>& lines, const SettingOverride& setting) {
    const std::string newLine = setting.key + " = " + setting.value;
    std::string current;  // lines before the first header belong to the unnamed section
    bool replaced = false;
    long firstHeader = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionOfLine(lines[i], name)) {
            current = name;
            if (name == setting.section && firstHeader < 0) firstHeader = long(i);
            continue;
        }
        std::string key;
        if (current == setting.section && KeyOfLine(lines[i], key) && key == setting.key) {
            // Every occurrence changes: a reader that keeps the last one must see the new value too.
            lines[i] = newLine;
            replaced = true;
        }
    }
    if (replaced) return;
    if (setting.section.empty()) {
        // At the very top, since below any header the key would belong to that section.
        lines.insert(lines.begin(), newLine);
    } else if (firstHeader >= 0) {
        // Goes directly under the header, so two keys added to one section end up in reverse
        // order.
        lines.insert(lines.begin() + firstHeader + 1, newLine);
    } else {
        // A blank line separates the new section, unless the text is empty or already ends in one.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + setting.section + "]");
        lines.push_back(newLine);
    }
}

}  // namespace

std::string ApplySettingOverrides(const std::string& iniText, const std::vector<SettingOverride>& settings) {
    std::vector<std::string> lines = SplitLines(iniText);
    for (const SettingOverride& setting : settings) ApplyOne(lines, setting);
    std::string result;
    for (const std::string& line : lines) result += line + "\n";
    return result;
}

}  // namespace emu::sim
