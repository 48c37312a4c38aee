/*
 * Takes in executed commands one at a time, counting each, keeping those wanted in memory and
 * appending a line to the log if one is open. Logging is independent of keeping, so a command that
 * isn't stored is still written.
 */
#include "command_recorder.h"

#include <cerrno>
#include <cstring>

namespace emu::sim {

CommandRecorder::~CommandRecorder() {
    if (m_log) std::fclose(m_log);
}

bool CommandRecorder::OpenLog(const std::string& path, bool append, std::string& error) {
    // "w" starts the log afresh, while "a" continues after what an earlier act wrote.
    m_log = std::fopen(path.c_str(), append ? "a" : "w");
    if (!m_log) {
        error = "cannot write the command log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void CommandRecorder::Record(const emu::game::CommandRecord& command) {
    // A record without its texts (the script machine left them out, as nothing reads them) is
    // counted only.
    if ((m_keepAll && !command.name.empty()) || m_count == 0) m_commands.push_back(command);
    // Raised only after the test above, which recognizes the first command by a count of 0.
    ++m_count;
    if (!m_log) return;
    std::string line = LogLine(command);
    line += '\n';
    std::fputs(line.c_str(), m_log);
}

std::string CommandRecorder::LogLine(const emu::game::CommandRecord& command) {
    char opcode[8];
    // At least four hex digits with leading zeros: opcode 0xA5 is written as "00A5".
    std::snprintf(opcode, sizeof opcode, "%04X", unsigned(command.opcode));
    return std::to_string(command.frame) + "\t" + opcode + "\t" + command.name + "\t" + command.arguments + "\t" +
           command.bytesHex;
}

}  // namespace emu::sim
