// The handheld radio window: its elements, paging through the screens of a group with
// wrap-around, the action of every screen, the radio prop in hand and the hold after an action,
// and the moment services are cancelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_collection.h"
#include "audio/radio_sounds.h"
#include "audio/radio_window.h"
#include "host/mod_folder.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "wav_file.h"
#include "world_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRadioModel = 321;

const std::vector<std::string> kMainScreens = {"send_qth",     "call_helicopter",    "callout_menu",
                                               "cancel_chase", "cancel_services",    "call_backup",
                                               "call_medic",   "toggle_car_options", "test_menu"};

class RadioWindowTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BootReady();
    }

    static std::string Screen() {
        const emu::menu::Element* display = menu().FindElement("radio_image");
        return display ? fs::path(display->imagePath).stem().string() : "(no display)";
    }

    static bool Click(const char* element) { return menu().ClickElement(element); }

    static void Open() {
        if (!RadioWindow::IsOpen()) RadioWindow::Toggle();
    }

    static std::string BottomText() { return menu().FindElement("bottomMessage")->text; }

    static int BottomTime() { return BottomMessage::Messages.empty() ? 0 : BottomMessage::Messages.front().time; }

    // The radio props in the world and whether the player holds one.
    static std::vector<int> Props() {
        std::vector<int> props;
        for (int handle : game().Objects()) {
            emu::game::ObjectState object;
            if (game().GetObjectState(handle, object) && object.model == kRadioModel) props.push_back(handle);
        }
        return props;
    }
    static bool PlayerHoldsProp() {
        emu::game::PedState player;
        if (!game().GetPedState(game().PlayerPed(), player) || player.heldObject == 0) return false;
        emu::game::ObjectState object;
        return game().GetObjectState(player.heldObject, object) && object.model == kRadioModel &&
               player.animation == "PHONE_TALK";
    }
};

TEST_F(RadioWindowTest, ElementsAreLaidOutOnTheRadioPicture) {
    struct Layout {
        const char* name;
        const char* left;
        const char* top;
        const char* bottom;
        const char* width;
        const char* height;
        const char* image;
        bool clickable;
    };
    const Layout layouts[] = {
        {"radio", "600px", "", "-150px", "600px", "1000px", "radio/radio.png", false},
        {"up", "450px", "450px", "", "100px", "100px", "radio/button_up.png", true},
        {"down", "450px", "570px", "", "100px", "100px", "radio/button_down.png", true},
        {"select", "20px", "530px", "", "100px", "100px", "radio/button_select.png", true},
        {"close", "20px", "720px", "", "100px", "100px", "radio/button_close.png", true},
        {"radio_image", "198px", "576px", "", "180px", "170px", "radio/screens/send_qth.png", false},
    };
    const emu::menu::Element* radio = menu().FindElement("radio");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->Parent(), &menu().Root());
    EXPECT_FALSE(radio->visible);
    EXPECT_TRUE(radio->displayOption);
    for (const Layout& layout : layouts) {
        const emu::menu::Element* element = menu().FindElement(layout.name);
        ASSERT_NE(element, nullptr) << layout.name;
        if (element != radio) {
            EXPECT_EQ(element->Parent(), radio) << layout.name;
        }
        EXPECT_EQ(element->left, layout.left) << layout.name;
        EXPECT_EQ(element->top, layout.top) << layout.name;
        EXPECT_EQ(element->bottom, layout.bottom) << layout.name;
        EXPECT_EQ(element->width, layout.width) << layout.name;
        EXPECT_EQ(element->height, layout.height) << layout.name;
        EXPECT_EQ(element->imagePath, modData->GetFileFromAssets(layout.image)) << layout.name;
        EXPECT_EQ(element->ClickListenerCount() > 0, layout.clickable) << layout.name;
    }
}

// Up and down wrap around the screens of the group on the display; the callout group has one
// screen and close takes the radio back to the top group at its first screen.
TEST_F(RadioWindowTest, PagingWrapsAroundInEveryGroup) {
    Open();
    ASSERT_EQ(Screen(), "send_qth");
    for (size_t i = 1; i <= kMainScreens.size(); ++i) {
        ASSERT_TRUE(Click("down"));
        EXPECT_EQ(Screen(), kMainScreens[i % kMainScreens.size()]) << "down " << i;
    }
    for (size_t i = 1; i <= kMainScreens.size(); ++i) {
        ASSERT_TRUE(Click("up"));
        EXPECT_EQ(Screen(), kMainScreens[(kMainScreens.size() * 2 - i) % kMainScreens.size()]) << "up " << i;
    }

    Click("down");
    Click("down");
    Click("select");
    EXPECT_EQ(RadioWindow::currentGroupId, "callout");
    EXPECT_EQ(Screen(), "callout_accept");
    for (const char* key : {"down", "up", "up"}) {
        Click(key);
        EXPECT_EQ(Screen(), "callout_accept") << key;
    }
    Click("close");
    EXPECT_TRUE(RadioWindow::IsOpen());
    EXPECT_EQ(RadioWindow::currentGroupId, "main");
    EXPECT_EQ(Screen(), "send_qth");
    Click("close");
    EXPECT_FALSE(RadioWindow::IsOpen());
}

TEST_F(RadioWindowTest, GroupsAndScreensChangeOnlyWhatExists) {
    Open();
    Click("down");
    RadioWindow::SwitchToGroup("no_such_group");
    EXPECT_EQ(RadioWindow::currentGroupId, "main");
    EXPECT_EQ(RadioWindow::currentScreenIndex, 1);

    RadioWindow::AddGroup("empty", "main");
    RadioWindow::SwitchToGroup("empty");
    EXPECT_EQ(RadioWindow::currentGroupId, "empty");
    EXPECT_EQ(Screen(), "call_helicopter");  // nothing to show: the picture stays
    RadioWindow::NextScreen();
    RadioWindow::PrevScreen();
    EXPECT_EQ(RadioWindow::currentScreenIndex, 0);
    RadioWindow::Select();
    EXPECT_EQ(BottomText(), "");

    RadioWindow::AddScreen("empty", "extra", "extra.png");
    RadioWindow::NextScreen();
    EXPECT_EQ(RadioWindow::CurrentScreenId(), "extra");
    EXPECT_EQ(menu().FindElement("radio_image")->imagePath, GetModAssetPath("radio/screens/extra.png"));
    // Adding a group that exists starts it afresh.
    RadioWindow::AddGroup("empty", "");
    EXPECT_TRUE(RadioWindow::groups["empty"].screens.empty());
    EXPECT_EQ(RadioWindow::groups["empty"].backGroupId, "");
}

// What selecting each screen does, the radio opened on it.
TEST_F(RadioWindowTest, EveryScreenRunsItsAction) {
    struct Case {
        const char* screen;
        bool staysOpen;
        bool holds;
        const char* message;  // the bottom line afterwards, with its time
        int messageMs;
        std::function<void()> also;
    };
    // Nobody is wanted here, so the backup units refuse the position report with their own line.
    // No helicopter is defined in this mod folder, so none is asked for and the radio's line stays.
    const char* const noSuspects = "~r~Nenhum suspeito encontrado";
    const Case cases[] = {
        {"send_qth", false, true, noSuspects, 3000, [] { EXPECT_TRUE(Logged("BackupUnits: SendQTH")); }},
        {"call_helicopter", false, true, "Chamando apoio do aguia...", 3000,
         [] { EXPECT_TRUE(Logged("BackupUnits: SpawnHelicopterBackup")); }},
        {"callout_menu", true, false, "", 0, [] { EXPECT_EQ(RadioWindow::CurrentScreenId(), "callout_accept"); }},
        {"cancel_chase", false, false, "", 0, nullptr},
        {"cancel_services", false, false, "", 0, [] { EXPECT_TRUE(RadioWindow::m_cancelServices); }},
        {"call_backup", false, false, "", 0, nullptr},
        {"call_medic", false, true, "Chamando o resgate...", 3000, nullptr},
        {"toggle_car_options", false, false, "~g~Ativado ~w~botao de opcoes dos veiculos", 3000,
         [] { EXPECT_TRUE(g_canShowCarWidgetAnyTime); }},
        {"test_menu", false, false, "", 0,
         [] {
             ASSERT_FALSE(menu().Windows().empty());
             EXPECT_EQ(menu().Windows().back().name, "Tests");
             menu().CloseWindow("Tests");
         }},
        {"callout_accept", true, false, "~r~There are no active callouts", 3000, nullptr},
        {"no_such_screen", true, false, "~r~No action defined", 1000,
         [] { EXPECT_TRUE(Logged("RadioWindow: no action for screen no_such_screen")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        RunFor(6000);  // any hold of the case before has ended
        BottomMessage::SetMessage("", 0);
        RadioWindow::SwitchToGroup("main");
        Open();
        RadioWindow::OnSelect(c.screen);
        EXPECT_EQ(RadioWindow::IsOpen(), c.staysOpen);
        EXPECT_EQ(g_isWaitingForRadio, c.holds);
        EXPECT_EQ(BottomText(), c.message);
        if (c.messageMs != 0) {
            EXPECT_EQ(BottomTime(), c.messageMs);
        }
        if (c.also) c.also();
        if (RadioWindow::IsOpen()) RadioWindow::Toggle();
    }
}

TEST_F(RadioWindowTest, CarOptionsSwitchOnAndOffInTurn) {
    const char* expected[] = {"~g~Ativado ~w~botao de opcoes dos veiculos",
                              "~r~Desativado ~w~botao de opcoes dos veiculos",
                              "~g~Ativado ~w~botao de opcoes dos veiculos"};
    for (int i = 0; i < 3; ++i) {
        Open();
        RadioWindow::OnSelect("toggle_car_options");
        EXPECT_FALSE(RadioWindow::IsOpen());
        EXPECT_EQ(g_canShowCarWidgetAnyTime, i % 2 == 0) << i;
        EXPECT_EQ(BottomText(), expected[i]) << i;
    }
}

// The paramedics are asked for over the radio, heard wherever the player is.
TEST_F(RadioWindowTest, CallingTheParamedicsPlaysTheRequestAsARadioAnswer) {
    const fs::path take = modData->GetFileFromAssets("audios/officer/request_ambulance.wav");
    WriteWav(take, 500);
    // The groups are made again with the take on disk; the first ones are let go.
    for (auto& entry : g_audioGroups) delete entry.second;
    g_audioGroups.clear();
    AudioCollection::Initialize();
    ASSERT_EQ(audioRequestAmbulance->audios.size(), 1u);

    Open();
    RadioWindow::OnSelect("call_medic");
    EXPECT_EQ(g_currentAudio, audioRequestAmbulance->audios[0]);
    const auto start = menu().ClipsStarted().back();
    EXPECT_EQ(start.path, take.string());
    EXPECT_FLOAT_EQ(start.volume, 1.0f);
    EXPECT_EQ(start.sourceVehicle, 0);
    fs::remove_all(modData->GetFileFromAssets("audios"));
    for (auto& entry : g_audioGroups) delete entry.second;
    g_audioGroups.clear();
}

// The prop comes into the hand when the radio opens and goes when it closes, unless an action
// holds it: then it stays for the hold's time. Reopened during a hold, the radio takes a new prop
// that stays while it is open.
TEST_F(RadioWindowTest, ThePropStaysInHandForTheHoldAfterAnAction) {
    Open();
    // The prop's model streams in first.
    for (int frame = 0; frame < 10 && Props().empty(); ++frame) Frame();
    ASSERT_EQ(Props().size(), 1u);
    EXPECT_TRUE(PlayerHoldsProp());
    EXPECT_EQ(ArgumentsOf(0x070A).size(), 1u);

    Click("close");
    EXPECT_TRUE(Props().empty());
    EXPECT_FALSE(PlayerHoldsProp());

    Open();
    Frame();
    RadioWindow::OnSelect("send_qth");
    EXPECT_FALSE(RadioWindow::IsOpen());
    RunFor(4900);
    EXPECT_TRUE(PlayerHoldsProp());
    RunFor(200);
    EXPECT_TRUE(Props().empty());
    EXPECT_FALSE(PlayerHoldsProp());
    EXPECT_FALSE(g_isWaitingForRadio);

    RadioWindow::OnSelect("send_qth");  // a hold with the radio closed
    Open();
    Frame();
    const std::vector<int> reopened = Props();
    ASSERT_EQ(reopened.size(), 1u);
    RunFor(5200);
    EXPECT_EQ(Props(), reopened);
    EXPECT_TRUE(PlayerHoldsProp());
    Click("close");
    EXPECT_TRUE(Props().empty());
}

// Each press of "cancel_services" clears the flag one second later.
TEST_F(RadioWindowTest, CancellingServicesRaisesTheFlagForASecondPerPress) {
    Open();
    RadioWindow::OnSelect("cancel_services");
    EXPECT_TRUE(RadioWindow::m_cancelServices);
    RunFor(495);
    EXPECT_TRUE(RadioWindow::m_cancelServices);
    Open();
    RadioWindow::OnSelect("cancel_services");
    RunFor(528);  // a second after the first press
    EXPECT_FALSE(RadioWindow::m_cancelServices);
    // Raised again without a press of its own, the flag still falls when the second press's
    // second is up.
    RadioWindow::m_cancelServices = true;
    RunFor(495);
    EXPECT_FALSE(RadioWindow::m_cancelServices);
}

}  // namespace
