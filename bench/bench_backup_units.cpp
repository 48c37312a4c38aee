// Cost of the backup crews in a chase: one frame of the behaviours' pass and the backup units'
// update with 1, 2 and 5 cars of two officers each around a stopped suspect car, in commands and
// allocations per frame. The cost should grow with the number of officers and nothing else.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bench/allocation_counter.h"
#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "host/corvane_globals.h"
#include "host/mod_entry.h"
#include "support/ai_controller.h"
#include "support/backup_units.h"
#include "support/criminals.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

emu::game::Game& TheGame() { return emu::game::Game::Instance(); }

void Frame() {
    emu::menu::Menu& menu = emu::menu::Instance();
    menu.BeginFrame();
    TheGame().AdvanceFrame(33);
    menu.RaiseGameUpdate(33);
    menu.RaiseDraw();
    menu.RaisePostDrawRadar();
    menu.RaiseWidgetsUpdate();
}

// Booted once for all the runs.
void Boot() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    TheGame().Reset(5);
    TheGame().SetPopulation(false);
    emu::menu::Install();
    emu::menu::Instance().Reset();
    OnModPreLoad();
    OnModLoad();
    emu::menu::Instance().RaisePlayerReady();
    Frame();
}

// A suspect in a stopped car and `units` backup cars 30 m behind it, their crews at work. What an
// earlier run made is removed first.
void Scene(int units) {
    for (int vehicle : TheGame().Vehicles()) g_vehiclesToDestroy.push_back(vehicle);
    for (int ped : TheGame().Peds())
        if (ped != TheGame().PlayerPed()) g_pedsToDestroy.push_back(ped);
    Frame();
    Frame();
    const emu::game::Vec3 spot{500.0f, 500.0f, 10.0f};
    TheGame().SetPedPosition(TheGame().PlayerPed(), spot);
    const int suspectCar = TheGame().CreateVehicle(400, {spot.x, spot.y + 20.0f, spot.z}, 0.0f);
    const int suspect = TheGame().CreatePed(4, 20, spot, 0.0f, true);
    TheGame().PutPedInVehicle(suspect, suspectCar, 0);
    Frame();
    Criminals::AddCriminal(Peds::GetPed(suspect));
    for (int unit = 0; unit < units; ++unit) {
        const emu::game::Vec3 at{spot.x + 8.0f * float(unit + 1), spot.y - 30.0f, spot.z};
        const int car = TheGame().CreateVehicle(596, at, 0.0f);
        for (int seat = 0; seat < 2; ++seat) {
            const int officer = TheGame().CreatePed(23, 280, at, 0.0f, true);
            TheGame().PutPedInVehicle(officer, car, seat);
        }
        Frame();
        BackupUnits::AddVehicleAsBackup(Vehicles::GetVehicle(car), false);
    }
    // Past the first target search, so that the crews are at work.
    for (int frame = 0; frame < 120; ++frame) Frame();
}

void BM_BackupCrewsPerFrame(benchmark::State& state) {
    Boot();
    Scene(static_cast<int>(state.range(0)));
    g_deltaTime = 33;
    const long allocationsBefore = g_allocations.load();
    const uint64_t commandsBefore = TheGame().CommandsExecuted();
    for (auto _ : state) {
        BackupUnits::Update();
        AIController::Update();
    }
    const double frames = double(state.iterations());
    state.counters["allocs/frame"] = benchmark::Counter(double(g_allocations.load() - allocationsBefore) / frames);
    state.counters["commands/frame"] =
        benchmark::Counter(double(TheGame().CommandsExecuted() - commandsBefore) / frames);
    state.counters["officers"] = double(2 * state.range(0));
}
BENCHMARK(BM_BackupCrewsPerFrame)->Arg(1)->Arg(2)->Arg(5);

}  // namespace

BENCHMARK_MAIN();
