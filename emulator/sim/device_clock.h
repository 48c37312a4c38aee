// The device's clock as the mod reads it. The simulator stands in for the device, so it answers
// the C library's time() for every library it loads: the real time, or a fixed date that moves on
// with the game's time (a scenario's "clock" line). The symbol is exported from corvane-sim
// (exported_symbols.list), which the dynamic linker searches before the C library.
#pragma once

#include <cstdint>
#include <optional>

namespace emu::sim {

// Seconds since 1970 (UTC) at game time 0; unset: the real clock.
void SetDeviceClock(std::optional<int64_t> secondsAtStart);

}  // namespace emu::sim
