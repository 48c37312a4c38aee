#include "free_play.h"

namespace emu::view {

namespace {

// At the foot of the base's stairs (its partner point is a few steps south), the car parked on
// the street in front.
constexpr const char* kFreePlayStart =
    "player at 1546 -1668 13.55 heading 180\n"
    "spawn vehicle 596 at 1552 -1668 13.55 heading 0 as patrol_car\n";

}  // namespace

emu::sim::Scenario FreePlayScenario() {
    emu::sim::ParseResult parsed = emu::sim::ParseScenario("free play", kFreePlayStart);
    emu::sim::Scenario scenario = parsed.acts.empty() ? emu::sim::Scenario{} : parsed.acts.front();
    scenario.name = "free play";
    return scenario;
}

}  // namespace emu::view
