// Windows, number fields, selectors and items.
#include "emulator/menu/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace emu::menu {
namespace {

// Building a std::string from a null pointer is undefined, so a null label becomes an empty one.
std::string TextOrEmpty(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace

// ---- NumberField ----

NumberField::NumberField(Menu& menu, float* value, double min, double max, double step)
    : m_menu(menu), m_floatValue(value), m_min(min), m_max(max), m_step(step) {}

// Sets only the integer pointer; the float one stays null from its initializer. Value and Enter
// tell the two kinds of field apart by which pointer is set.
NumberField::NumberField(Menu& menu, int* value, double min, double max, double step)
    : m_menu(menu), m_intValue(value), m_min(min), m_max(max), m_step(step) {}

void NumberField::AddOnChange(std::function<void()> onChange) { m_onChange.Add(std::move(onChange)); }

// Reads the caller's variable at each call, so a change made outside Enter shows at once. The
// variable must outlive the field. Without one the value is 0.
double NumberField::Value() const {
    if (m_floatValue != nullptr) return *m_floatValue;
    if (m_intValue != nullptr) return *m_intValue;
    return 0.0;
}

void NumberField::Enter(double value) {
    // NaN would pass through clamp, as all its comparisons are false, and has no integer to round
    // to. It is dropped without a change event.
    if (std::isnan(value)) return;
    // A window whose bounds came in reversed still offers its lower bound.
    const double low = std::min(m_min, m_max);
    // std::clamp requires low <= high. Bounds given as 10 and 0 become low 0 and high 10, so
    // entering 12 stores 10.
    const double high = std::max(m_min, m_max);
    value = std::clamp(value, low, high);
    if (m_floatValue != nullptr) *m_floatValue = static_cast<float>(value);
    // lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. With the whole-number
    // bounds AddIntField passes, rounding can't leave the range.
    if (m_intValue != nullptr) *m_intValue = static_cast<int>(std::lround(value));
    // Raised after the write, so listeners see the new value in their variable. It is also raised
    // when the value entered equals the old one.
    m_onChange.Raise(m_menu, "number field change");
}

// ---- Selector ----

Selector::Selector(Menu& menu, std::string label, float width)
    : m_menu(menu), m_label(std::move(label)), m_width(width) {}

// An index already present gets the new label and keeps its place in the list, so indices stay
// unique; the selection is not affected.
void Selector::AddOption(int index, const char* label) {
    const std::string text = TextOrEmpty(label);
    for (SelectorOption& option : m_options) {
        if (option.index == index) {
            option.label = text;
            return;
        }
    }
    m_options.push_back(SelectorOption{index, text});
    // The first option becomes the default unless a selection was set before it. Adding options 5
    // and then 2 leaves 5 selected.
    if (m_selectedIndex < 0 && m_options.size() == 1) m_selectedIndex = index;
}

// Takes the index unchecked and raises no change event, so it can be called before the options are
// added, and from a change listener without looping. Choose is the checked path that raises the
// event.
void Selector::SetSelectedIndex(int index) { m_selectedIndex = index; }

void Selector::AddOnChange(std::function<void()> onChange) { m_onChange.Add(std::move(onChange)); }

bool Selector::Choose(int index) {
    const bool exists = std::any_of(m_options.begin(), m_options.end(),
                                    [index](const SelectorOption& option) { return option.index == index; });
    if (!exists) return false;
    m_selectedIndex = index;
    // The new index is stored first, so a listener reading GetSelectedIndex gets it. Picking the
    // option already selected raises the event again.
    m_onChange.Raise(m_menu, "selector change");
    return true;
}

// ---- Item ----

Item::Item(Menu& menu, std::string itemName, float size)
    : m_name(std::move(itemName)), m_size(size), m_content(menu, m_name, nullptr) {}

// ---- Window ----

Window::Window(Menu& menu, int id, std::string title, std::string name, float x, float y, float width)
    : m_menu(menu), m_id(id), m_title(std::move(title)), m_name(std::move(name)), m_x(x), m_y(y), m_width(width) {}

bool Window::UsableFor(const char* operation) {
    if (!m_closed) return true;
    m_menu.ReportError(ErrorKind::Usage, std::string(operation) + " on the closed window '" + m_name + "'");
    return false;
}

void Window::AddButton(const char* label, std::function<void()> onClick) {
    if (!UsableFor("AddButton")) return;
    Row row;
    row.kind = RowKind::Button;
    row.text = TextOrEmpty(label);
    // An empty function leaves action null, so whoever runs a button must test the pointer first.
    if (onClick) row.action = std::make_shared<std::function<void()>>(std::move(onClick));
    m_rows.push_back(std::move(row));
}

void Window::AddText(const char* text) {
    if (!UsableFor("AddText")) return;
    Row row;
    row.kind = RowKind::Text;
    row.text = TextOrEmpty(text);
    m_rows.push_back(std::move(row));
}

INumberField* Window::AddFloatField(const char* label, float* value, float min, float max, float step) {
    // A missing variable is reported, but the field is still built: it reads as 0, and entering a
    // number writes nowhere yet still raises the change event.
    if (value == nullptr) {
        m_menu.ReportError(ErrorKind::Usage, "AddFloatField without a variable in '" + m_name + "'");
    }
    Row row;
    row.kind = RowKind::FloatField;
    row.text = TextOrEmpty(label);
    row.field = std::make_unique<NumberField>(m_menu, value, min, max, step);
    // Taken before the row is moved. The field lives on the heap behind a unique_ptr, so this
    // pointer stays valid when the row moves or the vector grows.
    INumberField* field = row.field.get();
    // Even on a closed window the caller gets a field to talk to; it is just never shown.
    if (UsableFor("AddFloatField"))
        m_rows.push_back(std::move(row));
    else
        m_orphanRows.push_back(std::move(row));
    return field;
}

INumberField* Window::AddIntField(const char* label, int* value, int min, int max, int step) {
    if (value == nullptr) {
        m_menu.ReportError(ErrorKind::Usage, "AddIntField without a variable in '" + m_name + "'");
    }
    Row row;
    row.kind = RowKind::IntField;
    row.text = TextOrEmpty(label);
    // The int bounds and step are passed as doubles, which represent them exactly on platforms
    // with a 32-bit int.
    row.field = std::make_unique<NumberField>(m_menu, value, min, max, step);
    INumberField* field = row.field.get();
    if (UsableFor("AddIntField"))
        m_rows.push_back(std::move(row));
    else
        m_orphanRows.push_back(std::move(row));
    return field;
}

// As with the number fields, the caller gets a selector even on a closed window, where its row
// goes to m_orphanRows after the report.
ISelector* Window::AddSelector(const char* label, float width) {
    Row row;
    row.kind = RowKind::Selector;
    row.text = TextOrEmpty(label);
    row.selector = std::make_unique<Selector>(m_menu, row.text, width);
    ISelector* selector = row.selector.get();
    if (UsableFor("AddSelector"))
        m_rows.push_back(std::move(row));
    else
        m_orphanRows.push_back(std::move(row));
    return selector;
}

IItem* Window::AddItem(const char* itemName, float size) {
    Row row;
    row.kind = RowKind::Item;
    row.text = TextOrEmpty(itemName);
    // The item is allocated separately, so both the returned pointer and the container inside it
    // keep their addresses as more rows are added.
    row.item = std::make_unique<Item>(m_menu, row.text, size);
    IItem* item = row.item.get();
    if (UsableFor("AddItem"))
        m_rows.push_back(std::move(row));
    else
        m_orphanRows.push_back(std::move(row));
    return item;
}

void Window::SetShowCloseButton(bool show) {
    if (UsableFor("SetShowCloseButton")) m_showCloseButton = show;
}

void Window::SetHeaderColor(CRGBA color) {
    if (UsableFor("SetHeaderColor")) m_headerColor = color;
}

void Window::Close() {
    if (m_closed) return;  // closing is idempotent: the closed event runs once
    // Set before anyone is told, so a Close from the menu or from a listener returns at once
    // instead of recursing. Rows added from those callbacks are already treated as late.
    m_closed = true;
    // The menu hears of the closing before the window's own listeners run.
    m_menu.OnWindowClosing(*this);
    m_onClose.Raise(m_menu, "window closed");
}

void Window::AddOnClose(std::function<void()> onClose) {
    // A listener added after the close is reported and dropped; it would never be called, as the
    // event runs once.
    if (UsableFor("AddOnClose")) m_onClose.Add(std::move(onClose));
}

// Builds a snapshot of the shown rows in the order they were added; m_orphanRows is left out.
// Texts and numbers are copies, with number fields read from the callers' variables at this
// moment.
WindowView Window::View() const {
    WindowView view;
    view.id = m_id;
    view.title = m_title;
    view.name = m_name;
    view.x = m_x;
    view.y = m_y;
    view.width = m_width;
    view.headerColor = m_headerColor;
    view.showCloseButton = m_showCloseButton;
    for (const Row& row : m_rows) {
        RowView rowView;
        rowView.kind = row.kind;
        rowView.text = row.text;
        // Only the parts that exist for the row's kind are filled in; the rest of rowView keeps
        // its defaults.
        if (row.field) {
            rowView.value = row.field->Value();
            rowView.min = row.field->Min();
            rowView.max = row.field->Max();
            rowView.step = row.field->Step();
        }
        if (row.selector) {
            rowView.width = row.selector->Width();
            rowView.options = row.selector->Options();
            rowView.selectedIndex = row.selector->SelectedIndex();
        }
        if (row.item) {
            rowView.size = row.item->Size();
            // This is a pointer to the live element tree, not a copy, so the view must not be used
            // after the window is destroyed.
            rowView.content = &row.item->Content();
        }
        view.rows.push_back(std::move(rowView));
    }
    return view;
}

}  // namespace emu::menu
