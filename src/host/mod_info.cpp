/*
 * Holds the static record behind the exported pointer and fills it from plain texts. The numbers
 * are parsed from the stored version field, so they match the text even when it was cut.
 */
#include "host/mod_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static ModInfoRecord s_modInfo;
ModInfoRecord* modinfo __attribute__((visibility("default"))) = &s_modInfo;

template <size_t N>
static void CopyField(char (&field)[N], const char* text) {
    // Clearing first guarantees the terminator and removes the rest of a longer earlier text; a
    // null text leaves the field empty.
    std::memset(field, 0, N);
    if (text != nullptr) std::strncpy(field, text, N - 1);
}

static void LowerCaseAscii(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
    }
}

static void ParseVersion(ModInfoRecord& record, const char* version) {
    unsigned short major = 0, minor = 0, revision = 0, build = 0;
    // Tries four numbers, then three, then two, then one, resetting what a shorter form lacks.
    // "1.1.0" matches three here, so build becomes 0 and the next scan succeeds; "2" falls through
    // to atoi and gives 2.0.0.0.
    if (std::sscanf(version, "%hu.%hu.%hu.%hu", &major, &minor, &revision, &build) < 4) {
        build = 0;
        if (std::sscanf(version, "%hu.%hu.%hu", &major, &minor, &revision) < 3) {
            revision = 0;
            if (std::sscanf(version, "%hu.%hu", &major, &minor) < 2) {
                major = static_cast<unsigned short>(std::atoi(version));
                minor = 0;
            }
        }
    }
    record.major = major;
    record.minor = minor;
    record.revision = revision;
    record.build = build;
}

void FillModInfo(ModInfoRecord& record, const char* id, const char* name, const char* version, const char* author) {
    CopyField(record.id, id);
    LowerCaseAscii(record.id);
    CopyField(record.name, name);
    CopyField(record.version, version);
    CopyField(record.author, author);
    ParseVersion(record, record.version);
}
