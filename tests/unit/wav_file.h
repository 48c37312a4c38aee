// Small playable WAV files for the tests of clips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

// A mono 8-bit PCM file at 8000 Hz: the length in ms is the number of sample bytes / 8.
inline void WriteWav(const std::filesystem::path& path, uint32_t lengthMs) {
    std::filesystem::create_directories(path.parent_path());
    const uint32_t dataBytes = lengthMs * 8;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.put(char(v));
        out.put(char(v >> 8));
    };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(8000);  // sample rate
    u32(8000);  // byte rate
    u16(1);     // block size
    u16(8);     // bits per sample
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < dataBytes; ++i) out.put(char(0x80));
}
