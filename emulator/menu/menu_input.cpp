// Input from the player (the simulator or a test): taps, button presses, field entries, closes.
#include <algorithm>
#include <cctype>

#include "emulator/menu/menu.h"
#include "emulator/menu/widget.h"
#include "emulator/menu/window.h"

namespace emu::menu {
namespace {

// The text as the player reads it: colour tokens such as "~r~" dropped, outer blanks trimmed.
std::string PlainText(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '~') {
            const size_t close = text.find('~', i + 1);
            // A token has one or two letters or digits between its tildes: in "~r~Go" i is 0 and
            // close is 2, so it is dropped, while "~red~" has close at 4 and stays as text. With
            // no closing tilde, close is npos and the first test fails before the iterators are
            // built from it.
            const bool isToken = close != std::string::npos && close - i <= 3 &&
                                 std::all_of(text.begin() + i + 1, text.begin() + close,
                                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
            // An empty pair "~~" passes all_of, so it is excluded here. Its first tilde is kept as
            // text and the second may still open a token: "~~r~" becomes "~".
            if (isToken && close > i + 1) {
                // Jumps to the closing tilde; the loop's increment then steps past it.
                i = close;
                continue;
            }
        }
        plain += text[i];
    }
    const size_t first = plain.find_first_not_of(" \t");
    // Blank or token-only text ends here, because substr would throw when given npos as its start.
    if (first == std::string::npos) return std::string();
    const size_t last = plain.find_last_not_of(" \t");
    return plain.substr(first, last - first + 1);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& fileName) {
    // Cuts at the last dot only, so "a.b.png" gives "a.b".
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace

// Tries the literal label first, then the key's text. Both sides go through PlainText, so colour
// tokens or outer blanks on either side don't matter, but letter case does.
bool Menu::LabelMatches(const std::string& shown, const std::string& labelOrKey) const {
    const std::string plainShown = PlainText(shown);
    if (plainShown == PlainText(labelOrKey)) return true;
    // A key: the text it has now, or any text Translate gave for it before.
    std::string text;
    if (LookUpText(labelOrKey, text) && plainShown == PlainText(text)) return true;
    // Lets a row that still holds text from an earlier language be found by its key after the
    // language changes.
    const auto produced = m_producedTexts.find(labelOrKey);
    if (produced == m_producedTexts.end()) return false;
    for (const std::string& earlier : produced->second) {
        if (plainShown == PlainText(earlier)) return true;
    }
    return false;
}

bool Menu::TapWidget(int widgetId) {
    for (const auto& widget : m_widgets) {
        // Hidden and removed widgets are not filtered here; Tap's result is the answer.
        if (widget->Id() == widgetId) return widget->Tap();
    }
    return false;
}

bool Menu::TapWidgetByTexture(const std::string& fileName) {
    const std::string wanted = BaseName(fileName);
    for (const auto& widget : m_widgets) {
        // Without this skip, a removed or hidden widget with the same texture could take the tap
        // meant for a later one.
        if (widget->IsRemoved() || !widget->IsVisible()) continue;
        const std::string& path = widget->TexturePath();
        const std::string base = BaseName(path);
        // For the path "ui/car.png", "ui/car.png", "car.png" and "car" all match.
        if (path == fileName || base == wanted || WithoutExtension(base) == wanted) return widget->Tap();
    }
    return false;
}

bool Menu::PressButton(const std::string& labelOrKey) {
    Window* window = TopWindow();
    if (window == nullptr) return false;
    for (const Row& row : window->Rows()) {
        if (row.kind != RowKind::Button || !LabelMatches(row.text, labelOrKey)) continue;
        // Holding the action keeps it alive if it closes its own window.
        const std::shared_ptr<std::function<void()>> action = row.action;
        // Call records an exception from the action instead of passing it on, so the press still
        // counts as done. A matching button without an action also returns true.
        if (action) Call("button", *action);
        return true;
    }
    return false;
}

bool Menu::CloseWindow(const std::string& windowName) {
    // Runs from newest to oldest, so an empty name takes the top-most window and a shared name the
    // newest one.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        Window& window = **it;
        if (!windowName.empty() && window.Name() != windowName) continue;
        // Without its close control the player cannot close the window; only its buttons can.
        if (!window.ShowsCloseButton()) return false;
        window.Close();
        // Leaves at once, since closing can take the window out of m_windows and invalidate the
        // iterator.
        return true;
    }
    return false;
}

bool Menu::ClickElement(const std::string& elementName) {
    // The root tree wins over window content when both hold the name; windows are then searched
    // oldest first.
    Element* element = m_root->Find(elementName);
    if (element == nullptr) {
        for (const auto& window : m_windows) {
            for (Row& row : window->Rows()) {
                if (row.item && (element = row.item->Content().Find(elementName)) != nullptr) break;
            }
            // The inner break leaves only the row loop, so the window loop needs its own.
            if (element != nullptr) break;
        }
    }
    // A hidden match, or one under a hidden parent, fails the click; no other element of that name
    // is tried.
    if (element == nullptr || !element->IsShown()) return false;
    element->RaiseClick();
    return true;
}

bool Menu::SetNumberField(const std::string& labelOrKey, double value) {
    Window* window = TopWindow();
    if (window == nullptr) return false;
    for (Row& row : window->Rows()) {
        // The field pointer picks out number rows, float or integer, so other rows with the same
        // label are passed over.
        if (!row.field || !LabelMatches(row.text, labelOrKey)) continue;
        row.field->Enter(value);
        return true;
    }
    return false;
}

bool Menu::ChooseOption(const std::string& selectorLabelOrKey, int optionIndex) {
    Window* window = TopWindow();
    if (window == nullptr) return false;
    for (Row& row : window->Rows()) {
        if (!row.selector || !LabelMatches(row.text, selectorLabelOrKey)) continue;
        return row.selector->Choose(optionIndex);
    }
    return false;
}

bool Menu::ChooseOption(const std::string& selectorLabelOrKey, const std::string& optionLabelOrKey) {
    Window* window = TopWindow();
    if (window == nullptr) return false;
    for (Row& row : window->Rows()) {
        if (!row.selector || !LabelMatches(row.text, selectorLabelOrKey)) continue;
        for (const SelectorOption& option : row.selector->Options()) {
            // Passes the option's own index, not its place in the list: an option listed first
            // with index 5 calls Choose(5).
            if (LabelMatches(option.label, optionLabelOrKey)) return row.selector->Choose(option.index);
        }
        // The first selector with the label decides; a later one with the same label is not
        // searched for the option.
        return false;
    }
    return false;
}

}  // namespace emu::menu
