// Cost of one script command from the mod's call to the game's handler and back: the encoder,
// the emulated script machine's decoder and the result copy-back. The per-command path must not
// allocate, so the allocation counter below reports allocations per command as well.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bridge/opcode_caller.h"
#include "emulator/game/game.h"

namespace {

std::atomic<long> g_allocations{0};

void ResetWorld() {
    static bool done = false;
    if (!done) {
        emu::game::Game::Instance().Reset(1);
        done = true;
    }
}

void BM_ConditionCommand(benchmark::State& state) {
    ResetWorld();
    const int player = emu::game::Game::Instance().PlayerPed();
    long before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandByID(0x00DF, player));
    }
    state.counters["allocs/cmd"] = benchmark::Counter(
        double(g_allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_ConditionCommand);

void BM_PositionWithThreeResults(benchmark::State& state) {
    ResetWorld();
    const int player = emu::game::Game::Instance().PlayerPed();
    long before = g_allocations.load();
    for (auto _ : state) {
        float x = 0, y = 0, z = 0;
        CommandByID(0x04C4, player, 0.0f, 0.0f, 0.0f, &x, &y, &z);
        benchmark::DoNotOptimize(x + y + z);
    }
    state.counters["allocs/cmd"] = benchmark::Counter(
        double(g_allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_PositionWithThreeResults);

void BM_TextArgument(benchmark::State& state) {
    ResetWorld();
    const int player = emu::game::Game::Instance().PlayerPed();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandByID(0x0611, player, "handsup"));
    }
}
BENCHMARK(BM_TextArgument);

}  // namespace

// Counting replacement of the global allocator; the compiler cannot see that new and delete below
// are a matching pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

BENCHMARK_MAIN();
