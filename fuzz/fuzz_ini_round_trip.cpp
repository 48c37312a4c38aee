// The INI reader: any bytes parse; what was accepted, written back and read again, gives every
// section, key and value unchanged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/ini_reader_writer.h"

namespace {

// The process id keeps fuzzers that run side by side from overwriting each other's file; the
// static builds the path once per process.
std::string ScratchPath() {
    static const std::string path = "/tmp/corvane-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
    return path;
}

void Require(bool condition, const char* what, const std::string& section, const std::string& key) {
    if (condition) return;
    std::fprintf(stderr, "round trip lost %s: section [%s] key '%s'\n", what, section.c_str(), key.c_str());
    std::abort();
}

}  // namespace

// libFuzzer looks this entry point up by its unmangled name, hence the C linkage. The string takes
// pointer and length, so zero bytes inside the input reach the parser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniReaderWriter first;
    first.LoadFromString(std::string(reinterpret_cast<const char*>(data), size));

    // The typed getters on every key must cope with whatever text the value holds.
    for (const auto& [section, pairs] : first.Sections()) {
        for (const auto& [key, value] : pairs) {
            (void)first.GetInt(section, key, 0);
            (void)first.GetBool(section, key, false);
            (void)first.GetDouble(section, key, 0.0);
        }
    }

    if (!first.SaveToFile(ScratchPath())) std::abort();
    IniReaderWriter second;
    if (!second.LoadFromFile(ScratchPath())) std::abort();

    for (const auto& [section, pairs] : first.Sections()) {
        const auto found = second.Sections().find(section);
        // A section without keys may vanish on the way through the file; one that held pairs has
        // to come back.
        Require(found != second.Sections().end() || pairs.empty(), "a section", section, "");
        for (const auto& [key, value] : pairs) {
            // The fallback is longer than the value and so can never equal it: if the key is lost,
            // Get hands back the fallback and the comparison fails.
            const std::string missing = value + "\x01missing";
            Require(second.Get(section, key, missing) == value, "a value", section, key);
        }
    }
    // The pass above cannot see keys that exist only in the second reader, so the comparison is
    // repeated in the other direction.
    for (const auto& [section, pairs] : second.Sections()) {
        for (const auto& [key, value] : pairs) {
            Require(first.Get(section, key, value + "\x01") == value, "nothing: a key appeared", section, key);
        }
    }
    return 0;
}
