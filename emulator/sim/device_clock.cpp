#include "device_clock.h"

#include <time.h>

#include "emulator/game/game.h"

namespace {

bool g_fixed = false;
int64_t g_secondsAtStart = 0;

}  // namespace

namespace emu::sim {

void SetDeviceClock(std::optional<int64_t> secondsAtStart) {
    g_fixed = secondsAtStart.has_value();
    g_secondsAtStart = secondsAtStart.value_or(0);
}

}  // namespace emu::sim

// Replaces the C library's time() in the process: the mod's date comes from here.
extern "C" time_t time(time_t* out) noexcept {
    time_t now = 0;
    if (g_fixed) {
        now = static_cast<time_t>(g_secondsAtStart + static_cast<int64_t>(emu::game::Game::Instance().TimeMs() / 1000));
    } else {
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        now = real.tv_sec;
    }
    if (out) *out = now;
    return now;
}
