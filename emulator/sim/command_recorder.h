// Keeps every script command the game executed (for the expectations) and writes the command log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/game/game.h"

namespace emu::sim {

class CommandRecorder {
public:
    CommandRecorder() = default;
    ~CommandRecorder();
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    bool OpenLog(const std::string& path, bool append, std::string& error);
    // Keeping every command is only worth its memory when a scenario asks about commands; the
    // count and the first command are always kept.
    void SetKeepAll(bool keepAll) { m_keepAll = keepAll; }
    void Record(const emu::game::CommandRecord& command);

    const std::vector<emu::game::CommandRecord>& Commands() const { return m_commands; }
    uint64_t Count() const { return m_count; }
    // One line of the command log: frame, opcode, name, arguments and the bytes, tab-separated.
    static std::string LogLine(const emu::game::CommandRecord& command);

private:
    std::vector<emu::game::CommandRecord> m_commands;
    uint64_t m_count = 0;
    bool m_keepAll = true;
    std::FILE* m_log = nullptr;
};

}  // namespace emu::sim
