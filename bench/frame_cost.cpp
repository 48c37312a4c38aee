// The mod's cost per frame in a crowded street: the mod loaded against the stand-in platform in
// one process, the player on duty among the given numbers of peds and vehicles, and a stretch of
// steady frames after a warm-up. Run alone it reports the heap allocations of those frames; run
// under callgrind (bench/frame_cost.sh) the instructions of each frame, split into the mod's own
// code and the script commands it runs.
//
//   frame_cost [--features] PEDS VEHICLES [FRAMES]
//
// PEDS counts every ped of the pool, the player's included (at most 140); VEHICLES at most 110.
// With --features the street is the scene of a busy patrol: the player in his patrol car with three
// partners, following a fleeing car that five backup cars and the police helicopter pursue, an
// accepted dispatch call on its way and the radio window open. The pools are then filled with the
// street's peds and vehicles up to the numbers given.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "audio/radio_window.h"
#include "bench/callgrind_marks.h"
#include "callouts/callouts.h"
#include "emulator/game/game.h"
#include "emulator/game/world.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "host/mod_entry.h"
#include "support/backup_units.h"
#include "support/chase.h"
#include "support/criminals.h"
#include "support/partners.h"
#include "support/police_vehicles.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

long g_allocations = 0;
bool g_counting = false;

constexpr uint32_t kFrameMs = 33;
constexpr int kWarmUpFrames = 150;  // first update, every record's first update, the widgets
constexpr int kPedModel = 20;
constexpr int kCarModel = 400;
constexpr int kPatrolCarModel = 596;
constexpr int kHelicopterModel = 497;
constexpr int kOfficerSkin = 280;
constexpr int kPartners = 3;
constexpr int kBackupCars = 5;
// Long enough for the backup to catch up with the chase and every 3 s search to have run.
constexpr int kFeaturesWarmUpFrames = 900;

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
    emu::menu::Instance().AdvanceAudio(kFrameMs);
    g_counting = true;
    ModFrame();
    g_counting = false;
}

void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
}

PoliceVehicleData Unit(const char* name, int model, int occupants) {
    PoliceVehicleData unit;
    unit.name = name;
    unit.vehicleModelId = model;
    unit.pedSkinId = kOfficerSkin;
    unit.occupants = occupants;
    unit.chance = 1.0f;
    return unit;
}

// Each unit is made once its models are in: one request at a time.
void SpawnBackupAndWait(PoliceVehicleData* unit) {
    const size_t before = BackupUnits::backupVehicles.size();
    BackupUnits::SpawnBackupUnit(unit);
    for (int i = 0; i < 60 && BackupUnits::backupVehicles.size() == before; ++i) Frame();
}

bool SetUpFeatures() {
    if (!emu::menu::Instance().TapWidgetByTexture("widget_vest.png")) return false;  // on duty
    RunFrames(30);
    PoliceVehicles::vehicles.assign(1, Unit("Viatura", kPatrolCarModel, 2));
    PoliceVehicles::helicopters.assign(1, Unit("Aguia", kHelicopterModel, 2));

    const int player = game().PlayerPed();
    const int patrolCar = game().CreateVehicle(kPatrolCarModel, AroundPlayer(0, 4.0f, 0.0f), 0.0f);
    game().PutPedInVehicle(player, patrolCar, 0);
    for (int i = 0; i < kPartners; ++i) {
        const size_t before = g_allPartners.size();
        Partners::SpawnPartner(Peds::GetPed(player)->GetPosition());
        for (int frame = 0; frame < 60 && g_allPartners.size() == before; ++frame) Frame();
        if (g_allPartners.size() == before) return false;
        game().PutPedInVehicle(g_allPartners.back()->ref, patrolCar, i + 1);
    }

    // The car ahead flees with two men inside; the player follows it.
    const emu::game::Vec3 at = game().PedPosition(player);
    const int fleeing = game().CreateVehicle(kCarModel, game().NearestCarNode({at.x, at.y + 20.0f, at.z}), 0.0f);
    game().PutPedInVehicle(game().CreatePed(4, kPedModel, at), fleeing, 0);
    game().PutPedInVehicle(game().CreatePed(4, kPedModel, at), fleeing, 1);
    RunFrames(2);
    Vehicle* fleeingRecord = Vehicles::GetVehicle(fleeing);
    if (fleeingRecord == nullptr) return false;
    Chase::StartChaseWithVehicle(fleeingRecord);
    if (Criminals::GetCriminals().empty()) return false;
    game().FollowVehicle(patrolCar, fleeing, 15.0f, 30.0f);

    for (int i = 0; i < kBackupCars; ++i) SpawnBackupAndWait(&PoliceVehicles::vehicles[0]);
    SpawnBackupAndWait(&PoliceVehicles::helicopters[0]);
    if (BackupUnits::backupVehicles.size() != size_t(kBackupCars + 1)) return false;

    // A dispatch call accepted: the player is on his way to the scene.
    Callouts::Initialize();
    g_calloutToAccept = CalloutRegistry::m_callouts.front();
    Callouts::AcceptCallout();
    RadioWindow::Toggle();
    RunFrames(30);
    return true;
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
    if (features && !SetUpFeatures()) {
        std::fprintf(stderr, "frame_cost: the features did not come up\n");
        return 1;
    }
    FillStreet(peds - int(game().Peds().size()) + 1, vehicles - int(game().Vehicles().size()));
    RunFrames(features ? kFeaturesWarmUpFrames : kWarmUpFrames);
    emu::log::ClearLines();

    std::vector<long> perFrame;
    perFrame.reserve(size_t(frames));
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i) {
        const long before = g_allocations;
        Frame();
        CALLGRIND_DUMP_STATS_AT("frame");
        perFrame.push_back(g_allocations - before);
    }
    long allocations = 0, most = 0;
    for (long count : perFrame) {
        allocations += count;
        if (count > most) most = count;
    }

    std::printf("peds %zu vehicles %zu frames %d allocations %ld most %ld\n", game().Peds().size(),
                game().Vehicles().size(), frames, allocations, most);
    if (features) {
        std::printf("suspects %zu backup units %zu partners %zu\n", Criminals::GetCriminals().size(),
                    BackupUnits::backupVehicles.size(), g_allPartners.size());
    }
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
