// A window of the screen model and its rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/menu/menu.h"

namespace emu::menu {

// Binds a number row to a variable owned by the caller. Nothing is cached here: Value reads the
// variable and Enter writes it, so it must live as long as the field is used.
class NumberField final : public INumberField {
public:
    NumberField(Menu& menu, float* value, double min, double max, double step);
    NumberField(Menu& menu, int* value, double min, double max, double step);
    void AddOnChange(std::function<void()> onChange) override;

    double Value() const;
    double Min() const { return m_min; }
    double Max() const { return m_max; }
    double Step() const { return m_step; }
    bool IsInteger() const { return m_intValue != nullptr; }
    // Clamps to the bounds (rounds for an integer field), writes the caller's variable and
    // raises the change event.
    void Enter(double value);

private:
    Menu& m_menu;
    // At most one of the two pointers is set, by the constructor chosen; both are null when the
    // caller gave no variable.
    float* m_floatValue = nullptr;
    int* m_intValue = nullptr;
    // Kept as given, even reversed. Min and Max return them unchanged, and only Enter puts them in
    // order.
    double m_min;
    double m_max;
    // Passed on to the view only; Enter does not snap to it, so with step 5 an entered 7 stays 7
    // if the bounds allow it.
    double m_step;
    ListenerList<void()> m_onChange;
};

// Options are known by the caller's own index, not by their position in the list: with indices 10
// and 20, Choose(1) fails and Choose(20) selects the second.
class Selector final : public ISelector {
public:
    Selector(Menu& menu, std::string label, float width);
    void AddOption(int index, const char* label) override;
    int GetSelectedIndex() override { return m_selectedIndex; }
    void SetSelectedIndex(int index) override;
    void AddOnChange(std::function<void()> onChange) override;

    const std::string& Label() const { return m_label; }
    float Width() const { return m_width; }
    int SelectedIndex() const { return m_selectedIndex; }
    const std::vector<SelectorOption>& Options() const { return m_options; }
    // The player picks an option: false when there is no option with that index.
    bool Choose(int index);

private:
    Menu& m_menu;
    std::string m_label;
    float m_width;
    std::vector<SelectorOption> m_options;
    // -1 stands for no selection yet; AddOption replaces a negative value when it adds the first
    // option.
    int m_selectedIndex = -1;
    ListenerList<void()> m_onChange;
};

// Owns the element tree that callers fill through GetContainer. The pointer returned there belongs
// to the item and is valid as long as the item is.
class Item final : public IItem {
public:
    Item(Menu& menu, std::string itemName, float size);
    IContainer* GetContainer() override { return &m_content; }

    const std::string& Name() const { return m_name; }
    float Size() const { return m_size; }
    Element& Content() { return m_content; }
    const Element& Content() const { return m_content; }

private:
    std::string m_name;
    float m_size;
    // Must stay declared after m_name: members are initialized in declaration order, and the
    // constructor builds this element from m_name.
    Element m_content;
};

// kind says which of the pointers below may be set; a text row uses none. The unique_ptr members
// make a row movable but not copyable, and moving it leaves the objects handed to callers where
// they are.
struct Row {
    RowKind kind = RowKind::Text;
    std::string text;
    // Null for a button added without a handler.
    std::shared_ptr<std::function<void()>> action;  // buttons
    std::unique_ptr<NumberField> field;             // float and int fields
    std::unique_ptr<Selector> selector;
    std::unique_ptr<Item> item;
};

// Closing only marks the window: its rows and the pointers it handed out stay valid until it is
// destroyed. Calls that add or change something then report an error, while the accessors and View
// still answer.
class Window final : public IWindow {
public:
    Window(Menu& menu, int id, std::string title, std::string name, float x, float y, float width);

    void AddButton(const char* label, std::function<void()> onClick) override;
    void AddText(const char* text) override;
    INumberField* AddFloatField(const char* label, float* value, float min, float max, float step) override;
    INumberField* AddIntField(const char* label, int* value, int min, int max, int step) override;
    ISelector* AddSelector(const char* label, float width) override;
    IItem* AddItem(const char* itemName, float size) override;
    void SetShowCloseButton(bool show) override;
    void SetHeaderColor(CRGBA color) override;
    void Close() override;
    void AddOnClose(std::function<void()> onClose) override;

    int Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    bool IsClosed() const { return m_closed; }
    bool ShowsCloseButton() const { return m_showCloseButton; }
    const std::vector<Row>& Rows() const { return m_rows; }
    std::vector<Row>& Rows() { return m_rows; }
    WindowView View() const;

private:
    // False (and reported) when the window is already closed.
    bool UsableFor(const char* operation);

    // Used for error reports, for the closing notice and when raising events, so the menu must
    // outlive the window and its rows.
    Menu& m_menu;
    int m_id;
    std::string m_title;
    std::string m_name;
    float m_x;
    float m_y;
    float m_width;
    CRGBA m_headerColor;
    bool m_showCloseButton = true;
    // Set once by Close and never cleared, so a window can't be reopened.
    bool m_closed = false;
    // In the order of the Add calls, which is also the order of rows in View.
    std::vector<Row> m_rows;
    std::vector<Row> m_orphanRows;  // added after the close: kept alive for the caller, not shown
    ListenerList<void()> m_onClose;
};

}  // namespace emu::menu
