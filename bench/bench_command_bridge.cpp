// Cost of one script command from the mod's call to the game's handler and back: the encoder,
// the emulated script machine's decoder and the result copy-back. Each command runs twice side by
// side: through the bridge (CommandByID) and as its floor, the same bytes encoded once by hand and
// handed to the game's command processor by one direct call, with the results read straight from
// the record. The summary at the end gives the bridge's time over its floor's; times on a shared
// machine wander, bench/bridge_cost.sh counts the instructions of the same pairs. The per-command
// path must not allocate, so the allocation counter reports allocations per command as well.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/hand_encoded.h"
#include "bridge/opcode_caller.h"
#include "emulator/game/game.h"

namespace {

int Player() {
    static bool done = false;
    if (!done) {
        emu::game::Game::Instance().Reset(1);
        done = true;
    }
    return emu::game::Game::Instance().PlayerPed();
}

void ReportAllocations(benchmark::State& state, long before) {
    state.counters["allocs/cmd"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
}

void BM_Condition_Bridge(benchmark::State& state) {
    const int player = Player();
    const long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(CommandByID(0x00DF, player));
    ReportAllocations(state, before);
}
BENCHMARK(BM_Condition_Bridge);

void BM_Condition_Floor(benchmark::State& state) {
    HandEncoded command(0x00DF);
    command.Int(Player());
    for (auto _ : state) benchmark::DoNotOptimize(command.Run());
}
BENCHMARK(BM_Condition_Floor);

void BM_Position_Bridge(benchmark::State& state) {
    const int player = Player();
    const long before = g_allocations.load();
    for (auto _ : state) {
        float x = 0, y = 0, z = 0;
        CommandByID(0x04C4, player, 0.0f, 0.0f, 0.0f, &x, &y, &z);
        benchmark::DoNotOptimize(x + y + z);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_Position_Bridge);

void BM_Position_Floor(benchmark::State& state) {
    HandEncoded command(0x04C4);
    command.Int(Player()).Float(0.0f).Float(0.0f).Float(0.0f).Result(0).Result(1).Result(2);
    for (auto _ : state) {
        command.Run();
        float x, y, z;
        const int32_t bits[3] = {command.Local(0), command.Local(1), command.Local(2)};
        std::memcpy(&x, &bits[0], 4);
        std::memcpy(&y, &bits[1], 4);
        std::memcpy(&z, &bits[2], 4);
        benchmark::DoNotOptimize(x + y + z);
    }
}
BENCHMARK(BM_Position_Floor);

void BM_Text_Bridge(benchmark::State& state) {
    const int player = Player();
    const long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(CommandByID(0x0611, player, "handsup"));
    ReportAllocations(state, before);
}
BENCHMARK(BM_Text_Bridge);

void BM_Text_Floor(benchmark::State& state) {
    HandEncoded command(0x0611);
    command.Int(Player()).Text("handsup");
    for (auto _ : state) benchmark::DoNotOptimize(command.Run());
}
BENCHMARK(BM_Text_Floor);

// Prints the usual table, then each bridge's time over its floor's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nbridge over floor (CPU time per command):\n");
        for (const char* command : {"Condition", "Position", "Text"}) {
            const std::string name = std::string("BM_") + command;
            const auto bridge = m_times.find(name + "_Bridge");
            const auto floor = m_times.find(name + "_Floor");
            if (bridge == m_times.end() || floor == m_times.end() || floor->second <= 0) continue;
            std::printf("  %-10s %.2fx  (%.1f ns over %.1f ns)\n", command, bridge->second / floor->second,
                        bridge->second, floor->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
