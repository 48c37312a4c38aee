// The handheld police radio drawn on the screen: a small display showing one screen of the current
// group at a time, up and down to page, select to run the screen's action, close to go back to the
// parent group or to put the radio away. While it is open the character holds a radio prop.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IContainer;

// Shows the vehicle options button next to any tracked vehicle, not only a stopped one.
extern bool g_canShowCarWidgetAnyTime;
// True while the character keeps the radio at the ear after an action.
extern bool g_isWaitingForRadio;
// The radio prop in the character's hand; 0 for none.
extern int g_radioObject;

struct RadioScreen {
    std::string imagePath;  // absolute path of the screen's picture
};

struct RadioScreenGroup {
    std::vector<std::pair<std::string, RadioScreen>> screens;  // in paging order
    std::string backGroupId;                                   // empty for the top group
};

class RadioWindow {
public:
    static IContainer* MainContainer;
    static IContainer* ScreenContainer;
    static std::map<std::string, RadioScreenGroup> groups;
    // The screen on the display; kept while the radio is closed so it reopens where it was left.
    static std::string currentGroupId;
    static int32_t currentScreenIndex;
    // Set for a moment by the radio's cancel of services; a tow truck on its way gives up.
    static bool m_cancelServices;

    static void Initialize();
    static void AddGroup(const std::string& groupId, const std::string& backGroupId);
    static void AddScreen(const std::string& groupId, const std::string& screenId, const std::string& pictureFile);
    static void SwitchToGroup(const std::string& groupId);
    static void PrevScreen();
    static void NextScreen();
    static void Select();
    static void OnSelect(const std::string& screenId);
    static void Toggle();
    static bool IsOpen();
    // The id of the screen on the display; empty when there is none.
    static std::string CurrentScreenId();

    // Takes the radio prop in hand (true) or puts it away unless a hold keeps it.
    static void ToggleRadioAnim(bool show);
    // Keeps the prop in hand for the time after the radio closes.
    static void ToggleRadioAnimOff(int milliseconds);

private:
    static void OnClose();
    static void ShowCurrentScreen();
    static void DeleteRadioObject();
};
