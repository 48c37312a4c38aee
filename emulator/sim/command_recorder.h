// Counts every script command the game executed, keeps those a scenario step still to come may
// ask about, and writes the command log as the commands run.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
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
    bool Logging() const { return m_log != nullptr; }
    // The opcodes whose commands the steps still to come look for; commands of other opcodes are
    // counted (and logged) only, and those kept so far of an opcode no longer asked about go.
    void KeepOnly(const std::set<uint16_t>& opcodes);
    bool Keeps(uint16_t opcode) const { return m_kept.count(opcode) != 0; }
    void Record(const emu::game::CommandRecord& command);

    // The kept commands, in the order they ran.
    const std::vector<emu::game::CommandRecord>& Commands() const { return m_commands; }
    // The first command of the run, whatever its opcode; null before any ran.
    const emu::game::CommandRecord* First() const { return m_count == 0 ? nullptr : &m_first; }
    uint64_t Count() const { return m_count; }

private:
    // One line of the command log: frame, opcode, name, arguments and the bytes, tab-separated.
    void WriteLogLine(const emu::game::CommandRecord& command);

    std::vector<emu::game::CommandRecord> m_commands;
    std::set<uint16_t> m_kept;
    emu::game::CommandRecord m_first;
    uint64_t m_count = 0;
    std::FILE* m_log = nullptr;
    std::string m_line;  // the log line being written, its room kept from one command to the next
    uint32_t m_logFrame = 0;
    std::chrono::steady_clock::time_point m_logFlushed;
};

}  // namespace emu::sim
