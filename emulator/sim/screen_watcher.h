// Watches the screen model and the game's reports between polls and puts every change on the
// timeline: message lines, windows, widgets, notifications, clips started, protocol and diagnostic
// errors, missing text keys and missing assets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emulator/menu/menu.h"
#include "timeline.h"

namespace emu::sim {

class WidgetLines;

class ScreenWatcher {
public:
    // assetRoot: the mod folder; asset paths under it are reported relative to it.
    ScreenWatcher(Timeline& timeline, std::string assetRoot);

    void Poll();
    // Names the ped or vehicle a widget centred at the screen point floats over; "" for none.
    void SetOwnerNamer(std::function<std::string(float x, float y)> namer) { m_ownerAt = std::move(namer); }

    size_t ProtocolErrors() const { return m_protocolErrors; }
    size_t DiagnosticErrors() const { return m_menuErrors; }

private:
    struct WidgetSeen {
        std::string texture;
        std::string texturePath;
        float x = 0.0f, y = 0.0f, size = 0.0f;
        bool visible = true;
        uint64_t movePrintedMs = 0;  // when its last move was printed
        bool movePrinted = false;
    };
    struct WindowSeen {
        std::string heading;  // "title" (name)
        std::string rows;
    };

    void PollLines();
    void PollLine(const char* elementName, const char* event, std::string& last, bool& seen);
    void PollWindows();
    void PollWidgets();
    void PollChangedWidget(const emu::menu::WidgetView& widget, WidgetLines& lines);
    // "over car.driver at 427,904 size 100", "at -92,1865 size 100 (off screen)"
    std::string WidgetPlace(float x, float y, float size) const;
    void PollLists();
    void PollPictures();
    std::string ShortPath(const std::string& path) const;

    Timeline& m_timeline;
    std::string m_assetRoot;
    std::string m_topText, m_bottomText;
    bool m_topSeen = false, m_bottomSeen = false;
    std::map<int, WindowSeen> m_windows;
    std::map<int, WidgetSeen> m_widgets;
    struct PictureSeen {
        bool shown = false;
        std::string picture;
    };
    std::map<const void*, PictureSeen> m_pictures;  // elements with a picture, by address
    std::function<std::string(float, float)> m_ownerAt;
    size_t m_notifications = 0;
    size_t m_clipsStarted = 0;
    size_t m_protocolErrors = 0;
    size_t m_menuErrors = 0;
    size_t m_missingKeys = 0;
    size_t m_missingAssets = 0;
};

}  // namespace emu::sim
