// The mod's cost per frame in a crowded street: the mod loaded against the stand-in platform in
// one process, the player on duty among the given numbers of peds and vehicles, and a stretch of
// steady frames after a warm-up. Run alone it reports the heap allocations of those frames; run
// under callgrind (bench/frame_cost.sh) the instructions of each frame, split into the mod's own
// code and the script commands it runs. The allocations are counted over a second stretch of as
// many frames, after the one callgrind counts.
//
//   frame_cost [--features] PEDS VEHICLES [FRAMES]
//
// PEDS counts every ped of the pool, the player's included (at most 140); VEHICLES at most 110.
// With --features the street is the scene of a busy patrol: the player in his patrol car with three
// partners, following a fleeing car that five backup cars and the police helicopter pursue, an
// accepted dispatch call on its way and the radio window open. The pools are then filled with the
// street's peds and vehicles up to the numbers given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bench/busy_patrol.h"
#include "bench/callgrind_marks.h"
#include "emulator/game/game.h"
#include "emulator/game/world.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "host/logger.h"
#include "host/mod_entry.h"

namespace {

long g_allocations = 0;
bool g_counting = false;

constexpr uint32_t kFrameMs = 33;
constexpr int kWarmUpFrames = 150;  // first update, every record's first update, the widgets

emu::game::Game& game() { return emu::game::Game::Instance(); }

// What the menu library raises in one frame of the game, and nothing of the emulated world.
__attribute__((noinline)) void ModFrame() {
    emu::menu::Menu& menu = emu::menu::Instance();
    menu.RaiseGameUpdate(kFrameMs);
    menu.RaiseDraw();
    menu.RaisePostDrawRadar();
    menu.RaiseWidgetsUpdate();
}

void Frame() {
    emu::menu::Instance().BeginFrame();
    game().AdvanceFrame(kFrameMs);
    emu::menu::Instance().AdvanceAudio(kFrameMs);
    g_counting = true;
    ModFrame();
    g_counting = false;
}

// The mod's allocations in a stretch of frames; the lines it logs are written nowhere meanwhile,
// since the stand-in log and the menu library's debug output keep a copy of each in memory of
// their own (the device's log does not).
void CountAllocations(int frames, long& allocations, long& most) {
    logger->ToggleOutput(false);
    allocations = 0;
    most = 0;
    for (int i = 0; i < frames; ++i) {
        const long before = g_allocations;
        Frame();
        const long made = g_allocations - before;
        allocations += made;
        if (made > most) most = made;
    }
    logger->ToggleOutput(true);
}

}  // namespace

int main(int argc, char** argv) {
    const bool features = argc > 1 && std::strcmp(argv[1], "--features") == 0;
    if (features) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: frame_cost [--features] PEDS VEHICLES [FRAMES]\n");
        return 2;
    }
    const int peds = std::atoi(argv[1]);
    const int vehicles = std::atoi(argv[2]);
    const int frames = argc > 3 ? std::atoi(argv[3]) : 60;
    if (peds < 1 || peds > int(emu::game::kPedPoolSize) || vehicles < 0 ||
        vehicles > int(emu::game::kVehiclePoolSize) || frames < 1) {
        std::fprintf(stderr, "frame_cost: 1 to %zu peds, 0 to %zu vehicles, at least one frame\n",
                     emu::game::kPedPoolSize, emu::game::kVehiclePoolSize);
        return 2;
    }

    std::srand(1);
    game().Reset(1);
    emu::menu::Install();
    emu::menu::Instance().Reset();
    OnModPreLoad();
    OnModLoad();
    emu::menu::Instance().RaisePlayerReady();
    Frame();
    if (features && !busy_patrol::SetUp(Frame)) {
        std::fprintf(stderr, "frame_cost: the busy patrol did not come up\n");
        return 1;
    }
    busy_patrol::FillStreet(peds, vehicles);
    for (int i = 0; i < (features ? busy_patrol::kWarmUpFrames : kWarmUpFrames); ++i) Frame();
    emu::log::ClearLines();

    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i) {
        Frame();
        CALLGRIND_DUMP_STATS_AT("frame");
    }
    long allocations = 0, most = 0;
    CountAllocations(frames, allocations, most);
    if (features && !busy_patrol::IsUnderWay()) {
        std::fprintf(stderr, "frame_cost: the busy patrol came apart\n");
        return 1;
    }

    std::printf("peds %zu vehicles %zu frames %d allocations %ld most %ld\n", game().Peds().size(),
                game().Vehicles().size(), frames, allocations, most);
    for (const auto& error : game().ProtocolErrors()) std::printf("protocol error: %s\n", error.reason.c_str());
    return game().ProtocolErrors().empty() ? 0 : 1;
}

// Counts every allocation made while the mod handles a frame (and whatever it calls).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
