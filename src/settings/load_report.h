// What was wrong with one data file of the mod folder, told to the modder in one log line once the
// file has been read: the file's name in the folder, then each problem and what was used instead.
// The typed reads take the value from an INI document, note a value that is not a number (or not
// a truth value, which reads as false) and clamp one outside its range, noting that too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/logger.h"

class IniReaderWriter;

class LoadReport {
public:
    // The path is shown relative to the mod folder when it lies inside it.
    explicit LoadReport(const std::string& path);

    void Add(const std::string& problem);
    void AddFormat(const char* format, ...) CORVANE_PRINTF_FORMAT(2, 3);
    // The problems the INI reader met in the text.
    void AddReaderProblems(const IniReaderWriter& ini);
    bool HasProblems() const { return !m_problems.empty(); }

    // One line "<file>: <problem>; <problem>" when there is anything to say: an error, or a warning
    // where the mod works on without what the file would have given.
    void Log(eLogPrio priority = LogP_Error) const;

    const std::string& FileName() const { return m_fileName; }

    int32_t ReadInt(const IniReaderWriter& ini, const std::string& section, const std::string& key, int32_t fallback,
                    int32_t minimum, int32_t maximum);
    double ReadDouble(const IniReaderWriter& ini, const std::string& section, const std::string& key, double fallback,
                      double minimum, double maximum);
    bool ReadBool(const IniReaderWriter& ini, const std::string& section, const std::string& key, bool fallback);

private:
    std::string m_fileName;
    std::vector<std::string> m_problems;
};
