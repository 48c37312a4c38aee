// Call files: any bytes in a file of the "callouts" folder give no call or a call the scene can
// play: finite points, counts within their limits, seats only with a vehicle, fights between
// suspects that exist, clips only from inside the assets folder.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "callouts/callout_files.h"
#include "fuzz_mod_folder.h"

namespace {

bool Finite(const CVector& at) { return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z); }

bool InsideAssets(const std::string& path) {
    const std::filesystem::path relative(path);
    if (relative.is_absolute()) return false;
    for (const auto& part : relative) {
        if (part == "..") return false;
    }
    return true;
}

bool Playable(const CalloutDefinition& call) {
    if (call.announcement.IsEmpty()) return false;
    if (!InsideAssets(call.clip) || !InsideAssets(call.clipFolder)) return false;
    if (call.place == CalloutPlace::Points && call.points.empty()) return false;
    for (const CVector& point : call.points) {
        if (!Finite(point)) return false;
    }
    if (call.nearest < 1 || call.roadWithin < 0 || !(call.arrivalRadius >= 1.0f)) return false;
    if (call.suspects.empty() && !call.vehicle.present) return false;
    int total = 0;
    for (const CalloutSuspect& suspect : call.suspects) {
        total += suspect.count;
        if (suspect.count < 1 || !std::isfinite(suspect.spawnRadius) || suspect.spawnRadius < 0.0f) return false;
        const bool seated =
            suspect.placement == SuspectPlacement::Driver || suspect.placement == SuspectPlacement::Passenger;
        if (seated && !call.vehicle.present) return false;
        if (suspect.attacks < 0 || static_cast<size_t>(suspect.attacks) > call.suspects.size()) return false;
        if (suspect.weapon > 0 && suspect.weaponModel <= 0) return false;
        if (suspect.surrenderChance > 1.0 || suspect.fightChance > 1.0) return false;
    }
    return total <= 20;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteModFile("callouts/fuzzed.ini", data, size);
    const std::optional<CalloutDefinition> call = CalloutFiles::ReadFile(path);
    if (call && !Playable(*call)) std::abort();
    return 0;
}
