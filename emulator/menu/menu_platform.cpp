// The single menu library of the process and its entry into the loader.
#include "emulator/loader/loader.h"
#include "emulator/menu/menu.h"

namespace emu::menu {
namespace {

constexpr const char* kInterfaceName = "menuTrell_v2";

struct Platform {
    Menu menu;
    bool installed = false;
};

Platform& ThePlatform() {
    // Never destroyed: the listeners it holds may belong to a mod that is unloaded first.
    static Platform* platform = new Platform();
    return *platform;
}

}  // namespace

Menu& Instance() { return ThePlatform().menu; }

namespace {
ListenerCallHooks g_listenerCallHooks;
}  // namespace

void SetListenerCallHooks(ListenerCallHooks hooks) { g_listenerCallHooks = hooks; }

const ListenerCallHooks& CurrentListenerCallHooks() { return g_listenerCallHooks; }

void Install() {
    Platform& platform = ThePlatform();
    // The loader hands out a void*; the mod reads it as the interface, so it must point at that
    // base and not at the start of the whole object.
    emu::loader::RegisterInterface(kInterfaceName, static_cast<IMenuTrell*>(&platform.menu));
    emu::game::Game::Instance().SetEntityObserver(&platform.menu);
    platform.installed = true;
}

void Uninstall() {
    Platform& platform = ThePlatform();
    emu::loader::UnregisterInterface(kInterfaceName);
    if (platform.installed) emu::game::Game::Instance().SetEntityObserver(nullptr);
    platform.installed = false;
}

bool IsInstalled() { return ThePlatform().installed; }

void RaisePlayerReady() { Instance().RaisePlayerReady(); }
void BeginFrame() { Instance().BeginFrame(); }
void RaiseGameUpdate(uint32_t dtMs) { Instance().RaiseGameUpdate(dtMs); }
void RaiseDraw() { Instance().RaiseDraw(); }
void RaisePostDrawRadar() { Instance().RaisePostDrawRadar(); }
void RaiseWidgetsUpdate() { Instance().RaiseWidgetsUpdate(); }
void AdvanceAudio(uint32_t dtMs) { Instance().AdvanceAudio(dtMs); }

bool TapWidget(int widgetId) { return Instance().TapWidget(widgetId); }
bool TapWidgetByTexture(const std::string& fileName) { return Instance().TapWidgetByTexture(fileName); }
bool PressButton(const std::string& labelOrKey) { return Instance().PressButton(labelOrKey); }
bool CloseWindow(const std::string& windowName) { return Instance().CloseWindow(windowName); }
bool ClickElement(const std::string& elementName) { return Instance().ClickElement(elementName); }
bool SetNumberField(const std::string& labelOrKey, double value) {
    return Instance().SetNumberField(labelOrKey, value);
}
bool ChooseOption(const std::string& selectorLabelOrKey, const std::string& optionLabelOrKey) {
    return Instance().ChooseOption(selectorLabelOrKey, optionLabelOrKey);
}
void SetLanguage(const std::string& code) { Instance().SetLanguage(code); }
void LoadLanguageFiles(const std::string& directory) { Instance().LoadLanguageFiles(directory); }

}  // namespace emu::menu
