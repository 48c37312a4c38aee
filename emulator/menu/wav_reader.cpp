// Reads the format of a PCM WAV file from its RIFF chunks. The samples themselves are never
// decoded: the clip's length is all the simulated audio needs.
#include <cstring>
#include <fstream>

#include "emulator/menu/menu.h"

namespace emu::menu {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// WAV numbers are little-endian: the bytes 10 00 (hex) give 16.
uint16_t ReadU16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t ReadU32(const unsigned char* bytes) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would overflow the sign bit when shifted by 24. The bytes 44 AC 00 00 (hex) give 44100.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Returns false so that a caller can store the reason and leave in one statement. error may be
// null when the caller doesn't want the reason.
bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

// The "fmt " chunk: PCM (plain or in the extensible wrapper) with consistent sizes.
bool ParseFormat(const unsigned char* chunk, uint32_t size, WavInfo& info, std::string* error) {
    // The fields read below end at byte 15. size is the length the chunk declares, which may
    // exceed the 40 bytes the caller holds in its buffer.
    if (size < 16) return Fail(error, "fmt chunk too short");
    uint16_t format = ReadU16(chunk);
    if (format == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose first two bytes
        // carry the real format code.
        if (size < 40) return Fail(error, "extensible fmt chunk too short");
        // The sub-format follows 16 bytes of common fields and 2 + 2 + 4 bytes of extension
        // fields, hence offset 24.
        format = ReadU16(chunk + 24);
    }
    if (format != kFormatPcm) return Fail(error, "not PCM (format " + std::to_string(format) + ")");
    info.channels = ReadU16(chunk + 2);
    info.sampleRate = ReadU32(chunk + 4);
    info.byteRate = ReadU32(chunk + 8);
    const uint16_t blockAlign = ReadU16(chunk + 12);
    info.bitsPerSample = ReadU16(chunk + 14);
    if (info.channels == 0 || info.sampleRate == 0) return Fail(error, "no channels or sample rate");
    // Leaves 8, 16, 24 and 32 bits, so the division by 8 below is exact.
    if (info.bitsPerSample == 0 || info.bitsPerSample % 8 != 0 || info.bitsPerSample > 32) {
        return Fail(error, "unsupported sample size " + std::to_string(info.bitsPerSample));
    }
    // One block holds one sample for each channel: 2 channels of 16 bits need 2 * 2 = 4 bytes.
    if (blockAlign != info.channels * (info.bitsPerSample / 8)) return Fail(error, "inconsistent block size");
    // The product is taken in 64 bits so that a huge sample rate can't wrap around and match by
    // accident. Since sample rate and block size are nonzero here, passing this test also
    // guarantees a nonzero byteRate, by which ReadWavInfo divides.
    if (info.byteRate != static_cast<uint64_t>(info.sampleRate) * blockAlign) {
        return Fail(error, "inconsistent byte rate");
    }
    return true;
}

}  // namespace

bool ReadWavInfo(const std::string& path, WavInfo& info, std::string* error) {
    // Clears results of an earlier call. After a failure info may still hold fields parsed before
    // the error, so it is meaningful only when true is returned.
    info = WavInfo{};
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(error, "cannot open");
    // The size is measured first because each chunk's declared length is checked against it; tellg
    // gives -1 on failure.
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    file.seekg(0, std::ios::beg);
    if (fileSize < 0) return Fail(error, "cannot read");

    unsigned char header[12];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
        return Fail(error, "not a WAV file (too short)");
    }
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return Fail(error, "not a WAV file");
    }

    bool haveFormat = false;
    bool haveData = false;
    std::streamoff offset = 12;
    // The two chunks may come in either order, with others between them; the walk stops as soon as
    // both are seen, so later chunks are not examined.
    while (!(haveFormat && haveData)) {
        unsigned char chunkHeader[8];
        // Fewer than 8 bytes left can't hold a chunk header. This ends the walk, and the checks
        // after the loop name the chunk that was not found.
        if (offset + 8 > fileSize) break;
        // Seeking to an absolute offset makes it irrelevant how much of the previous chunk was
        // read.
        file.seekg(offset);
        if (!file.read(reinterpret_cast<char*>(chunkHeader), sizeof chunkHeader)) break;
        const uint32_t chunkSize = ReadU32(chunkHeader + 4);
        const std::streamoff body = offset + 8;
        // The whole body must lie within the file, so dataBytes never claims more than is there.
        // The padding byte is not required, which admits a file ending right after an odd-sized
        // chunk.
        if (body + static_cast<std::streamoff>(chunkSize) > fileSize) {
            return Fail(error, "truncated chunk '" + std::string(reinterpret_cast<char*>(chunkHeader), 4) + "'");
        }
        if (std::memcmp(chunkHeader, "fmt ", 4) == 0) {
            unsigned char format[40] = {};
            // Reads at most the 40 bytes ParseFormat looks at; a longer chunk is cut here, while
            // its full declared size is still passed on for the length checks.
            const uint32_t wanted = chunkSize < sizeof format ? chunkSize : sizeof format;
            if (!file.read(reinterpret_cast<char*>(format), wanted)) return Fail(error, "cannot read fmt chunk");
            if (!ParseFormat(format, chunkSize, info, error)) return false;
            haveFormat = true;
        } else if (std::memcmp(chunkHeader, "data", 4) == 0) {
            info.dataBytes = chunkSize;
            haveData = true;
        }
        // Chunks are padded to an even size.
        offset = body + chunkSize + (chunkSize & 1u);
    }
    if (!haveFormat) return Fail(error, "no fmt chunk");
    if (!haveData) return Fail(error, "no data chunk");
    // Rounded down to whole milliseconds: 88200 bytes at 176400 bytes per second give 500. The
    // product needs 64 bits, as a 32-bit one would overflow from about 4.3 million bytes.
    info.lengthMs = static_cast<uint32_t>(static_cast<uint64_t>(info.dataBytes) * 1000u / info.byteRate);
    return true;
}

}  // namespace emu::menu
