// Instructions per script command through the bridge and through its hand-encoded floor, for the
// condition, position and text commands of bench_command_bridge. Each of the six runs many times
// after a warm-up, between two callgrind dumps named after it; bench/bridge_cost.sh reads them.
#include <cstdio>
#include <cstring>

#include "bench/callgrind_marks.h"
#include "bench/hand_encoded.h"
#include "bridge/opcode_caller.h"
#include "emulator/game/game.h"

namespace {

constexpr int kWarmUp = 1000;
constexpr int kRuns = 10000;

template <typename Command>
__attribute__((noinline)) void Measure(const char* name, Command command) {
    for (int i = 0; i < kWarmUp; ++i) command();
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < kRuns; ++i) command();
    CALLGRIND_DUMP_STATS_AT(name);
}

volatile float g_sink = 0.0f;

}  // namespace

int main() {
    emu::game::Game::Instance().Reset(1);
    const int player = emu::game::Game::Instance().PlayerPed();

    HandEncoded condition(0x00DF);
    condition.Int(player);
    HandEncoded position(0x04C4);
    position.Int(player).Float(0.0f).Float(0.0f).Float(0.0f).Result(0).Result(1).Result(2);
    HandEncoded text(0x0611);
    text.Int(player).Text("handsup");

    Measure("condition bridge", [&] { g_sink = CommandByID(0x00DF, player) ? 1.0f : 0.0f; });
    Measure("condition floor", [&] { g_sink = condition.Run() ? 1.0f : 0.0f; });
    Measure("position bridge", [&] {
        float x = 0, y = 0, z = 0;
        CommandByID(0x04C4, player, 0.0f, 0.0f, 0.0f, &x, &y, &z);
        g_sink = x + y + z;
    });
    Measure("position floor", [&] {
        position.Run();
        float x, y, z;
        const int32_t bits[3] = {position.Local(0), position.Local(1), position.Local(2)};
        std::memcpy(&x, &bits[0], 4);
        std::memcpy(&y, &bits[1], 4);
        std::memcpy(&z, &bits[2], 4);
        g_sink = x + y + z;
    });
    Measure("text bridge", [&] { g_sink = CommandByID(0x0611, player, "handsup") ? 1.0f : 0.0f; });
    Measure("text floor", [&] { g_sink = text.Run() ? 1.0f : 0.0f; });
    std::printf("%d runs of each\n", kRuns);
    return emu::game::Game::Instance().ProtocolErrors().empty() ? 0 : 1;
}
