#include "audio/radio_window.h"

#include <exception>
#include <functional>

#include "audio/audio_collection.h"
#include "audio/radio_sounds.h"
#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/menu_trell.h"
#include "host/mod_folder.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "stops/test_window.h"
#include "support/backup_units.h"
#include "support/chase.h"

bool g_canShowCarWidgetAnyTime = false;
// True while an action holds the prop beyond the closing of the radio; Toggle then leaves the
// object to the timer.
bool g_isWaitingForRadio = false;
// Script handle of the prop; 0 means there is none.
int g_radioObject = 0;

IContainer* RadioWindow::MainContainer = nullptr;
IContainer* RadioWindow::ScreenContainer = nullptr;
std::map<std::string, RadioScreenGroup> RadioWindow::groups;
std::string RadioWindow::currentGroupId;
int32_t RadioWindow::currentScreenIndex = 0;
// Raised by CancelServices and lowered by its timer, so a reader has about a second to notice it.
bool RadioWindow::m_cancelServices = false;

namespace {

constexpr int RADIO_MODEL = 321;
constexpr int HOLD_MS = 5000;
constexpr int MESSAGE_MS = 3000;
constexpr int NO_ACTION_MESSAGE_MS = 1000;
constexpr int CANCEL_SERVICES_MS = 1000;

// Button clicks come from the menu library; nothing may escape back into it.
void Guarded(const char* name, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        logger->Error("RadioWindow: %s failed: %s", name, error.what());
    } catch (...) {
        logger->Error("RadioWindow: %s failed", name);
    }
}

struct ElementLayout {
    const char* name;
    const char* left;
    const char* top;
    const char* image;
    void (*onClick)();
};

IContainer* AddRadioButton(IContainer* radio, const ElementLayout& layout) {
    IContainer* button = radio->AddChild(layout.name);
    button->left = layout.left;
    button->top = layout.top;
    button->width = "100px";
    button->height = "100px";
    button->imagePath = modData->GetFileFromAssets(layout.image);
    // The layouts sit in a local array of Initialize, so the handler copies the two pointers
    // instead of referring to the layout. The name must be a string literal to outlive that call.
    const char* name = layout.name;
    void (*onClick)() = layout.onClick;
    button->AddOnClick([name, onClick] { Guarded(name, onClick); });
    return button;
}

void Close() {
    // Toggle flips the state, so without this test closing a closed radio would open it.
    if (RadioWindow::IsOpen()) RadioWindow::Toggle();
}

void SendQth() {
    // Must come before Close: the flag it sets stops Toggle from deleting the prop, which then
    // stays for five seconds.
    RadioWindow::ToggleRadioAnimOff(HOLD_MS);
    Close();
    BackupUnits::SendQTH();
}

void CallHelicopter() {
    RadioWindow::ToggleRadioAnimOff(HOLD_MS);
    Close();
    BottomMessage::SetMessage(TranslateText("calling_helicopter", "Chamando apoio do aguia..."), MESSAGE_MS);
    BackupUnits::SpawnHelicopterBackup();
}

void CancelChase() {
    // No hold is requested here, so closing removes the prop at once unless an earlier action
    // still holds it.
    Close();
    Chase::AbortChase();
}

void CancelServices() {
    RadioWindow::m_cancelServices = true;
    Close();
    // Every press clears the flag a second later, also when a later press set it again.
    CleoFunctions::AddWaitFunction(CANCEL_SERVICES_MS, [] { RadioWindow::m_cancelServices = false; });
}

void CallBackup() {
    Close();
    BackupUnits::OpenSpawnBackupMenu();
}

void CallMedic() {
    RadioWindow::ToggleRadioAnimOff(HOLD_MS);
    Close();
    BottomMessage::SetMessage(TranslateText("calling_medic", "Chamando o resgate..."), MESSAGE_MS);
    IAudio* request = audioRequestAmbulance != nullptr ? audioRequestAmbulance->GetRandomAudio() : nullptr;
    RadioSounds::PlayAudioNowDontAttach(request);
    WaitForAudioFinish(request, [] { BackupUnits::SpawnMedicUnit(*g_playerPosition); });
}

void ToggleCarOptions() {
    Close();
    g_canShowCarWidgetAnyTime = !g_canShowCarWidgetAnyTime;
    BottomMessage::SetMessage(g_canShowCarWidgetAnyTime
                                  ? TranslateText("car_options_on", "~g~Ativado ~w~botao de opcoes dos veiculos")
                                  : TranslateText("car_options_off", "~r~Desativado ~w~botao de opcoes dos veiculos"),
                              MESSAGE_MS);
}

void OpenTestMenu() {
    Close();
    TestWindow::OpenWindow();
}

// While the player is on a call the callout screen gives it up instead.
const char* const GIVE_UP_PICTURE = "radio/screens/callout_give_up.png";

void AcceptCallout() {
    if (Callouts::IsInCallout()) {
        Close();
        Callouts::GiveUpCallout();
        return;
    }
    if (!Callouts::HasCalloutToAccept()) {
        BottomMessage::SetMessage(TranslateText("no_active_callouts", "~r~There are no active callouts"), MESSAGE_MS);
        return;
    }
    Close();
    Callouts::AcceptCallout();
}

struct ScreenAction {
    const char* screenId;
    void (*action)();
};

// The ids must match those given to AddScreen in Initialize; a screen without an entry here only
// shows the "No action defined" message. Most entries close the radio, while callout_menu just
// changes the group.
const ScreenAction kScreenActions[] = {
    {"send_qth", SendQth},
    {"call_helicopter", CallHelicopter},
    {"callout_menu", [] { RadioWindow::SwitchToGroup("callout"); }},
    {"cancel_chase", CancelChase},
    {"cancel_services", CancelServices},
    {"call_backup", CallBackup},
    {"call_medic", CallMedic},
    {"toggle_car_options", ToggleCarOptions},
    {"test_menu", OpenTestMenu},
    {"callout_accept", AcceptCallout},
};

}  // namespace

void RadioWindow::Initialize() {
    IContainer* radio = menuTrell->GetRootContainer()->AddChild("radio");
    radio->left = "600px";
    radio->bottom = "-150px";
    radio->width = "600px";
    radio->height = "1000px";
    radio->imagePath = modData->GetFileFromAssets("radio/radio.png");
    radio->displayOption = true;
    MainContainer = radio;

    // Positions are relative to the radio container, which is the parent these buttons are added
    // to.
    const ElementLayout buttons[] = {
        {"up", "450px", "450px", "radio/button_up.png", PrevScreen},
        {"down", "450px", "570px", "radio/button_down.png", NextScreen},
        {"select", "20px", "530px", "radio/button_select.png", Select},
        {"close", "20px", "720px", "radio/button_close.png", OnClose},
    };
    for (const ElementLayout& layout : buttons) AddRadioButton(radio, layout);

    IContainer* display = radio->AddChild("radio_image");
    display->left = "198px";
    display->top = "576px";
    display->width = "180px";
    display->height = "170px";
    ScreenContainer = display;

    // The order of the AddScreen calls is the order in which the arrows page through a group. The
    // empty parent marks "main" as the top, where close hides the radio.
    AddGroup("main", "");
    AddScreen("main", "send_qth", "send_qth.png");
    AddScreen("main", "call_helicopter", "call_helicopter.png");
    AddScreen("main", "callout_menu", "callout_menu.png");
    AddScreen("main", "cancel_chase", "cancel_chase.png");
    AddScreen("main", "cancel_services", "cancel_services.png");
    AddScreen("main", "call_backup", "call_backup.png");
    AddScreen("main", "call_medic", "call_medic.png");
    AddScreen("main", "toggle_car_options", "toggle_car_options.png");
    AddScreen("main", "test_menu", "test_menu.png");
    AddGroup("callout", "main");
    AddScreen("callout", "callout_accept", "callout_accept.png");

    currentGroupId = "main";
    currentScreenIndex = 0;
    // Comes after the groups and ScreenContainer are set up, because ShowCurrentScreen returns
    // without a word when either is missing.
    ShowCurrentScreen();
    // Starts hidden, so the first Toggle opens it.
    radio->visible = false;
}

void RadioWindow::AddGroup(const std::string& groupId, const std::string& backGroupId) {
    // Reuses a group that already exists; clearing its screens keeps a repeated setup from listing
    // them twice.
    RadioScreenGroup& group = groups[groupId];
    group.screens.clear();
    group.backGroupId = backGroupId;
}

void RadioWindow::AddScreen(const std::string& groupId, const std::string& screenId, const std::string& pictureFile) {
    groups[groupId].screens.emplace_back(screenId, RadioScreen{GetModAssetPath("radio/screens/" + pictureFile)});
}

void RadioWindow::SwitchToGroup(const std::string& groupId) {
    // Tested with count because indexing the map would create an empty group under an unknown id.
    if (groups.count(groupId) == 0) return;
    currentGroupId = groupId;
    currentScreenIndex = 0;
    ShowCurrentScreen();
}

void RadioWindow::PrevScreen() {
    const auto group = groups.find(currentGroupId);
    if (group == groups.end() || group->second.screens.empty()) return;
    const int32_t count = static_cast<int32_t>(group->second.screens.size());
    // Adding count before the remainder avoids a negative index: with the nine main screens, index
    // 0 gives (0 + 9 - 1) % 9 = 8, the last one.
    currentScreenIndex = (currentScreenIndex + count - 1) % count;
    ShowCurrentScreen();
}

void RadioWindow::NextScreen() {
    const auto group = groups.find(currentGroupId);
    if (group == groups.end() || group->second.screens.empty()) return;
    const int32_t count = static_cast<int32_t>(group->second.screens.size());
    // Wraps at the end: from index 8 of nine, 9 % 9 leads back to 0.
    currentScreenIndex = (currentScreenIndex + 1) % count;
    ShowCurrentScreen();
}

std::string RadioWindow::CurrentScreenId() {
    const auto group = groups.find(currentGroupId);
    if (group == groups.end()) return "";
    const auto& screens = group->second.screens;
    // An empty id stands for "nothing to select", and Select then does nothing.
    if (currentScreenIndex < 0 || currentScreenIndex >= static_cast<int32_t>(screens.size())) return "";
    return screens[currentScreenIndex].first;
}

void RadioWindow::Select() {
    const std::string screenId = CurrentScreenId();
    if (screenId.empty()) return;
    OnSelect(screenId);
}

void RadioWindow::OnSelect(const std::string& screenId) {
    logger->Info("RadioWindow: OnSelect %s", screenId.c_str());
    for (const ScreenAction& entry : kScreenActions) {
        if (screenId == entry.screenId) {
            entry.action();
            return;
        }
    }
    logger->Info("RadioWindow: no action for screen %s", screenId.c_str());
    BottomMessage::SetMessage(TranslateText("no_action_defined", "~r~No action defined"), NO_ACTION_MESSAGE_MS);
}

bool RadioWindow::IsOpen() { return MainContainer != nullptr && MainContainer->visible; }

void RadioWindow::Toggle() {
    if (MainContainer == nullptr) {
        logger->Error("RadioWindow: the radio is not built yet");
        return;
    }
    MainContainer->visible = !MainContainer->visible;
    if (MainContainer->visible) {
        // The callout screen shows what selecting it does now.
        ShowCurrentScreen();
        ToggleRadioAnim(true);
    } else if (!g_isWaitingForRadio && g_radioObject != 0) {
        DeleteRadioObject();
    }
}

void RadioWindow::OnClose() {
    const auto group = groups.find(currentGroupId);
    if (currentGroupId.empty() || group == groups.end()) return;
    // From "callout" this goes back to the first screen of "main"; from "main", which has no
    // parent, it hides the radio.
    if (!group->second.backGroupId.empty()) {
        SwitchToGroup(group->second.backGroupId);
    } else {
        Toggle();
    }
}

void RadioWindow::ShowCurrentScreen() {
    if (ScreenContainer == nullptr) return;
    const auto group = groups.find(currentGroupId);
    if (group == groups.end()) return;
    const auto& screens = group->second.screens;
    if (currentScreenIndex < 0 || currentScreenIndex >= static_cast<int32_t>(screens.size())) return;
    const auto& screen = screens[currentScreenIndex];
    const bool givesUp = screen.first == "callout_accept" && Callouts::IsInCallout();
    ScreenContainer->imagePath = givesUp ? GetModAssetPath(GIVE_UP_PICTURE) : screen.second.imagePath;
}

void RadioWindow::DeleteRadioObject() {
    if (g_radioObject != 0) CommandByID(Command::DELETE_OBJECT, g_radioObject);
    // Resetting the handle makes a second call do nothing instead of deleting the same object
    // again.
    g_radioObject = 0;
}

void RadioWindow::ToggleRadioAnim(bool show) {
    // Showing always clears away the old prop, even one still on hold; hiding leaves a held one
    // alone.
    if (show || !g_isWaitingForRadio) DeleteRadioObject();
    if (!show) return;

    ModelLoader::AddModelToLoad(RADIO_MODEL);
    // The rest runs as a callback once the model is loaded, so it checks the state anew instead of
    // relying on the moment of the call.
    ModelLoader::LoadAll([] {
        // The radio may have been put away, or opened again, while the model streamed in.
        if (!IsOpen() && !g_isWaitingForRadio) return;
        // Two quick openings can leave two callbacks pending; the later one replaces the prop of
        // the earlier, so only one exists.
        DeleteRadioObject();
        int object = 0;
        CommandByID(Command::CREATE_OBJECT, RADIO_MODEL, 0.0f, 0.0f, 0.0f, &object);
        // On failure the handle is still 0 from the deletion above, so nothing later tries to
        // delete a prop that was never made.
        if (object <= 0) {
            logger->Error("RadioWindow: the radio prop could not be created");
            return;
        }
        g_radioObject = object;
        CommandByID(Command::TASK_PICK_UP_OBJECT, GetPlayerPed(), object, 0.0f, 0.0f, 0.0f, 6, 16, "PHONE_TALK", "PED",
                    1);
    });
}

void RadioWindow::ToggleRadioAnimOff(int milliseconds) {
    // Set at once and not in the timer, since the caller closes the radio right afterwards and
    // Toggle reads the flag.
    g_isWaitingForRadio = true;
    CleoFunctions::AddWaitFunction(milliseconds, [] {
        g_isWaitingForRadio = false;
        // Reopened meanwhile, the radio took a new prop that stays while it is open.
        if (!IsOpen()) DeleteRadioObject();
    });
}
