// Shared set-up for the tests of the ped and vehicle records and the floating buttons: the mod
// loaded against a fresh world and menu library, helpers to place peds and cars around the player
// and to run frames the way the simulator does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "emulator/game/game.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "emulator/menu/widget.h"
#include "host/corvane_globals.h"
#include "host/mod_entry.h"

class WorldTest : public ::testing::Test {
protected:
    static constexpr int kMalePedModel = 20;
    static constexpr int kFemalePedModel = 9;
    static constexpr int kFourSeatCar = 400;

    void SetUp() override {
        game().Reset(11);
        emu::menu::Install();
        menu().Reset();
        emu::log::ClearLines();
        // The targeted-ped refresh probes every ped handle three times a second; keeping those
        // would swamp the record of what the test is about.
        game().SetCommandListener([this](const emu::game::CommandRecord& record) { commands.push_back(record); },
                                  [](uint16_t opcode) { return opcode != 0x0457; });
        srand(4242);
    }

    void TearDown() override {
        game().SetCommandListener(nullptr);
        for (const auto& error : game().ProtocolErrors())
            ADD_FAILURE() << "protocol error: " << error.reason << " (opcode " << std::hex << error.opcode << std::dec
                          << ")";
        for (const auto& error : menu().Errors()) ADD_FAILURE() << "menu error: " << error.message;
        // Waits still pending belong to the scheduler, which is never torn down.
        while (!waitFunctions.empty()) CleoFunctions::RemoveWaitFunction(waitFunctions.front());
    }

    static emu::game::Game& game() { return emu::game::Game::Instance(); }
    static emu::menu::Menu& menu() { return emu::menu::Instance(); }

    // Loaded and player-ready, with the first update done, so the registries follow the world.
    void BootReady() {
        OnModPreLoad();
        OnModLoad();
        menu().RaisePlayerReady();
        Frame();
    }

    void Frame(uint32_t dt = 33) {
        menu().BeginFrame();
        game().AdvanceFrame(dt);
        menu().RaiseGameUpdate(dt);
        menu().RaiseDraw();
        menu().RaisePostDrawRadar();
        menu().RaiseWidgetsUpdate();
    }

    void RunFor(uint32_t ms, uint32_t dt = 33) {
        for (uint32_t passed = 0; passed < ms; passed += dt) Frame(dt);
    }

    emu::game::Vec3 PlayerAt() const { return game().PedPosition(game().PlayerPed()); }

    // The point on the ground `ahead` metres in front of the player and `right` metres to its
    // right, where the camera behind the player sees it.
    emu::game::Vec3 InFrontOfPlayer(float ahead, float right = 0.0f) const {
        emu::game::Vec3 at = PlayerAt();
        at.z -= emu::game::kPedBodyHeight;  // the player's position is the middle of his body
        const float heading = game().PedHeading(game().PlayerPed()) * 3.14159265f / 180.0f;
        const float forwardX = -std::sin(heading), forwardY = std::cos(heading);
        return emu::game::Vec3{at.x + forwardX * ahead + forwardY * right, at.y + forwardY * ahead - forwardX * right,
                               at.z};
    }

    // A ped of the population in front of the player, reported to the mod by one frame.
    int PedNearPlayer(float ahead, float right = 0.0f, int model = kMalePedModel) {
        const int ped = game().CreatePed(4, model, InFrontOfPlayer(ahead, right));
        Frame();
        return ped;
    }

    int CarNearPlayer(float ahead, float right = 0.0f, int model = kFourSeatCar) {
        const int car = game().CreateVehicle(model, InFrontOfPlayer(ahead, right), 0.0f);
        Frame();
        return car;
    }

    static emu::menu::WidgetView ViewOf(IWidget* widget) { return static_cast<emu::menu::Widget*>(widget)->View(); }

    static void LoadModel(int model) {
        game().RequestModel(model);
        game().LoadRequestedModelsNow();
    }

    static std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        for (const auto& line : emu::log::Lines()) texts.push_back(line.text);
        return texts;
    }

    static bool Logged(const std::string& text) {
        const auto texts = LogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    static size_t CountLogged(const std::string& text) {
        const auto texts = LogTexts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }

    size_t CountOpcode(uint16_t opcode) const {
        return static_cast<size_t>(
            std::count_if(commands.begin(), commands.end(), [&](const auto& c) { return c.opcode == opcode; }));
    }

    // The decoded arguments of every command with the opcode, in order.
    std::vector<std::string> ArgumentsOf(uint16_t opcode) const {
        std::vector<std::string> found;
        for (const auto& c : commands) {
            if (c.opcode == opcode) found.push_back(c.arguments);
        }
        return found;
    }

    // The menu widget with the id, as the screen shows it now.
    static bool FindWidget(int id, emu::menu::WidgetView& view) {
        for (const auto& widget : menu().Widgets()) {
            if (widget.id == id) {
                view = widget;
                return true;
            }
        }
        return false;
    }

    static std::vector<emu::menu::WidgetView> WidgetsWithTexture(const std::string& suffix) {
        std::vector<emu::menu::WidgetView> found;
        for (const auto& widget : menu().Widgets()) {
            const auto& path = widget.texturePath;
            if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(widget);
        }
        return found;
    }

    std::vector<emu::game::CommandRecord> commands;
};
