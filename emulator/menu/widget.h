// A widget: a picture button on the screen.
#pragma once

#include <string>

#include "emulator/menu/menu.h"

namespace emu::menu {

// The overridden IWidget calls check for removal and report misuse; the accessors, View and Tap
// work on a removed widget without a report.
class Widget final : public IWidget {
public:
    Widget(Menu& menu, int id, std::string label, std::string texturePath, float x, float y, float size);

    void SetVisible(bool visible) override;
    void SetTouchFlag(bool enabled) override;
    void SetPosition(float x, float y) override;
    MenuPoint GetSize() override;
    void AddOnClick(std::function<void()> onClick) override;
    void Remove() override;

    int Id() const { return m_id; }
    bool IsRemoved() const { return m_removed; }
    bool IsVisible() const { return m_visible; }
    const std::string& TexturePath() const { return m_texturePath; }
    float X() const { return m_x; }
    float Y() const { return m_y; }
    float Size() const { return m_size; }
    WidgetView View() const;
    // The player taps it: false when it is hidden or removed.
    bool Tap();

private:
    // Test this before changing a field: it returns false, and reports the operation by name, once
    // the widget is removed.
    bool UsableFor(const char* operation);

    // Receives the error reports and is passed along when clicks are raised, so the menu must
    // outlive the widget.
    Menu& m_menu;
    int m_id;
    std::string m_label;
    std::string m_texturePath;
    float m_x;
    float m_y;
    // One side length; GetSize returns it as both width and height.
    float m_size;
    bool m_visible = true;
    bool m_touchEnabled = false;
    // Set by Remove and never cleared.
    bool m_removed = false;
    ListenerList<void()> m_onClick;
};

}  // namespace emu::menu
