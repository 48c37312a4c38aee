// Shared set-up for the traffic-stop tests: the mod booted against a fresh world with the player
// standing on a round spot facing north, officer voices of a known length, peds and cars with
// records whose dispositions the test sets, and readers for the bottom line and the open windows.
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_collection.h"
#include "audio/audio_variation_group.h"
#include "bridge/script_commands.h"
#include "hud/bottom_message.h"
#include "hud/top_message.h"
#include "stops/pullover.h"
#include "support/criminals.h"
#include "wav_file.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

class PulloverTest : public WorldTest {
protected:
    static constexpr uint16_t kTargetingProbe = 0x0457;
    // Facing north (+y) with nothing around: "ahead" is +y and "right" is +x.
    static constexpr float kPlayerX = 100.0f;
    static constexpr float kPlayerY = 200.0f;
    static constexpr float kPlayerZ = 10.0f;

    void SetUp() override {
        WorldTest::SetUp();
        // The targeted-ped refresh probes a handle per tracked ped; only the handles are kept.
        game().SetCommandListener([this](const emu::game::CommandRecord& record) {
            if (record.opcode == kTargetingProbe) {
                probedHandles.push_back(ProbedHandle(record.arguments));
                return;
            }
            commands.push_back(record);
        });
        voiceFolder = std::filesystem::temp_directory_path() / ("corvane-stop-voices-" + std::to_string(::getpid()));
        std::filesystem::remove_all(voiceFolder);
    }

    void TearDown() override {
        g_blockInteractions = false;
        aimingPed = -1;
        WorldTest::TearDown();
        std::filesystem::remove_all(voiceFolder);
    }

    // "player=0 ped=1024 cond=0" names the ped 1024.
    static int ProbedHandle(const std::string& arguments) {
        const size_t at = arguments.find("ped=");
        return at == std::string::npos ? -1 : std::atoi(arguments.c_str() + at + 4);
    }

    static std::vector<int> TrackedHandles() {
        std::vector<int> handles;
        for (const auto& entry : Peds::GetPedsMap()) handles.push_back(entry.first);
        return handles;
    }

    void Boot() {
        BootReady();
        const int player = game().PlayerPed();
        game().SetPedPosition(player, emu::game::Vec3{kPlayerX, kPlayerY, kPlayerZ});
        game().SetPedHeading(player, 0.0f);
        Frame();
    }

    // Frames as the simulator runs them, clips included.
    void Step(uint32_t ms, uint32_t dt = 33) {
        for (uint32_t passed = 0; passed < ms; passed += dt) {
            Frame(dt);
            menu().AdvanceAudio(dt);
        }
    }

    // The officer line played from the group (made at the first update) becomes one take of the
    // given length.
    void GiveVoice(AudioVariationGroup* group, const std::string& name, uint32_t lengthMs, bool radio = false) {
        ASSERT_NE(group, nullptr) << "the voice groups are made at the first update";
        const std::filesystem::path path = voiceFolder / (name + ".wav");
        WriteWav(path, lengthMs);
        group->audios.clear();
        group->LoadNewAudio(path.string(), radio);
        ASSERT_EQ(group->audios.size(), 1u) << "the test voice did not load: " << path;
    }

    static emu::game::Vec3 Ahead(float metres, float right = 0.0f) {
        return emu::game::Vec3{kPlayerX + right, kPlayerY + metres, kPlayerZ};
    }

    // A ped on foot with a record; the dispositions are the test's.
    Ped* PedWithRecord(emu::game::Vec3 at, bool willSurrender, bool willKillCops) {
        const int handle = game().CreatePed(4, kMalePedModel, at);
        Frame();
        Ped* ped = Peds::GetPed(handle);
        EXPECT_NE(ped, nullptr);
        if (ped != nullptr) {
            ped->willSurrender = willSurrender;
            ped->willKillCops = willKillCops;
        }
        return ped;
    }

    // A tracked car with the given number of occupants (driver first), all with records, once the
    // car's own first look at its occupants is done; then every occupant gets the dispositions.
    Vehicle* CarWithRecords(emu::game::Vec3 at, int occupantCount, bool willSurrender = true, bool willKillCops = false,
                            int model = kFourSeatCar) {
        const int car = game().CreateVehicle(model, at, 0.0f);
        for (int seat = 0; seat < occupantCount; ++seat) {
            const int ped = game().CreatePed(4, kMalePedModel, emu::game::Vec3{at.x + 3.0f, at.y, at.z});
            game().PutPedInVehicle(ped, car, seat);
        }
        Frame();
        Frame();
        Vehicle* vehicle = Vehicles::GetVehicle(car);
        EXPECT_NE(vehicle, nullptr);
        if (vehicle == nullptr) return nullptr;
        for (int occupant : vehicle->GetCurrentOccupants()) {
            Ped* ped = Peds::GetPed(occupant);
            EXPECT_NE(ped, nullptr);
            if (ped == nullptr) continue;
            ped->willSurrender = willSurrender;
            ped->willKillCops = willKillCops;
        }
        return vehicle;
    }

public:
    // Readers, also used by the case tables outside the fixture.
    static std::string Text(const std::string& key) {
        std::string text;
        EXPECT_TRUE(menu().LookUpText(key, text)) << key;
        return text;
    }

    // How many times a clip whose path ends with the name was started.
    static int TimesPlayed(const std::string& fileName) {
        int count = 0;
        for (const auto& start : menu().ClipsStarted()) {
            if (EndsWith(start.path, fileName)) ++count;
        }
        return count;
    }

    static std::string BottomText() {
        return BottomMessage::s_container != nullptr ? BottomMessage::s_container->text : std::string();
    }

    static std::string TopText() { return TopMessage::t_message; }

    // The button labels of the open window with the name, in order; empty when it is not open.
    static std::vector<std::string> Buttons(const std::string& windowName) {
        std::vector<std::string> labels;
        emu::menu::WindowView view;
        if (!menu().FindWindow(windowName, view)) return labels;
        for (const auto& row : view.rows) {
            if (row.kind == emu::menu::RowKind::Button) labels.push_back(row.text);
        }
        return labels;
    }

    static bool IsOpen(const std::string& windowName) {
        emu::menu::WindowView view;
        return menu().FindWindow(windowName, view);
    }

    static size_t OpenWindowCount() { return menu().Windows().size(); }

    static bool EndsWith(const std::string& text, const std::string& suffix) {
        return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

protected:
    std::vector<int> probedHandles;
    std::filesystem::path voiceFolder;
};
