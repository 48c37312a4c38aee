// The menu library's WAV reader: any bytes give a clear refusal or a consistent format.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "emulator/menu/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/corvane-fuzz-wav-" + std::to_string(::getpid()) + ".wav";
    {
        // The inner block ends the stream's life, so the bytes are flushed and the file closed
        // before the reader opens it.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    emu::menu::WavInfo info;
    std::string error;
    if (emu::menu::ReadWavInfo(path, info, &error)) {
        if (info.channels == 0 || info.sampleRate == 0 || info.byteRate == 0) std::abort();
        // A WAV header states its own data length and can claim more than exists; an accepted
        // length must fit in the input.
        if (info.dataBytes > size) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
