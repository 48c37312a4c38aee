// The mod's logger: formats a line, hands it to an optional listener, then writes it to the
// Android log under the logger's tag.
#pragma once

#include <cstdarg>

#define CORVANE_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))

// Android log priorities, by the values the Android log expects.
enum eLogPrio {
    LogP_Unknown = 0,
    LogP_Default = 1,
    LogP_Verbose = 2,
    LogP_Debug = 3,
    LogP_Info = 4,
    LogP_Warn = 5,
    LogP_Error = 6,
    LogP_Fatal = 7,
    LogP_Silent = 8,
};

class Logger;

typedef void (*LoggerMessageCallback)(eLogPrio priority, const char* text);
typedef void (*LoggerTagCallback)(Logger* source, const char* tag);
typedef void (*LoggerToggleCallback)(bool enabled);

class Logger {
public:
    static const int TAG_SIZE = 31;
    static const int LINE_BUFFER_SIZE = 2048;

    // Constant-initialised, so the logger is usable from any load-time initialiser.
    constexpr Logger()
        : m_tag{"AML Mod"},
          m_enabled(true),
          m_messageCallback(nullptr),
          m_tagCallback(nullptr),
          m_toggleCallback(nullptr) {}

    void SetTag(const char* tag);
    const char* GetTag() const { return m_tag; }

    void Info(const char* fmt, ...) CORVANE_PRINTF_FORMAT(2, 3);
    void Error(const char* fmt, ...) CORVANE_PRINTF_FORMAT(2, 3);
    // Prints at FATAL priority only when the condition does NOT hold (an assertion that logs).
    void If(bool condition, const char* fmt, ...) CORVANE_PRINTF_FORMAT(3, 4);
    void Print(eLogPrio priority, const char* fmt, ...) CORVANE_PRINTF_FORMAT(3, 4);
    void PrintV(eLogPrio priority, const char* fmt, va_list args);

    void ToggleOutput(bool enabled);
    bool HasOutput() const { return m_enabled; }

    void SetMessageCallback(LoggerMessageCallback callback) { m_messageCallback = callback; }
    void SetTagCallback(LoggerTagCallback callback) { m_tagCallback = callback; }
    void SetToggleCallback(LoggerToggleCallback callback) { m_toggleCallback = callback; }

private:
    char m_tag[TAG_SIZE];
    bool m_enabled;
    LoggerMessageCallback m_messageCallback;
    LoggerTagCallback m_tagCallback;
    LoggerToggleCallback m_toggleCallback;
};

// The one logger, exported so that the loader and other mods can reach it.
extern Logger* logger __attribute__((visibility("default")));
