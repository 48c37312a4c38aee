// The Android log function the mod writes to. On the device it comes from the NDK's liblog; on the
// desktop from the stand-in liblog.so, which declares it through this same header.
#pragma once

#if defined(__ANDROID__)
#include <android/log.h>
#else
enum AndroidLogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT,
};

extern "C" int __android_log_write(int priority, const char* tag, const char* text);
#endif
