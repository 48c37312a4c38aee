/*
 * Formats printf-style text into one fixed buffer and passes it to the listener first and the
 * Android log second. The printing methods differ in priority and condition, but whatever they log
 * goes through PrintV, where the output switch and a null format are tested.
 */
#include "host/logger.h"

#include <cstdio>
#include <cstring>

#include "host/android_log.h"

static Logger s_logger;
Logger* logger __attribute__((visibility("default"))) = &s_logger;

void Logger::SetTag(const char* tag) {
    if (tag == nullptr) return;
    // The callback runs before the copy, so GetTag still gives the old tag inside it. It receives
    // the full text, while m_tag keeps at most 30 characters.
    if (m_tagCallback != nullptr) m_tagCallback(this, tag);
    std::strncpy(m_tag, tag, TAG_SIZE - 1);
    m_tag[TAG_SIZE - 1] = '\0';
}

void Logger::PrintV(eLogPrio priority, const char* fmt, va_list args) {
    if (!m_enabled || fmt == nullptr) return;
    char line[LINE_BUFFER_SIZE];
    // vsnprintf cuts longer output and always terminates.
    std::vsnprintf(line, sizeof(line), fmt, args);
    if (m_messageCallback != nullptr) m_messageCallback(priority, line);
    __android_log_write(priority, m_tag, line);
}

void Logger::Print(eLogPrio priority, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    PrintV(priority, fmt, args);
    va_end(args);
}

void Logger::Info(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    PrintV(LogP_Info, fmt, args);
    va_end(args);
}

void Logger::Error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    PrintV(LogP_Error, fmt, args);
    va_end(args);
}

void Logger::If(bool condition, const char* fmt, ...) {
    if (condition) return;
    va_list args;
    va_start(args, fmt);
    PrintV(LogP_Fatal, fmt, args);
    va_end(args);
}

void Logger::ToggleOutput(bool enabled) {
    // Setting the state the logger already has raises no callback.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (m_toggleCallback != nullptr) m_toggleCallback(enabled);
}
