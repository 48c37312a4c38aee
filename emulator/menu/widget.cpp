// Widgets. A removed widget stays allocated (the library owns it and a tap handler may remove its
// own widget), but every later call on it is reported.
#include "emulator/menu/widget.h"

#include <utility>

namespace emu::menu {

Widget::Widget(Menu& menu, int id, std::string label, std::string texturePath, float x, float y, float size)
    : m_menu(menu),
      m_id(id),
      m_label(std::move(label)),
      m_texturePath(std::move(texturePath)),
      m_x(x),
      m_y(y),
      m_size(size) {}

// Guards the calls that change the widget: a false result means the misuse has already been
// reported, so the caller just skips its change.
bool Widget::UsableFor(const char* operation) {
    if (!m_removed) return true;
    m_menu.ReportError(ErrorKind::Usage, std::string(operation) + " on removed widget " + std::to_string(m_id) + " (" +
                                             m_texturePath + ")");
    return false;
}

void Widget::SetVisible(bool visible) {
    if (UsableFor("SetVisible")) m_visible = visible;
}

void Widget::SetTouchFlag(bool enabled) {
    if (UsableFor("SetTouchFlag")) m_touchEnabled = enabled;
}

void Widget::SetPosition(float x, float y) {
    if (!UsableFor("SetPosition")) return;
    m_x = x;
    m_y = y;
}

MenuPoint Widget::GetSize() {
    // Called for its report only; the size is returned even after removal, since the caller needs
    // some value.
    UsableFor("GetSize");
    return MenuPoint{m_size, m_size};
}

void Widget::AddOnClick(std::function<void()> onClick) {
    if (UsableFor("AddOnClick")) m_onClick.Add(std::move(onClick));
}

void Widget::Remove() {
    // A second Remove is reported like any other late call.
    if (UsableFor("Remove")) m_removed = true;
}

// Copies the fields without going through UsableFor, so looking at a removed widget is not an
// error; the removed flag in the view tells.
WidgetView Widget::View() const {
    WidgetView view;
    view.id = m_id;
    view.label = m_label;
    view.texturePath = m_texturePath;
    view.x = m_x;
    view.y = m_y;
    view.size = m_size;
    view.visible = m_visible;
    view.touchEnabled = m_touchEnabled;
    view.removed = m_removed;
    return view;
}

bool Widget::Tap() {
    // A tap that can't land is refused without an error report, since it comes from the player and
    // not from the code that owns the handle.
    if (m_removed || !m_visible) return false;
    // A handler may remove this widget. That only sets m_removed, so the object is still there
    // when Raise returns, and the tap still counts as delivered.
    m_onClick.Raise(m_menu, "widget click");
    return true;
}

}  // namespace emu::menu
