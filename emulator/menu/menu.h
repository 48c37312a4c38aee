// The stand-in menu library (libMenuTrell.so): the interface "menuTrell_v2" on a screen model.
//
// Windows, widgets, the element tree, sprites, texts, textures, audio clips in simulated time, the
// game's events and the diagnostics of begin/end operations. The simulator and the tests drive it
// (frame events, taps, button presses) and read the screen back through the views below.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/game/game.h"
#include "emulator/menu/listener_list.h"
#include "src/host/menu_trell.h"

namespace emu::menu {

// ---- screen model views (plain copies, taken when asked) ----

enum class RowKind { Button, Text, FloatField, IntField, Selector, Item };
const char* RowKindName(RowKind kind);

class Element;

struct SelectorOption {
    int index = 0;
    std::string label;
};

struct RowView {
    RowKind kind = RowKind::Text;
    // Button label, text of a text row, label of a number field or selector, name of an item.
    std::string text;
    // Number fields: the caller's variable as it is now, and its bounds.
    double value = 0.0;
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    // Selectors.
    float width = 0.0f;
    std::vector<SelectorOption> options;
    int selectedIndex = -1;
    // Items.
    float size = 0.0f;
    const Element* content = nullptr;
};

struct WindowView {
    int id = 0;
    std::string title;
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    CRGBA headerColor;
    bool showCloseButton = true;
    std::vector<RowView> rows;
};

struct WidgetView {
    int id = 0;
    std::string label;
    std::string texturePath;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    bool visible = true;
    bool touchEnabled = false;
    bool removed = false;
};

struct SpriteDraw {
    std::string texturePath;  // empty for a null texture
    CRGBA color;
    float x = 0.0f;  // screen units for sprites, radar space for radar sprites
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct RadarIcon {
    std::string texturePath;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float size = 0.0f;
};

struct Notification {
    std::string text;
    int kind = 0;
    int durationMs = 0;
    uint32_t frame = 0;
};

// Something the mod did wrong at the menu boundary.
enum class ErrorKind {
    Operation,  // begin/end operations that do not nest or match
    Listener,   // a listener let an exception out
    Usage,      // a call the library refuses (unknown texture handle, removed widget, ...)
};
const char* ErrorKindName(ErrorKind kind);

struct MenuError {
    ErrorKind kind = ErrorKind::Usage;
    uint32_t frame = 0;
    std::string message;
};

// The texts are kept in place (cut to fit), so that opening an operation allocates nothing.
struct OpenOperation {
    static constexpr std::size_t kTextSize = 64;
    int id = 0;
    char name[kTextSize] = {};
    char detail[kTextSize] = {};
    uint32_t frame = 0;
};

struct ClipView {
    int id = 0;
    std::string path;
    bool radio = false;
    uint32_t lengthMs = 0;
    uint32_t positionMs = 0;
    bool playing = false;
    bool finished = false;
    float volume = 1.0f;
    const void* entity = nullptr;  // game entity the clip is attached to, if any
    // The clip's source: the ped or vehicle it is attached to (its handle), 0 when it is not
    // attached; a source that left the world is silent.
    int sourcePed = 0;
    int sourceVehicle = 0;
    bool sourceGone = false;
    float distance = 0.0f;     // from the player to the source; 0 when not attached
    float heardVolume = 1.0f;  // what reaches the player: volume after the distance falloff
};

// Attached clips are heard at their full volume up to this distance from the player, then
// falling off as the inverse of the distance.
constexpr float kFullVolumeDistance = 10.0f;

// An asset the mod asked for that exists but cannot be used.
struct AssetProblem {
    std::string path;
    std::string reason;
};

struct ClipStart {
    std::string path;
    bool radio = false;
    uint32_t frame = 0;
    uint64_t timeMs = 0;
    uint32_t lengthMs = 0;
    // Where it sounded from and how loud, as it started.
    int sourcePed = 0;
    int sourceVehicle = 0;
    float volume = 1.0f;
    float heardVolume = 1.0f;
};

// Told when a call into a listener (the mod) begins and when it ends, nested calls included: the
// simulator counts the mod's heap this way. Both null (the default): nobody is told.
struct ListenerCallHooks {
    void (*enter)() = nullptr;
    void (*leave)() = nullptr;
};
void SetListenerCallHooks(ListenerCallHooks hooks);
const ListenerCallHooks& CurrentListenerCallHooks();

// Tells the hooks for the scope's duration.
class ListenerCallScope {
public:
    ListenerCallScope() {
        if (CurrentListenerCallHooks().enter) CurrentListenerCallHooks().enter();
    }
    ~ListenerCallScope() {
        if (CurrentListenerCallHooks().leave) CurrentListenerCallHooks().leave();
    }
    ListenerCallScope(const ListenerCallScope&) = delete;
    ListenerCallScope& operator=(const ListenerCallScope&) = delete;
};

class Menu;

// A node of the element tree. The mod sets the IContainer fields directly.
class Element final : public IContainer {
public:
    Element(Menu& menu, std::string elementName, Element* parentElement);
    IContainer* AddChild(const char* childName) override;
    void AddOnClick(std::function<void()> onClick) override;
    void AddOnUpdate(std::function<void()> onUpdate) override;

    const Element* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Element>>& Children() const { return m_children; }
    size_t ClickListenerCount() const { return m_onClick.Size(); }
    // Visible itself and every element above it.
    bool IsShown() const;
    // Depth-first, this element first; null when nothing has the name.
    const Element* Find(const std::string& elementName) const;
    Element* Find(const std::string& elementName);

    void RaiseClick();
    void RaiseUpdate();  // this element's listeners, then the children's

private:
    Menu& m_menu;
    Element* m_parent;
    std::vector<std::unique_ptr<Element>> m_children;
    ListenerList<void()> m_onClick;
    ListenerList<void()> m_onUpdate;
};

class Window;
class Widget;
class AudioClip;
struct Texture;

class Menu final : public IMenuTrell, public emu::game::EntityObserver {
public:
    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Back to a fresh library: no windows, widgets, listeners, clips, errors; language kept.
    void Reset();

    // ---- IMenuTrell ----
    IWindow* CreateWindow(const char* title, const char* windowName, float x, float y, float width) override;
    IWidget* CreateWidget(const char* label, const char* texturePath, float x, float y, float size) override;
    MenuTexture LoadTexture(const char* path) override;
    IContainer* GetRootContainer() override;
    void DrawSprite(MenuTexture texture, CRGBA color, float x, float y, float w, float h) override;
    void AddRadarIcon(MenuTexture texture, float x, float y, float z, float size) override;
    void DrawRadarSprite(MenuTexture texture, CRGBA color, float radarX, float radarY, float w, float h) override;
    MenuPoint WorldToScreen(int flag, float x, float y, float z) override;
    IAudio* LoadAudio(const char* path) override;
    IAudio* LoadRadioAudio(const char* path) override;
    std::string Translate(const char* textKey) override;
    void Notify(const char* text, int kind, int durationMs) override;
    void BeginOperation(int id, const char* operationName, const char* detail) override;
    void EndOperation(int id, const char* detail) override;
    void DebugOutput(const char* text) override;
    void AddOnPedAdded(std::function<void(void*, int)> listener) override;
    void AddOnPedRemoved(std::function<void(void*, int)> listener) override;
    void AddOnVehicleAdded(std::function<void(void*, int)> listener) override;
    void AddOnVehicleRemoved(std::function<void(void*, int)> listener) override;
    void AddOnPlayerReady(std::function<void()> listener) override;
    void AddOnGameUpdate(std::function<void(unsigned int)> listener) override;
    void AddOnDraw(std::function<void()> listener) override;
    void AddOnPostDrawRadar(std::function<void()> listener) override;

    // ---- the game's entity events, forwarded to the mod ----
    void OnPedAdded(void* gamePed, int handle) override;
    void OnPedRemoved(void* gamePed, int handle) override;
    void OnVehicleAdded(void* gameVehicle, int handle) override;
    void OnVehicleRemoved(void* gameVehicle, int handle) override;

    // ---- frame driving ----
    void RaisePlayerReady();
    void BeginFrame();  // clears this frame's sprites; checks that no operation stayed open
    void RaiseGameUpdate(uint32_t dtMs);
    void RaiseDraw();
    void RaisePostDrawRadar();
    void RaiseWidgetsUpdate();
    void AdvanceAudio(uint32_t dtMs);
    // Checks the frame that just ran: an operation still open is an error. BeginFrame calls it.
    void EndFrame();

    // ---- screen model ----
    std::vector<WindowView> Windows() const;  // open windows, oldest first
    bool FindWindow(const std::string& windowName, WindowView& view) const;
    std::vector<WidgetView> Widgets() const;  // removed ones included, marked
    // The same widgets in place, for a watcher that looks at every one every frame.
    size_t WidgetCount() const { return m_widgets.size(); }
    const Widget& WidgetAt(size_t index) const { return *m_widgets[index]; }
    const Element& Root() const;
    const Element* FindElement(const std::string& elementName) const;
    const std::vector<SpriteDraw>& Sprites() const { return Drawn(m_sprites, m_spritesDrawn); }
    const std::vector<SpriteDraw>& RadarSprites() const { return Drawn(m_radarSprites, m_radarSpritesDrawn); }
    const std::vector<RadarIcon>& RadarIcons() const { return m_radarIcons; }
    const std::vector<Notification>& Notifications() const { return m_notifications; }
    const std::vector<std::string>& DebugLines() const { return m_debugLines; }
    const std::vector<MenuError>& Errors() const { return m_errors; }
    const std::vector<OpenOperation>& OpenOperations() const { return m_openOperations; }
    uint64_t OperationsCompleted() const { return m_operationsCompleted; }
    const std::vector<std::string>& MissingTextKeys() const { return m_missingTextKeys; }
    const std::vector<std::string>& MissingAssets() const { return m_missingAssets; }
    const std::vector<AssetProblem>& InvalidAudio() const { return m_invalidAudio; }
    std::vector<ClipView> Clips() const;  // every clip loaded, in load order
    const std::vector<ClipStart>& ClipsStarted() const { return m_clipsStarted; }
    void SetErrorListener(std::function<void(const MenuError&)> listener);

    // ---- input ----
    bool TapWidget(int widgetId);
    // Matches the texture's file name, with or without its extension, or its whole path.
    bool TapWidgetByTexture(const std::string& fileName);
    // In the top-most open window: a button whose shown text, or the text of the key, matches.
    // Colour tokens such as "~r~" are ignored.
    bool PressButton(const std::string& labelOrKey);
    bool CloseWindow(const std::string& windowName);  // top-most when empty
    bool ClickElement(const std::string& elementName);
    // Number fields and selectors of the top-most window, by label or key; the value is clamped.
    bool SetNumberField(const std::string& labelOrKey, double value);
    bool ChooseOption(const std::string& selectorLabelOrKey, int optionIndex);
    bool ChooseOption(const std::string& selectorLabelOrKey, const std::string& optionLabelOrKey);

    // ---- texts ----
    void SetLanguage(const std::string& code);  // "pt-BR" (default) or "en"
    const std::string& Language() const { return m_language; }
    // Reads every "<code>.lang" file of the directory; false when none could be read.
    bool LoadLanguageFiles(const std::string& directory);
    const std::string& LanguageDirectory() const { return m_languageDirectory; }
    // The text of a key in the current language without reporting a missing key.
    bool LookUpText(const std::string& key, std::string& text) const;

    // Used by the windows, widgets and clips.
    void ReportError(ErrorKind kind, const std::string& message);
    uint32_t CurrentFrame() const;
    void OnWindowClosing(Window& window);
    void OnClipStarted(const AudioClip& clip);
    // Where a clip sounds from and how loud the player hears it, as of now.
    void FillSource(ClipView& view) const;
    // Runs a listener; an exception it throws is recorded and goes no further.
    template <typename Listener, typename... Args>
    void Call(const char* eventName, const Listener& listener, Args... args) {
        const ListenerCallScope scope;
        try {
            listener(args...);
        } catch (const std::exception& error) {
            ReportError(ErrorKind::Listener, std::string(eventName) + " listener threw: " + error.what());
        } catch (...) {
            ReportError(ErrorKind::Listener, std::string(eventName) + " listener threw");
        }
    }

private:
    IAudio* LoadClip(const char* path, bool radio);
    bool IsKnownTexture(MenuTexture texture, const char* operation);
    std::string TexturePath(MenuTexture texture) const;
    Window* TopWindow() const;
    void DeleteClosedWindows();
    void DeleteOldRemovedWidgets();
    bool LabelMatches(const std::string& shown, const std::string& labelOrKey) const;

    std::vector<std::unique_ptr<Window>> m_windows;        // open, oldest first
    std::vector<std::unique_ptr<Window>> m_closedWindows;  // closed this frame, deleted at the next
    int m_nextWindowId = 1;
    std::vector<std::unique_ptr<Widget>> m_widgets;
    int m_nextWidgetId = 1;
    std::unique_ptr<Element> m_root;
    std::vector<std::unique_ptr<Texture>> m_textures;
    std::set<const void*> m_textureHandles;
    // A frame's sprites overwrite the last frame's in place, so that drawing the same sprites every
    // frame allocates nothing; what lies beyond this frame's count is dropped when they are read.
    mutable std::vector<SpriteDraw> m_sprites;
    mutable std::vector<SpriteDraw> m_radarSprites;
    std::size_t m_spritesDrawn = 0;
    std::size_t m_radarSpritesDrawn = 0;
    static void Record(std::vector<SpriteDraw>& sprites, std::size_t& drawn, const std::string& texturePath,
                       CRGBA color, float x, float y, float w, float h);
    static const std::vector<SpriteDraw>& Drawn(std::vector<SpriteDraw>& sprites, std::size_t drawn) {
        if (sprites.size() > drawn) sprites.resize(drawn);
        return sprites;
    }
    std::vector<RadarIcon> m_radarIcons;
    std::vector<Notification> m_notifications;
    std::vector<std::string> m_debugLines;
    std::vector<MenuError> m_errors;
    std::function<void(const MenuError&)> m_errorListener;
    std::vector<OpenOperation> m_openOperations;
    uint64_t m_operationsCompleted = 0;
    std::vector<std::string> m_missingTextKeys;
    std::vector<std::string> m_missingAssets;
    std::vector<AssetProblem> m_invalidAudio;
    std::map<std::string, std::set<std::string>> m_producedTexts;  // key -> texts Translate gave
    std::vector<std::unique_ptr<AudioClip>> m_clips;
    std::vector<ClipStart> m_clipsStarted;

    std::string m_language = "pt-BR";
    std::string m_languageDirectory;
    std::map<std::string, std::map<std::string, std::string>> m_texts;  // language -> key -> text

    ListenerList<void(void*, int)> m_onPedAdded;
    ListenerList<void(void*, int)> m_onPedRemoved;
    ListenerList<void(void*, int)> m_onVehicleAdded;
    ListenerList<void(void*, int)> m_onVehicleRemoved;
    ListenerList<void()> m_onPlayerReady;
    ListenerList<void(unsigned int)> m_onGameUpdate;
    ListenerList<void()> m_onDraw;
    ListenerList<void()> m_onPostDrawRadar;
};

// The single platform instance.
Menu& Instance();
// Registers "menuTrell_v2" with the loader and observes the game's entities.
void Install();
// The menu library is absent: the loader hands out no menu interface.
void Uninstall();
bool IsInstalled();

// Frame driving on the single instance.
void RaisePlayerReady();
void BeginFrame();
void RaiseGameUpdate(uint32_t dtMs);
void RaiseDraw();
void RaisePostDrawRadar();
void RaiseWidgetsUpdate();
void AdvanceAudio(uint32_t dtMs);

// Input and texts on the single instance.
bool TapWidget(int widgetId);
bool TapWidgetByTexture(const std::string& fileName);
bool PressButton(const std::string& labelOrKey);
bool CloseWindow(const std::string& windowName);
bool ClickElement(const std::string& elementName);
bool SetNumberField(const std::string& labelOrKey, double value);
bool ChooseOption(const std::string& selectorLabelOrKey, const std::string& optionLabelOrKey);
void SetLanguage(const std::string& code);
void LoadLanguageFiles(const std::string& directory);

// The library's own record of what happened (clip starts, notifications), kept for the
// simulator's checks rather than for the mod: not counted as the mod's even during its call.
class PlatformRecordScope {
public:
    PlatformRecordScope() {
        if (CurrentListenerCallHooks().leave) CurrentListenerCallHooks().leave();
    }
    ~PlatformRecordScope() {
        if (CurrentListenerCallHooks().enter) CurrentListenerCallHooks().enter();
    }
    PlatformRecordScope(const PlatformRecordScope&) = delete;
    PlatformRecordScope& operator=(const PlatformRecordScope&) = delete;
};

// A WAV file's format as read from its header; false when the file is not a usable PCM WAV.
struct WavInfo {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataBytes = 0;
    uint32_t lengthMs = 0;
};
bool ReadWavInfo(const std::string& path, WavInfo& info, std::string* error = nullptr);

}  // namespace emu::menu
