// Shared set-up for the tests of escorting, carrying, the trunk and the police bases: the world
// fixture plus a police unit for one car model, stopped suspects, and the screen's message lines
// and windows as the player sees them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hud/top_message.h"
#include "stops/escort.h"
#include "support/police_vehicles.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

class CustodyTest : public WorldTest {
protected:
    static constexpr int kPoliceCarModel = 596;

    void TearDown() override {
        // Escort tasks still running end, and free themselves, once their suspect's record is gone.
        // One frame first, so that no ped the mod just made is reported again afterwards.
        Frame();
        Peds::ForEachPed([](Ped* ped) { Peds::RemovePed(ped->ref); });
        Frame();
        g_escortingPed = nullptr;
        g_carryingPed = nullptr;
        g_pedWasInAVehicle = false;
        PoliceVehicles::vehicles.clear();
        PoliceVehicles::helicopters.clear();
        WorldTest::TearDown();
    }

    // Cars of the police model made from now on belong to this unit.
    PoliceVehicleData& DefinePoliceUnit(CVector seat = CVector(0.5f, -1.8f, 0.9f), int model = kPoliceCarModel) {
        PoliceVehicleData unit;
        unit.name = "Viatura";
        unit.vehicleModelId = model;
        unit.pedSkinId = 280;
        unit.seatPosition = seat;
        PoliceVehicles::vehicles.push_back(unit);
        return PoliceVehicles::vehicles.back();
    }

    int PoliceCarAt(emu::game::Vec3 at, float heading = 0.0f, int model = kPoliceCarModel) {
        const int car = game().CreateVehicle(model, at, heading);
        Frame();
        return car;
    }

    // A ped stopped and given up, as a traffic stop leaves it: hands up and open to interaction.
    Ped* StoppedSuspect(float ahead, float right = 0.0f) {
        const int handle = PedNearPlayer(ahead, right);
        Ped* ped = Peds::GetPed(handle);
        EXPECT_NE(ped, nullptr);
        if (ped == nullptr) return nullptr;
        ped->surrendered = true;
        ped->canInteract = true;
        ped->SetAnim("handsup", "PED");
        return ped;
    }

    static std::string Text(const std::string& key) {
        std::string text;
        EXPECT_TRUE(menu().LookUpText(key, text)) << key;
        return text;
    }

    static std::string BottomLine() {
        const auto* line = menu().FindElement("bottomMessage");
        return line != nullptr ? line->text : "<no bottom line>";
    }

    static std::string TopLine() { return TopMessage::t_message; }

    static std::vector<std::string> RowTexts(const emu::menu::WindowView& window) {
        std::vector<std::string> texts;
        for (const auto& row : window.rows) texts.push_back(row.text);
        return texts;
    }

    static bool TopWindow(emu::menu::WindowView& view) {
        const auto windows = menu().Windows();
        if (windows.empty()) return false;
        view = windows.back();
        return true;
    }

    static double Distance(emu::game::Vec3 a, emu::game::Vec3 b) {
        const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    static std::string Fixed2(float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", value);
        return text;
    }
};
