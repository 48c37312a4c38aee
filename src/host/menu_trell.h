// The menu library's side of the contract: the interface "menuTrell_v2" that the loader hands out.
// Windows, widgets, the element tree, texts, textures, audio clips, game events and diagnostics.
// Shared by the mod and by the stand-in menu library; nothing else belongs here.
//
// Every call and every callback happens on the game thread. Objects handed out (windows, widgets,
// elements, selectors, clips) belong to the menu library; the mod never deletes them. A window is
// valid until its closed event has run, a widget until its Remove.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A colour as four bytes; as a 32-bit word red sits in the lowest byte.
struct CRGBA {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    CRGBA() = default;
    constexpr CRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}

    constexpr uint32_t ToInt() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    static constexpr CRGBA FromInt(uint32_t rgba) {
        return CRGBA(uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24));
    }
};

// A point on the screen, in the menu library's screen units (1920 x 1080 whatever the device).
struct MenuPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Texture handle returned by LoadTexture; opaque to the mod.
using MenuTexture = void*;

// Alignment values of an element's text and box.
enum MenuAlign : int {
    MENU_ALIGN_START = 0,
    MENU_ALIGN_CENTER = 1,
    MENU_ALIGN_END = 2,
};

// An element of the tree under the root container. Its properties are plain fields the mod sets
// directly; the library reads them when it lays out and draws the frame.
class IContainer {
public:
    std::string name;
    std::string text;
    bool visible = true;
    CRGBA textColor = CRGBA(255, 255, 255, 255);
    float textScale = 1.0f;
    bool textFlag = false;       // the card labels set it; plain message lines leave it cleared
    bool displayOption = false;  // extra display option (the radio switches it on)
    float layoutNumber1 = 0.0f;
    float layoutNumber2 = 0.0f;
    int horizontalAlign = MENU_ALIGN_START;
    int verticalAlign = MENU_ALIGN_START;
    // Box edges and size as layout texts such as "50%" or "100px"; empty means not set.
    std::string left;
    std::string right;
    std::string top;
    std::string bottom;
    std::string width;
    std::string height;
    std::string imagePath;  // absolute path of a picture drawn as the element's background

    virtual IContainer* AddChild(const char* childName) = 0;
    virtual void AddOnClick(std::function<void()> onClick) = 0;
    // Raised once per frame; the root container's is the widgets-update event.
    virtual void AddOnUpdate(std::function<void()> onUpdate) = 0;

protected:
    ~IContainer() = default;
};

class ISelector {
public:
    virtual void AddOption(int index, const char* label) = 0;
    virtual int GetSelectedIndex() = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual void AddOnChange(std::function<void()> onChange) = 0;

protected:
    ~ISelector() = default;
};

// A number row edits the caller's variable in place.
class INumberField {
public:
    virtual void AddOnChange(std::function<void()> onChange) = 0;

protected:
    ~INumberField() = default;
};

// A free-form row of a window: its content element holds whatever the caller draws in it.
class IItem {
public:
    virtual IContainer* GetContainer() = 0;

protected:
    ~IItem() = default;
};

class IWindow {
public:
    virtual void AddButton(const char* label, std::function<void()> onClick) = 0;
    virtual void AddText(const char* text) = 0;
    virtual INumberField* AddFloatField(const char* label, float* value, float min, float max, float step) = 0;
    virtual INumberField* AddIntField(const char* label, int* value, int min, int max, int step) = 0;
    virtual ISelector* AddSelector(const char* label, float width) = 0;
    virtual IItem* AddItem(const char* itemName, float size) = 0;
    // Whether the window offers the player its own close control (on by default).
    virtual void SetShowCloseButton(bool show) = 0;
    virtual void SetHeaderColor(CRGBA color) = 0;
    virtual void Close() = 0;
    // Raised once when the window closes, for any reason; the window is gone afterwards.
    virtual void AddOnClose(std::function<void()> onClose) = 0;

protected:
    ~IWindow() = default;
};

class IWidget {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual void SetTouchFlag(bool enabled) = 0;
    virtual void SetPosition(float x, float y) = 0;  // top-left corner
    virtual MenuPoint GetSize() = 0;                 // width in x, height in y
    virtual void AddOnClick(std::function<void()> onClick) = 0;
    virtual void Remove() = 0;  // the widget is gone afterwards

protected:
    ~IWidget() = default;
};

class IAudio {
public:
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool HasFinished() = 0;  // true once the clip has played to its end
    virtual void AttachToEntity(void* gameEntity) = 0;
    virtual void SetVolume(float volume) = 0;  // 0.0 silent, 1.0 full

protected:
    ~IAudio() = default;
};

class IMenuTrell {
public:
    virtual IWindow* CreateWindow(const char* title, const char* windowName, float x, float y, float width) = 0;
    virtual IWidget* CreateWidget(const char* label, const char* texturePath, float x, float y, float size) = 0;
    virtual MenuTexture LoadTexture(const char* path) = 0;
    virtual IContainer* GetRootContainer() = 0;

    // Sprites drawn this frame only; radar icons are kept.
    virtual void DrawSprite(MenuTexture texture, CRGBA color, float x, float y, float w, float h) = 0;
    virtual void AddRadarIcon(MenuTexture texture, float x, float y, float z, float size) = 0;
    virtual void DrawRadarSprite(MenuTexture texture, CRGBA color, float radarX, float radarY, float w, float h) = 0;
    virtual MenuPoint WorldToScreen(int flag, float x, float y, float z) = 0;

    // Null when the file is missing or is not a valid WAV file.
    virtual IAudio* LoadAudio(const char* path) = 0;
    virtual IAudio* LoadRadioAudio(const char* path) = 0;

    virtual std::string Translate(const char* textKey) = 0;
    virtual void Notify(const char* text, int kind, int durationMs) = 0;

    virtual void BeginOperation(int id, const char* operationName, const char* detail) = 0;
    virtual void EndOperation(int id, const char* detail) = 0;
    virtual void DebugOutput(const char* text) = 0;

    // Game events. Ped and vehicle events deliver the game object pointer and its script handle.
    virtual void AddOnPedAdded(std::function<void(void* gamePed, int handle)> listener) = 0;
    virtual void AddOnPedRemoved(std::function<void(void* gamePed, int handle)> listener) = 0;
    virtual void AddOnVehicleAdded(std::function<void(void* gameVehicle, int handle)> listener) = 0;
    virtual void AddOnVehicleRemoved(std::function<void(void* gameVehicle, int handle)> listener) = 0;
    virtual void AddOnPlayerReady(std::function<void()> listener) = 0;
    virtual void AddOnGameUpdate(std::function<void(unsigned int dtMs)> listener) = 0;
    virtual void AddOnDraw(std::function<void()> listener) = 0;
    virtual void AddOnPostDrawRadar(std::function<void()> listener) = 0;

protected:
    ~IMenuTrell() = default;
};
