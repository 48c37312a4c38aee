// The mod's settings.ini: any bytes load, and every setting ends inside its sensible range.
#include <cmath>
#include <cstdlib>

#include "fuzz_mod_folder.h"
#include "host/corvane_globals.h"
#include "settings/mod_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteModFile("settings.ini", data, size);
    // The loader leaves its results in globals, which is why the checks below read those and not a
    // return value.
    modData->LoadSettings();
    const float chances[] = {CHANCE_BEEING_WANTED_BY_JUSTICE, CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR,
                             CHANCE_CRIMINAL_KILL_COPS};
    for (float chance : chances) {
        // Written as a negated range so that NaN fails too; testing for below 0 or above 1 would
        // let it through.
        if (!(chance >= 0.0f && chance <= 1.0f)) std::abort();
    }
    // Zero is accepted for these four; only a negative value fails.
    if (CHASE_VEHICLE_MAX_SPEED < 0 || CHASE_POLICE_MAX_SPEED < 0 || CHASE_MIN_TIME_TO_SURRENDER < 0 ||
        g_secondsBetweenCallouts < 0) {
        std::abort();
    }
    if (!std::isfinite(g_widgetsStartPosition.x) || !std::isfinite(g_widgetsStartPosition.y)) std::abort();
    return 0;
}
