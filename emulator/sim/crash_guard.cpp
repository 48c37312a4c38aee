/*
 * Catches fatal signals, prints the position the run had reached and ends the process with a fixed
 * status. The run stores its position in process-wide variables beforehand, and the handler turns
 * them into one message in a stack buffer and writes it to standard output and standard error. The
 * handlers must be installed before a crash can be reported, and the position must be set again as
 * frames pass, or the report names an old one. The ending phase is a one-way switch that changes
 * only the opening words.
 */
#include "crash_guard.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace emu::sim {

namespace {

// A signal handler can reach nothing but process-wide state; these are written by the run
// between frames and only read by the handler.
volatile sig_atomic_t g_crashFrame = 0;
// Seconds and milliseconds are kept apart because sig_atomic_t can be narrower than the 64-bit
// time. A signed 32-bit count of milliseconds would overflow after about 24 days.
volatile sig_atomic_t g_crashSeconds = 0;
volatile sig_atomic_t g_crashMillis = 0;
// Zero or less means there is no scenario line to name, and the report then leaves that part out.
volatile sig_atomic_t g_crashLine = 0;
volatile sig_atomic_t g_crashing = 0;
volatile sig_atomic_t g_ending = 0;

// Async-signal-safe formatting: digits into a buffer, no allocation, no stdio.
size_t AppendText(char* buffer, size_t at, size_t size, const char* text) {
    while (*text && at + 1 < size) buffer[at++] = *text++;
    // The loop stops one byte short of the size, so a long text is cut rather than written past
    // the buffer. No terminator is added: the returned length is what write() is given.
    return at;
}

// Digits come out lowest first and are therefore copied in reverse. The value 7 with minDigits 3
// is collected as 7, 0, 0 and appended as 007. The do-while makes 0 yield one digit, and 24 places
// are enough for the 20 digits of the largest 64-bit value.
size_t AppendNumber(char* buffer, size_t at, size_t size, unsigned long value, int minDigits) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 24);
    while (count < minDigits && count < 24) digits[count++] = '0';
    while (count > 0 && at + 1 < size) buffer[at++] = digits[--count];
    return at;
}

const char* SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "a signal";
    }
}

// With 83 seconds, 45 milliseconds and frame 1200 stored, the position reads 01:23.045 frame 1200.
void OnCrash(int signalNumber) {
    // The signal mask is empty, so a different fatal signal can arrive while the handler is
    // running, for instance an abort during the flush below. It ends the process at once instead
    // of reporting again.
    if (g_crashing) _exit(kCrashExitStatus);
    g_crashing = 1;
    char message[256];
    size_t at = 0;
    at = AppendText(message, at, sizeof message,
                    g_ending ? "\nthe process crashed while ending, after the run (" : "\nthe mod crashed (");
    at = AppendText(message, at, sizeof message, SignalName(signalNumber));
    at = AppendText(message, at, sizeof message, ") at ");
    unsigned long seconds = static_cast<unsigned long>(g_crashSeconds);
    at = AppendNumber(message, at, sizeof message, seconds / 60, 2);
    at = AppendText(message, at, sizeof message, ":");
    at = AppendNumber(message, at, sizeof message, seconds % 60, 2);
    at = AppendText(message, at, sizeof message, ".");
    at = AppendNumber(message, at, sizeof message, static_cast<unsigned long>(g_crashMillis), 3);
    at = AppendText(message, at, sizeof message, " frame ");
    at = AppendNumber(message, at, sizeof message, static_cast<unsigned long>(g_crashFrame), 1);
    if (g_crashLine > 0) {
        at = AppendText(message, at, sizeof message, ", scenario line ");
        at = AppendNumber(message, at, sizeof message, static_cast<unsigned long>(g_crashLine), 1);
    }
    at = AppendText(message, at, sizeof message, "\n");
    // The report goes out through write() before the stdio flush, so it is already delivered if
    // flushing faults on damaged state. Using both streams keeps it visible when one of them is
    // redirected.
    ssize_t ignored = write(STDOUT_FILENO, message, at);
    ignored = write(STDERR_FILENO, message, at);
    (void)ignored;
    // Best effort: the command log and the trace up to the crash are what explain it.
    std::fflush(nullptr);
    // _exit skips exit handlers and static destructors, which would otherwise run on the state the
    // crash left behind. It does not flush stdio either, hence the explicit flush before it.
    _exit(kCrashExitStatus);
}

}  // namespace

void InstallCrashGuard() {
    // Static, because the handler uses this memory long after the function has returned. After a
    // stack overflow the normal stack has no room left for a handler. The alternate stack belongs
    // to the thread that makes this call.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = OnCrash;
    // Without this flag the handler would run on the normal stack and the alternate one would go
    // unused.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signalNumber, &action, nullptr);
}

void SetCrashPhaseEnding() { g_ending = 1; }

// A time of 65432 ms is stored as 65 seconds and 432 milliseconds, which the handler prints as
// 01:05.432.
void SetCrashPosition(uint32_t frame, uint64_t timeMs, int scenarioLine) {
    g_crashFrame = sig_atomic_t(frame);
    g_crashSeconds = sig_atomic_t(timeMs / 1000);
    g_crashMillis = sig_atomic_t(timeMs % 1000);
    g_crashLine = scenarioLine;
}

}  // namespace emu::sim
