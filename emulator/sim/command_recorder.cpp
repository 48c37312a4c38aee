#include "command_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace emu::sim {

namespace {

// The log of a long run is written in large pieces rather than line by line, but never lags
// much behind the run (someone may be reading it as a live view plays).
constexpr size_t kLogBuffer = 1 << 20;
constexpr std::chrono::milliseconds kLogFlushInterval{200};

void AppendOpcode(std::string& text, uint16_t opcode) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(opcode >> shift) & 0xF];
}

void AppendNumber(std::string& text, uint32_t number) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = char('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (length > 0) text += digits[--length];
}

}  // namespace

CommandRecorder::~CommandRecorder() {
    if (m_log) std::fclose(m_log);
}

bool CommandRecorder::OpenLog(const std::string& path, bool append, std::string& error) {
    m_log = std::fopen(path.c_str(), append ? "a" : "w");
    if (!m_log) {
        error = "cannot write the command log " + path + ": " + std::strerror(errno);
        return false;
    }
    std::setvbuf(m_log, nullptr, _IOFBF, kLogBuffer);
    return true;
}

void CommandRecorder::KeepOnly(const std::set<uint16_t>& opcodes) {
    m_kept = opcodes;
    m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(),
                                    [this](const emu::game::CommandRecord& command) { return !Keeps(command.opcode); }),
                     m_commands.end());
}

void CommandRecorder::Record(const emu::game::CommandRecord& command) {
    if (m_count == 0) m_first = command;
    ++m_count;
    // A record without its texts (the script machine left them out, as nothing reads them) is
    // counted only.
    if (!command.name.empty() && Keeps(command.opcode)) m_commands.push_back(command);
    if (m_log) WriteLogLine(command);
}

void CommandRecorder::WriteLogLine(const emu::game::CommandRecord& command) {
    if (command.frame != m_logFrame) {
        m_logFrame = command.frame;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_logFlushed >= kLogFlushInterval) {
            std::fflush(m_log);
            m_logFlushed = now;
        }
    }
    m_line.clear();
    AppendNumber(m_line, command.frame);
    m_line += '\t';
    AppendOpcode(m_line, command.opcode);
    m_line += '\t';
    m_line += command.name;
    m_line += '\t';
    m_line += command.arguments;
    m_line += '\t';
    m_line += command.bytesHex;
    m_line += '\n';
    std::fwrite(m_line.data(), 1, m_line.size(), m_log);
}

}  // namespace emu::sim
