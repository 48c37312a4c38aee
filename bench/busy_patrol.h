// The crowded street of the frame-cost benchmark, and the busy patrol in it: the player in his
// patrol car with three partners, following a fleeing car that five backup cars and the police
// helicopter pursue, an accepted dispatch call on its way and the radio window open. Shared by
// bench/frame_cost.cpp and the allocation test, which play the same scenes.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "audio/radio_window.h"
#include "callouts/callouts.h"
#include "emulator/game/game.h"
#include "emulator/game/world.h"
#include "emulator/menu/menu.h"
#include "support/backup_units.h"
#include "support/chase.h"
#include "support/criminals.h"
#include "support/partners.h"
#include "support/police_vehicles.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace busy_patrol {

constexpr int kPedModel = 20;
constexpr int kCarModel = 400;
constexpr int kPatrolCarModel = 596;
constexpr int kHelicopterModel = 497;
constexpr int kOfficerSkin = 280;
constexpr int kPartners = 3;
constexpr int kBackupCars = 5;
// Long enough for the backup to catch up with the chase and every 3 s search to have run.
constexpr int kWarmUpFrames = 900;

inline emu::game::Game& Game() { return emu::game::Game::Instance(); }

inline emu::game::Vec3 AroundPlayer(int index, float nearest, float spread) {
    const emu::game::Vec3 player = Game().PedPosition(Game().PlayerPed());
    const float angle = float(index) * 2.39996f;  // the golden angle: no two on one line
    const float distance = nearest + spread * float(index % 17) / 16.0f;
    return {player.x + distance * std::cos(angle), player.y + distance * std::sin(angle), player.z};
}

// Peds and cars all around the player until the pools hold `peds` peds (the player's included)
// and `vehicles` vehicles, every other new ped at the wheel of a new car while there are cars.
inline void FillStreet(int peds, int vehicles) {
    std::vector<int> cars;
    const int newCars = vehicles - int(Game().Vehicles().size());
    for (int i = 0; i < newCars; ++i)
        cars.push_back(Game().CreateVehicle(kCarModel, AroundPlayer(i, 8.0f, 150.0f), 0.0f));
    size_t nextCar = 0;
    const int newPeds = peds - int(Game().Peds().size());
    for (int i = 1; i <= newPeds; ++i) {
        const int ped = Game().CreatePed(4, kPedModel, AroundPlayer(i + 500, 3.0f, 120.0f));
        if (i % 2 == 0 && nextCar < cars.size()) Game().PutPedInVehicle(ped, cars[nextCar++], 0);
    }
}

inline PoliceVehicleData Unit(const char* name, int model) {
    PoliceVehicleData unit;
    unit.name = name;
    unit.vehicleModelId = model;
    unit.pedSkinId = kOfficerSkin;
    unit.occupants = 2;
    unit.chance = 1.0f;
    return unit;
}

// Sets the patrol up on a mod that is loaded and player-ready, running frames through `frame`
// while it waits for models; false when some part did not come up.
template <typename RunFrame>
bool SetUp(RunFrame frame) {
    auto frames = [&frame](int count) {
        for (int i = 0; i < count; ++i) frame();
    };
    if (!emu::menu::Instance().TapWidgetByTexture("widget_vest.png")) return false;  // on duty
    frames(30);
    PoliceVehicles::vehicles.assign(1, Unit("Viatura", kPatrolCarModel));
    PoliceVehicles::helicopters.assign(1, Unit("Aguia", kHelicopterModel));

    const int player = Game().PlayerPed();
    const int patrolCar = Game().CreateVehicle(kPatrolCarModel, AroundPlayer(0, 4.0f, 0.0f), 0.0f);
    Game().PutPedInVehicle(player, patrolCar, 0);
    for (int i = 0; i < kPartners; ++i) {
        const size_t before = g_allPartners.size();
        Partners::SpawnPartner(Peds::GetPed(player)->GetPosition());
        for (int wait = 0; wait < 60 && g_allPartners.size() == before; ++wait) frame();
        if (g_allPartners.size() == before) return false;
        Game().PutPedInVehicle(g_allPartners.back()->ref, patrolCar, i + 1);
    }

    // The car ahead flees with two men inside; the player follows it.
    const emu::game::Vec3 at = Game().PedPosition(player);
    const int fleeing = Game().CreateVehicle(kCarModel, Game().NearestCarNode({at.x, at.y + 20.0f, at.z}), 0.0f);
    Game().PutPedInVehicle(Game().CreatePed(4, kPedModel, at), fleeing, 0);
    Game().PutPedInVehicle(Game().CreatePed(4, kPedModel, at), fleeing, 1);
    frames(2);
    Vehicle* fleeingRecord = Vehicles::GetVehicle(fleeing);
    if (fleeingRecord == nullptr) return false;
    Chase::StartChaseWithVehicle(fleeingRecord);
    if (Criminals::GetCriminals().empty()) return false;
    Game().FollowVehicle(patrolCar, fleeing, 15.0f, 30.0f);

    // Each unit is made once its models are in: one request at a time.
    auto spawn = [&frame](PoliceVehicleData* unit) {
        const size_t before = BackupUnits::backupVehicles.size();
        BackupUnits::SpawnBackupUnit(unit);
        for (int wait = 0; wait < 60 && BackupUnits::backupVehicles.size() == before; ++wait) frame();
    };
    for (int i = 0; i < kBackupCars; ++i) spawn(&PoliceVehicles::vehicles[0]);
    spawn(&PoliceVehicles::helicopters[0]);
    if (BackupUnits::backupVehicles.size() != size_t(kBackupCars + 1)) return false;

    // A dispatch call accepted: the player is on his way to the scene.
    Callouts::Initialize();
    g_calloutToAccept = CalloutRegistry::m_callouts.front();
    Callouts::AcceptCallout();
    RadioWindow::Toggle();
    frames(30);
    return Callouts::IsInCallout();
}

// Ends the dispatch call, whose waits would otherwise outlive a test: the player's car is put 100 m
// from the scene (out of reach of what happens there), which ends the wait for his arrival, and
// then the call is over; a few walkers of the street go first, to leave room for the scene's
// robbers. False when he did not arrive.
template <typename RunFrame>
bool EndTheCall(RunFrame frame) {
    const int patrolCar = Game().VehicleOfPed(Game().PlayerPed());
    if (patrolCar == 0 || Game().Blips().empty()) return false;
    int room = 8;
    for (int ped : Game().Peds()) {
        emu::game::PedState state;
        if (room == 0 || !Game().GetPedState(ped, state) || state.model != kPedModel || Game().VehicleOfPed(ped) != 0)
            continue;
        Game().DeletePed(ped);
        --room;
    }
    const emu::game::Vec3 scene = Game().Blips().back().position;
    for (int i = 0; i < 30 && !g_calloutReached; ++i) {
        Game().SetVehiclePosition(patrolCar, {scene.x + 100.0f, scene.y, scene.z});
        frame();
    }
    if (!g_calloutReached) return false;
    g_onACallout = false;
    for (int i = 0; i < 10; ++i) frame();
    return true;
}

// Whether the patrol is still all there: the suspects wanted, the backup in pursuit, the partners.
inline bool IsUnderWay() {
    return Criminals::GetCriminals().size() == 2 && BackupUnits::backupVehicles.size() == size_t(kBackupCars + 1) &&
           g_allPartners.size() == size_t(kPartners) && Callouts::IsInCallout();
}

}  // namespace busy_patrol
