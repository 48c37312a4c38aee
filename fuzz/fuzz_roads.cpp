// The road list as the mod loads it at the first update: the bytes are the mod folder's
// "roads/roads.dat", whose lines may name clips in "roads/audios/" (a playable one, the input
// itself as a clip, or none), then the nearest road is looked for. Every road loaded lies in the
// world with a group of its own, and the nearest-road search finds a road at distance 0 from each
// road's own point.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "audio/audio_collection.h"
#include "audio/audio_variation_group.h"
#include "emulator/menu/menu.h"
#include "fuzz_mod_folder.h"
#include "host/common_types.h"
#include "host/corvane_globals.h"
#include "support/backup_units.h"
#include "support/roads.h"

namespace {

// A one-second mono 8-bit PCM file at 8000 Hz.
std::string PlayableWav() {
    std::string wav = "RIFF";
    auto u32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&wav](uint16_t v) {
        wav += static_cast<char>(v);
        wav += static_cast<char>(v >> 8);
    };
    u32(36 + 8000);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    wav += "data";
    u32(8000);
    wav += std::string(8000, '\x80');
    return wav;
}

bool InTheWorld(const CVector& point) {
    const float limit = Roads::MAX_ROAD_COORDINATE;
    return std::fabs(point.x) <= limit && std::fabs(point.y) <= limit && point.z == 0.0f;
}

// Frees the groups this input's roads made, so that one input's roads do not outlive it.
void ForgetRoads() {
    std::set<AudioVariationGroup*> groups;
    for (const Road& road : g_roads) groups.insert(road.audio);
    for (auto entry = g_audioGroups.begin(); entry != g_audioGroups.end();) {
        entry = groups.count(entry->second) != 0 ? g_audioGroups.erase(entry) : std::next(entry);
    }
    for (AudioVariationGroup* group : groups) delete group;
    g_roads.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = [] {
        emu::menu::Install();
        menuTrell = &emu::menu::Instance();
        const std::string wav = PlayableWav();
        fuzz::WriteModFile("assets/roads/audios/good.wav", reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
        return true;
    }();
    (void)prepared;
    // The clips of the last input go with the menu library's state.
    emu::menu::Instance().Reset();
    fuzz::WriteModFile("assets/roads/audios/input.wav", data, size);
    fuzz::WriteModFile("assets/roads/roads.dat", data, size);

    BackupUnits::InitializeRoads();

    for (const Road& road : g_roads) {
        if (!InTheWorld(road.position) || road.audio == nullptr || road.audio->audios.size() > 1) std::abort();
        const Road* nearest = Roads::Nearest(road.position);
        if (nearest == nullptr || Distance(nearest->position, road.position) != 0.0) std::abort();
        // The first of equally near roads wins: none before it is at the same point.
        if (nearest > &road) std::abort();
    }
    const Road* fromOrigin = Roads::Nearest(CVector(0.0f, 0.0f, 0.0f));
    if ((fromOrigin == nullptr) != g_roads.empty()) std::abort();
    ForgetRoads();
    return 0;
}
