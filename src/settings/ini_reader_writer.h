// An INI document held in memory: loaded from a file or a string, read with typed getters that
// fall back to the caller's default, changed with setters, written back to a file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/common_types.h"

class IniReaderWriter {
public:
    using KeyValue = std::pair<std::string, std::string>;
    using Section = std::vector<KeyValue>;

    bool LoadFromFile(const std::string& path);
    bool LoadFromString(const std::string& text);
    // False, with the reason in the log, when the file could not be written whole; the old file
    // is then left as it was.
    bool SaveToFile(const std::string& path) const;
    // The document as SaveToFile writes it.
    std::string ToText() const;

    std::string Get(const std::string& section, const std::string& key,
                    const std::string& defaultValue) const;
    int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const;
    bool GetBool(const std::string& section, const std::string& key, bool defaultValue) const;
    double GetDouble(const std::string& section, const std::string& key, double defaultValue) const;
    CVector GetCVector(const std::string& section, const std::string& key,
                       const CVector& defaultValue) const;

    void Set(const std::string& section, const std::string& key, const std::string& value);
    void SetCVector(const std::string& section, const std::string& key, const CVector& value);

    static void Trim(std::string& text);
    static bool IsNumberOrBool(const std::string& text);

    const std::unordered_map<std::string, Section>& Sections() const { return m_sections; }

private:
    std::unordered_map<std::string, Section> m_sections;
};
