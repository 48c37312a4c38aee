// The mod's cost per frame in a crowded street: the mod loaded against the stand-in platform in
// one process, the player on duty among the given numbers of peds and vehicles, and a stretch of
// steady frames after a warm-up. Run alone it reports the heap allocations of those frames; run
// under callgrind (bench/frame_cost.sh) the instructions of each frame, split into the mod's own
// code and the script commands it runs.
//
//   frame_cost PEDS VEHICLES [FRAMES]
//
// PEDS counts every ped of the pool, the player's included (at most 140); VEHICLES at most 110.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/callgrind_marks.h"
#include "emulator/game/game.h"
#include "emulator/game/world.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "host/mod_entry.h"

namespace {

long g_allocations = 0;
bool g_counting = false;

constexpr uint32_t kFrameMs = 33;
constexpr int kWarmUpFrames = 150;  // first update, every record's first update, the widgets
constexpr int kPedModel = 20;
constexpr int kCarModel = 400;

emu::game::Game& game() { return emu::game::Game::Instance(); }

emu::game::Vec3 AroundPlayer(int index, float nearest, float spread) {
    const emu::game::Vec3 player = game().PedPosition(game().PlayerPed());
    const float angle = float(index) * 2.39996f;  // the golden angle: no two on one line
    const float distance = nearest + spread * float(index % 17) / 16.0f;
    return {player.x + distance * std::cos(angle), player.y + distance * std::sin(angle), player.z};
}

// Every other ped drives one of the vehicles while there are vehicles left; the others walk.
void FillStreet(int peds, int vehicles) {
    std::vector<int> cars;
    for (int i = 0; i < vehicles; ++i)
        cars.push_back(game().CreateVehicle(kCarModel, AroundPlayer(i, 8.0f, 150.0f), 0.0f));
    size_t nextCar = 0;
    for (int i = 1; i < peds; ++i) {
        const int ped = game().CreatePed(4, kPedModel, AroundPlayer(i + 500, 3.0f, 120.0f));
        if (i % 2 == 0 && nextCar < cars.size()) game().PutPedInVehicle(ped, cars[nextCar++], 0);
    }
}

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
    g_counting = true;
    ModFrame();
    g_counting = false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: frame_cost PEDS VEHICLES [FRAMES]\n");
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
    FillStreet(peds, vehicles);
    for (int i = 0; i < kWarmUpFrames; ++i) Frame();
    emu::log::ClearLines();

    const long before = g_allocations;
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i) {
        Frame();
        CALLGRIND_DUMP_STATS_AT("frame");
    }
    const long allocations = g_allocations - before;

    std::printf("peds %zu vehicles %zu frames %d allocations %ld\n", game().Peds().size(), game().Vehicles().size(),
                frames, allocations);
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
