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

    bool HasKey(const std::string& section, const std::string& key) const;
    std::string Get(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const;
    bool GetBool(const std::string& section, const std::string& key, bool defaultValue) const;
    double GetDouble(const std::string& section, const std::string& key, double defaultValue) const;
    CVector GetCVector(const std::string& section, const std::string& key, const CVector& defaultValue) const;

    void Set(const std::string& section, const std::string& key, const std::string& value);
    void SetCVector(const std::string& section, const std::string& key, const CVector& value);

    static void Trim(std::string& text);
    static bool IsNumberOrBool(const std::string& text);
    // The readings of GetInt, GetDouble and GetBool: false when the text gives no such value
    // (not a number, out of range, not a truth value).
    static bool ParseInt(const std::string& text, int32_t& result);
    static bool ParseDouble(const std::string& text, double& result);
    static bool ParseBool(const std::string& text, bool& result);

    // What the last load found wrong with the text, one entry per kind: lines that are neither a
    // section, a comment nor "key = value", keys given twice, bytes that are not text. A UTF-8
    // byte-order mark and CR LF line ends are read as a plain file.
    const std::vector<std::string>& Problems() const { return m_problems; }

    const std::unordered_map<std::string, Section>& Sections() const { return m_sections; }

private:
    std::unordered_map<std::string, Section> m_sections;
    std::vector<std::string> m_problems;
};
