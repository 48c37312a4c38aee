// Shared set-up for the tests of the behaviours, the criminals list and the chases: the mod
// booted on a fresh world, the player's own ped record, suspects placed at exact points, cars with
// tracked occupants, and a way to run the behaviours' pass alone with a chosen frame time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/corvane_globals.h"
#include "support/ai_controller.h"
#include "support/ai_criminal.h"
#include "support/backup_units.h"
#include "support/chase.h"
#include "support/criminals.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

class SuspectTest : public WorldTest {
protected:
    void TearDown() override {
        BackupUnits::backupVehicles.clear();
        WorldTest::TearDown();
    }

    // Booted, and the player's ped has its record as the game reports the player on the device.
    void BootWithPlayerRecord() {
        BootReady();
        const int player = game().PlayerPed();
        Peds::AddPed(player, game().PedObject(player));
        ASSERT_NE(Peds::GetPed(player), nullptr);
    }

    static int Player() { return game().PlayerPed(); }
    static Ped* PlayerRecord() { return Peds::GetPed(Player()); }

    // A tracked ped of the population at the point, reported to the mod by one frame.
    Ped* TrackedPedAt(emu::game::Vec3 position) {
        const int handle = game().CreatePed(4, kMalePedModel, position);
        Frame();
        return Peds::GetPed(handle);
    }

    // A tracked car with a tracked driver and `passengers` tracked passengers (seats 1, 2 ...).
    int CarWithOccupants(emu::game::Vec3 position, int passengers, std::vector<int>& occupants) {
        const int car = game().CreateVehicle(kFourSeatCar, position, 0.0f);
        occupants.clear();
        for (int seat = 0; seat <= passengers; ++seat) {
            const int ped =
                game().CreatePed(4, kMalePedModel, emu::game::Vec3{position.x + 3.0f, position.y, position.z});
            game().PutPedInVehicle(ped, car, seat);
            occupants.push_back(ped);
        }
        Frame();
        return car;
    }

    static void SetDispositions(Ped* ped, bool willSurrender, bool willKillCops) {
        ped->willSurrender = willSurrender;
        ped->willKillCops = willKillCops;
    }

    static AICriminal* CriminalAIOf(Ped* ped) { return dynamic_cast<AICriminal*>(Criminals::GetAIOfPed(ped)); }

    // The behaviours' pass alone, as the per-frame update runs it, with this frame time.
    static void RunBehaviours(uint32_t dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            g_deltaTime = dt;
            AIController::Update();
        }
    }

    // A seed whose first percentage roll is within [low, high], to decide the next roll.
    static unsigned SeedWithFirstRoll(int low, int high) {
        for (unsigned seed = 1;; ++seed) {
            srand(seed);
            const int value = rand();
            if (value > 2147483599) continue;
            const int roll = value % 100;
            if (roll >= low && roll <= high) return seed;
        }
    }

    // The arguments of the commands with the opcode issued since the mark.
    std::vector<std::string> ArgumentsSince(size_t mark, uint16_t opcode) const {
        std::vector<std::string> found;
        for (size_t i = mark; i < commands.size(); ++i) {
            if (commands[i].opcode == opcode) found.push_back(commands[i].arguments);
        }
        return found;
    }
};
