// Conditions about what the screen shows: the message lines, widgets, windows, cards and the tap
// buttons over peds and vehicles.
#include <cmath>

#include "card_text.h"
#include "condition_table.h"
#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// Allowed difference between a widget's position or size and the numbers in the line; the
// difference must stay below it, so 10.005 equals 10 but 10.02 does not.
constexpr float kPositionTolerance = 0.01f;
// How close, in screen units, a button or marker must be centred to the point it belongs over.
constexpr float kScreenTolerance = 2.0f;

bool SameNumber(float a, float b) { return std::fabs(a - b) < kPositionTolerance; }

// Distance in the plane of the screen, in the same units as widget positions.
float ScreenDistance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

// ---- message lines ----

void ParseLineText(LineReader& reader, Condition& condition, const Declared&) {
    condition.pattern = ParseTextPattern(reader, "the line's text");
}

// Shared by the top and bottom line. An element that does not exist counts as an empty line: a
// wanted text that is empty holds then, unless the pattern asks for a key only, and a non-empty
// one fails.
CheckOutcome CheckLine(const char* elementName, const char* lineName, const TextPattern& wanted) {
    const emu::menu::Element* element = emu::menu::Instance().FindElement(elementName);
    if (!element)
        return {wanted.text.empty() && !wanted.keyOnly,
                std::string("there is no ") + lineName + " (no element \"" + elementName + "\")"};
    return {TextMatches(element->text, wanted), std::string("the ") + lineName + " is " + Quoted(element->text)};
}

CheckOutcome CheckBottomLine(const ConditionChecker&, const Condition& condition) {
    return CheckLine("bottomMessage", "bottom line", condition.pattern);
}

CheckOutcome CheckTopLine(const ConditionChecker&, const Condition& condition) {
    return CheckLine("topMessage", "top line", condition.pattern);
}

// ---- widgets ----

std::vector<emu::menu::WidgetView> LiveWidgets(const std::string& texture) {
    // Widgets marked as removed still come back from Menu::Widgets, so they are filtered out here;
    // otherwise "absent" would fail for a widget that is already gone.
    std::vector<emu::menu::WidgetView> result;
    for (const auto& widget : emu::menu::Instance().Widgets())
        if (!widget.removed && TextureMatches(widget.texturePath, texture)) result.push_back(widget);
    return result;
}

// Builds the text for the report. When the wanted texture is not shown it names the files of the
// other live widgets, which helps to spot a misspelt texture; that is the only use of the texture
// argument.
std::string DescribeWidgets(const std::vector<emu::menu::WidgetView>& widgets, const std::string& texture) {
    if (widgets.empty()) {
        std::string others;
        for (const auto& widget : emu::menu::Instance().Widgets())
            if (!widget.removed) others += (others.empty() ? "" : ", ") + FileName(widget.texturePath);
        return "no widget shows " + texture + (others.empty() ? " (no widgets at all)" : " (widgets: " + others + ")");
    }
    std::string text;
    for (const auto& widget : widgets) {
        if (!text.empty()) text += "; ";
        text += FileName(widget.texturePath) + " at " + Point(widget.x, widget.y) + " size " +
                FormatNumber(widget.size) + (widget.visible ? ", visible" : ", hidden");
    }
    return text;
}

void ParseWidgetAt(LineReader& reader, Condition& condition, const Declared&) {
    condition.text = reader.Word("a widget texture file name");
    reader.RequireWord("at");
    condition.x = reader.Float("the x position");
    condition.y = reader.Float("the y position");
    // Without "size" the field stays empty and CheckWidgetAt compares the position alone.
    if (reader.TakeWord("size")) condition.size = reader.Float("the size");
}

// Several widgets may show the same texture; one that fits in position and, if given, size is
// enough. A success describes just that widget, a failure describes all live ones with the
// texture.
CheckOutcome CheckWidgetAt(const ConditionChecker&, const Condition& condition) {
    std::vector<emu::menu::WidgetView> widgets = LiveWidgets(condition.text);
    for (const auto& widget : widgets) {
        bool placed = SameNumber(widget.x, condition.x) && SameNumber(widget.y, condition.y);
        if (placed && (!condition.size || SameNumber(widget.size, *condition.size)))
            return {true, DescribeWidgets({widget}, condition.text)};
    }
    return {false, DescribeWidgets(widgets, condition.text)};
}

void ParseWidgetState(LineReader& reader, Condition& condition, const Declared&) {
    condition.text = reader.Word("a widget texture file name");
    const std::string state = reader.Word("visible, hidden or absent");
    // Whatever is neither visible nor hidden becomes Absent. The pattern of this condition's row
    // in the table names just these three words.
    condition.widgetState = state == "visible"  ? WidgetState::Visible
                            : state == "hidden" ? WidgetState::Hidden
                                                : WidgetState::Absent;
}

// Absent needs no live widget with the texture, while visible and hidden need only one in that
// state. With one visible and one hidden widget of the same texture, both of those conditions
// hold. A removed widget counts as absent, not as hidden.
CheckOutcome CheckWidgetState(const ConditionChecker&, const Condition& condition) {
    std::vector<emu::menu::WidgetView> widgets = LiveWidgets(condition.text);
    std::string found = DescribeWidgets(widgets, condition.text);
    if (condition.widgetState == WidgetState::Absent) return {widgets.empty(), found};
    const bool wantVisible = condition.widgetState == WidgetState::Visible;
    for (const auto& widget : widgets)
        if (widget.visible == wantVisible) return {true, found};
    return {false, found};
}

// ---- windows ----

bool WindowNamed(const emu::menu::WindowView& window, const std::string& titleOrName) {
    // The internal name must be equal character for character, while the title goes through
    // TextMatches like other shown texts. Either one is enough.
    return window.name == titleOrName || TextMatches(window.title, TextPattern{titleOrName});
}

// The report used when a window is not found: it gives title and name of each open one, since a
// scenario may use either.
std::string OpenWindows() {
    std::string open;
    for (const auto& window : emu::menu::Instance().Windows())
        open += (open.empty() ? "" : ", ") + Quoted(window.title) + " (" + window.name + ")";
    return open.empty() ? "no window is open" : "open windows: " + open;
}

// The newest open window so named; false when there is none.
bool FindNamedWindow(const std::string& titleOrName, emu::menu::WindowView& found) {
    const std::vector<emu::menu::WindowView> windows = emu::menu::Instance().Windows();
    // Walks from the back because the last window in the list is taken as the newest. If two open
    // windows share a title, conditions see the later one. When nothing fits, found keeps what the
    // caller had in it.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!WindowNamed(*it, titleOrName)) continue;
        found = *it;
        return true;
    }
    return false;
}

// The window parsers call this first, and FindNamedWindow later searches for the stored text. It
// has to be quoted, as a title may hold blanks.
void ParseWindowTitle(LineReader& reader, Condition& condition) {
    condition.text = reader.QuotedText("the window's title or name");
}

void ParseWindowOpen(LineReader& reader, Condition& condition, const Declared&) {
    ParseWindowTitle(reader, condition);
    reader.RequireWord("open");
}

CheckOutcome CheckWindowOpen(const ConditionChecker&, const Condition& condition) {
    emu::menu::WindowView window;
    if (FindNamedWindow(condition.text, window))
        return {true, "window " + Quoted(window.title) + " (" + window.name + ") is open"};
    return {false, OpenWindows()};
}

void ParseWindowButton(LineReader& reader, Condition& condition, const Declared&) {
    ParseWindowTitle(reader, condition);
    reader.RequireWord("has");
    reader.RequireWord("button");
    condition.pattern = ParseTextPattern(reader, "the button's text or text key");
}

void ParseWindowText(LineReader& reader, Condition& condition, const Declared&) {
    ParseWindowTitle(reader, condition);
    reader.RequireWord("text");
    condition.pattern = ParseTextPattern(reader, "the text line");
}

// Looks for one row of the given kind whose text fits. Rows of other kinds are skipped, so a
// button labelled like a text line does not satisfy the text condition. On failure the report
// lists the rows of that kind that were there.
CheckOutcome CheckWindowRow(const emu::menu::RowKind kind, const Condition& condition) {
    emu::menu::WindowView window;
    if (!FindNamedWindow(condition.text, window)) return {false, OpenWindows()};
    std::string rows;
    for (const auto& row : window.rows) {
        if (row.kind != kind) continue;
        if (TextMatches(row.text, condition.pattern)) return {true, Quoted(window.title) + " has " + Quoted(row.text)};
        rows += (rows.empty() ? "" : ", ") + Quoted(row.text);
    }
    return {false, Quoted(window.title) + (rows.empty() ? " has none" : " has " + rows)};
}

CheckOutcome CheckWindowButton(const ConditionChecker&, const Condition& condition) {
    return CheckWindowRow(emu::menu::RowKind::Button, condition);
}

CheckOutcome CheckWindowText(const ConditionChecker&, const Condition& condition) {
    return CheckWindowRow(emu::menu::RowKind::Text, condition);
}

// window "TITLE" selector "LABEL" shows "OPTION": the selector's chosen option.
void ParseWindowSelector(LineReader& reader, Condition& condition, const Declared&) {
    ParseWindowTitle(reader, condition);
    reader.RequireWord("selector");
    // The pattern field is needed for the option, so the selector's label goes into list as its
    // only entry; CheckWindowSelector reads it back with front().
    condition.list.push_back(reader.QuotedText("the selector's label or text key"));
    reader.RequireWord("shows");
    condition.pattern = ParseTextPattern(reader, "the option's label");
}

CheckOutcome CheckWindowSelector(const ConditionChecker&, const Condition& condition) {
    emu::menu::WindowView window;
    if (!FindNamedWindow(condition.text, window)) return {false, OpenWindows()};
    for (const auto& row : window.rows) {
        // The first selector with the label decides the result, as the loop returns at its end. A
        // second selector with the same label is not looked at.
        if (row.kind != emu::menu::RowKind::Selector || !TextMatches(row.text, TextPattern{condition.list.front()}))
            continue;
        std::string chosen = "nothing";
        for (const auto& option : row.options) {
            // The option is found by its own index field, not by its place in the list. If no
            // option has the selected index, chosen stays "nothing" and the condition fails.
            if (option.index == row.selectedIndex) chosen = Quoted(option.label);
        }
        // The stored label still has its quotes, so an option that is really labelled nothing
        // differs from the bare word used as the marker. The substr takes one character off each
        // end and so depends on Quoted adding exactly one on each side.
        const bool matches = chosen != "nothing" && TextMatches(chosen.substr(1, chosen.size() - 2), condition.pattern);
        return {matches, Quoted(row.text) + " shows " + chosen};
    }
    return {false, Quoted(window.title) + " has no selector " + Quoted(condition.list.front())};
}

// window "TITLE" buttons "A" "B" ...: exactly these buttons, in this order.
void ParseWindowButtons(LineReader& reader, Condition& condition, const Declared&) {
    ParseWindowTitle(reader, condition);
    reader.RequireWord("buttons");
    // Read outside the loop so that at least one button text is required.
    condition.list.push_back(reader.QuotedText("the buttons' texts or text keys"));
    // The words within and as may follow the condition, so the list ends before them. PeekWord
    // ignores quoted words, so a button labelled "within" is still read as a button.
    while (!reader.AtEnd() && !reader.PeekWord("within") && !reader.PeekWord("as"))
        condition.list.push_back(reader.QuotedText("a button's text or text key"));
}

// Only button rows are collected; texts, selectors and other rows between them do not disturb the
// order.
CheckOutcome CheckWindowButtons(const ConditionChecker&, const Condition& condition) {
    emu::menu::WindowView window;
    if (!FindNamedWindow(condition.text, window)) return {false, OpenWindows()};
    std::vector<std::string> buttons;
    std::string shown;
    for (const auto& row : window.rows) {
        if (row.kind != emu::menu::RowKind::Button) continue;
        buttons.push_back(row.text);
        shown += (shown.empty() ? "" : " ") + Quoted(row.text);
    }
    // The counts are compared first, which also keeps the index in the loop below inside the
    // wanted list. A window with A, B and C fails against "A" "B" on 3 and 2 without a text being
    // compared.
    bool same = buttons.size() == condition.list.size();
    for (size_t i = 0; same && i < buttons.size(); ++i) same = TextMatches(buttons[i], TextPattern{condition.list[i]});
    return {same, Quoted(window.title) + "'s buttons are " + (shown.empty() ? std::string("none") : shown)};
}

// ---- notifications and cards ----

void ParseNotification(LineReader& reader, Condition& condition, const Declared&) {
    condition.pattern = ParseTextPattern(reader, "the notification text");
    // A notification is matched by a part of its text unless told otherwise.
    if (condition.pattern.match == TextMatch::Whole) condition.pattern.match = TextMatch::Part;
}

// One fitting notification in the menu's list is enough, and the report then shows that one.
// Otherwise it shows all of them.
CheckOutcome CheckNotification(const ConditionChecker&, const Condition& condition) {
    std::string shown;
    for (const auto& notification : emu::menu::Instance().Notifications()) {
        if (TextMatches(notification.text, condition.pattern)) return {true, "notified " + Quoted(notification.text)};
        shown += (shown.empty() ? "" : ", ") + Quoted(notification.text);
    }
    return {false, shown.empty() ? "no notification was shown" : "notifications: " + shown};
}

void ParseCardShows(LineReader& reader, Condition& condition, const Declared&) {
    condition.pattern = ParseTextPattern(reader, "the text on the card");
}

// Searches the item rows of all open windows. CardTexts splits a card's content into texts and
// each is tested alone, so a wanted text that runs across two of them is not found.
CheckOutcome CheckCardShows(const ConditionChecker&, const Condition& condition) {
    std::string cards;
    for (const auto& window : emu::menu::Instance().Windows()) {
        for (const auto& row : window.rows) {
            if (row.kind != emu::menu::RowKind::Item) continue;
            for (const std::string& text : CardTexts(row.content))
                if (TextMatches(text, condition.pattern))
                    return {true, Quoted(window.title) + " shows " + Quoted(text)};
            // Reached only when no text of this card fitted, so the report collects the cards that
            // were searched in vain.
            cards += (cards.empty() ? "" : "; ") + Quoted(window.title) + ": " + DescribeCard(row.content);
        }
    }
    return {false, cards.empty() ? "no open window holds a card" : "the cards show " + cards};
}

// ---- buttons and markers over peds and vehicles ----

void ParseOver(LineReader& reader, Condition& condition, const Declared& declared) {
    // The name is checked while parsing, so a misspelt one is reported at its line. Whether the
    // ped or vehicle still exists can only be known when the check runs.
    condition.name = reader.Word("a ped or vehicle name");
    RequireEntity(declared, condition.name);
}

void ParseButtonOver(LineReader& reader, Condition& condition, const Declared& declared) {
    ParseOver(reader, condition, declared);
    // With neither word visible stays unset, and the check then considers widgets in both states.
    if (reader.TakeWord("visible"))
        condition.visible = true;
    else if (reader.TakeWord("hidden"))
        condition.visible = false;
}

// Projects the entity's position onto the screen and compares it with the centre of the nearest
// live widget. The handle must resolve and the entity must exist before its position is asked for,
// and each step that fails gives its own reason. The widget's texture is not compared; the report
// names it.
CheckOutcome CheckButtonOver(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    if (!checker.Resolve(condition.name, handle, isVehicle)) return {false, "nothing was named " + condition.name};
    if (!EntityExists(handle, isVehicle)) return {false, condition.name + " no longer exists"};
    float px = 0, py = 0;
    if (!emu::game::Game::Instance().WorldToScreen(EntityPosition(handle, isVehicle), px, py))
        return {false, condition.name + " is behind the camera"};
    // The pointer nearest refers to an element of this vector, so the vector must stay alive and
    // unchanged until the result is built.
    const std::vector<emu::menu::WidgetView> widgets = emu::menu::Instance().Widgets();
    const emu::menu::WidgetView* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const auto& widget : widgets) {
        if (widget.removed || (condition.visible && widget.visible != *condition.visible)) continue;
        // Half the size is added because x and y are the widget's corner. At 100,50 with size 20
        // the centre is 110,60: a point at 111,60 is 1 away and passes the limit of 2, one at
        // 113,60 is 3 away and fails.
        const float distance = ScreenDistance(widget.x + widget.size / 2, widget.y + widget.size / 2, px, py);
        // On equal distances the widget earlier in the list is kept. Testing only the nearest is
        // enough: if it is too far away, so are the others.
        if (!nearest || distance < nearestDistance) {
            nearest = &widget;
            nearestDistance = distance;
        }
    }
    const std::string where = condition.name + " is at " + Point(px, py) + " on the screen";
    const std::string which = !condition.visible ? "" : *condition.visible ? " visible" : " hidden";
    if (!nearest) return {false, where + "; there is no" + which + " widget"};
    return {nearestDistance <= kScreenTolerance,
            where + "; the nearest" + which + " widget, " + FileName(nearest->texturePath) +
                (nearest->visible ? " (visible)" : " (hidden)") + ", is centred at " +
                Point(nearest->x + nearest->size / 2, nearest->y + nearest->size / 2)};
}

// ---- values ----

std::string DescribeValue(const ValueSource& source) {
    // A filled kept name is what marks a source as a kept value; ReadValue decides in the same
    // way.
    if (!source.kept.empty()) return "the kept " + source.kept;
    return Quoted(source.window) + "'s text after " + Quoted(source.prefix);
}

// Each side may be a window's text or a kept value. The "as" between them belongs to this
// condition and has to be there.
void ParseSame(LineReader& reader, Condition& condition, const Declared& declared) {
    condition.value = ParseValue(reader, declared);
    reader.RequireWord("as");
    condition.otherValue = ParseValue(reader, declared);
}

// The second value is not read when the first fails, so why tells of the first one that could not
// be read. Values are compared as text: 5 and 5.0 are different.
CheckOutcome CheckSame(const ConditionChecker& checker, const Condition& condition) {
    std::string first, second, why;
    if (!ReadValue(checker, condition.value, first, why) || !ReadValue(checker, condition.otherValue, second, why))
        return {false, why};
    return {first == second, DescribeValue(condition.value) + " is " + Quoted(first) + ", " +
                                 DescribeValue(condition.otherValue) + " is " + Quoted(second)};
}

}  // namespace

// Reads either form of a value and fills only the fields of that form. A kept name must have been
// declared by an earlier line; the window is not looked up yet, because it may open only while the
// scenario runs.
ValueSource ParseValue(LineReader& reader, const Declared& declared) {
    ValueSource source;
    if (reader.TakeWord("kept")) {
        source.kept = reader.Word("the name of a kept value");
        if (!declared.kept.count(source.kept))
            throw std::runtime_error("no value was kept as " + source.kept + " before this line");
        return source;
    }
    if (!reader.TakeWord("window"))
        throw std::runtime_error("expected window \"TITLE\" text after \"PREFIX\" or kept NAME" + reader.Found());
    source.window = reader.QuotedText("the window's title or name");
    reader.RequireWord("text");
    reader.RequireWord("after");
    source.prefix = reader.QuotedText("the start of the text row");
    return source;
}

// Fetches the value at the time of the check. It returns false with the reason in why instead of
// throwing, and leaves value untouched then.
bool ReadValue(const ConditionChecker& checker, const ValueSource& source, std::string& value, std::string& why) {
    if (!source.kept.empty()) {
        auto kept = checker.Names().kept.find(source.kept);
        // Parsing proved only that an earlier line declares the name. The value itself is looked
        // up among the names held by the checker and may not be there yet.
        if (kept == checker.Names().kept.end()) {
            why = "nothing was kept as " + source.kept + " yet";
            return false;
        }
        value = kept->second;
        return true;
    }
    emu::menu::WindowView window;
    if (!FindNamedWindow(source.window, window)) {
        why = OpenWindows();
        return false;
    }
    // The prefix and the row lose their colour tokens alike, so colours do not hinder the match
    // and the prefix's length is right for the cut below.
    const std::string prefix = StripColourTokens(source.prefix);
    for (const auto& row : window.rows) {
        const std::string text = StripColourTokens(row.text);
        // rfind with position 0 tests only the start of the text. With the prefix "Fare: " the row
        // "Fare: 250" gives 250, while "Last Fare: 250" is passed over. The first fitting text row
        // wins.
        if (row.kind != emu::menu::RowKind::Text || text.rfind(prefix, 0) != 0) continue;
        value = text.substr(prefix.size());
        return true;
    }
    why = "no text row of " + Quoted(window.title) + " starts with " + Quoted(source.prefix);
    return false;
}

// Ties each condition's words to its parser and its check. A parser starts behind the leading
// fixed words: ParseWidgetAt begins with the texture, ParseButtonOver with the name. Where a
// pattern holds a *, the parser reads the word at that place and the ones after it itself, so a
// changed pattern needs the same change in its parser.
const std::vector<ConditionRow>& ScreenConditionRows() {
    static const std::vector<ConditionRow> rows = {
        {"bottom line", ConditionSubject::None, "bottom line TEXT", ParseLineText, CheckBottomLine},
        {"top line", ConditionSubject::None, "top line TEXT", ParseLineText, CheckTopLine},
        {"widget * at", ConditionSubject::None, "widget TEXTURE at X Y", ParseWidgetAt, CheckWidgetAt},
        {"widget * visible|hidden|absent", ConditionSubject::None, "widget TEXTURE visible|hidden|absent",
         ParseWidgetState, CheckWidgetState},
        {"window * open", ConditionSubject::None, "window \"TITLE OR NAME\" open", ParseWindowOpen, CheckWindowOpen},
        {"window * has button", ConditionSubject::None, "window \"TITLE OR NAME\" has button TEXT", ParseWindowButton,
         CheckWindowButton},
        {"window * text", ConditionSubject::None, "window \"TITLE OR NAME\" text TEXT", ParseWindowText,
         CheckWindowText},
        {"window * selector", ConditionSubject::None, "window \"TITLE OR NAME\" selector \"LABEL\" shows TEXT",
         ParseWindowSelector, CheckWindowSelector},
        {"window * buttons", ConditionSubject::None, "window \"TITLE OR NAME\" buttons \"A\" \"B\" ...",
         ParseWindowButtons, CheckWindowButtons},
        {"notification", ConditionSubject::None, "notification TEXT", ParseNotification, CheckNotification},
        {"card shows", ConditionSubject::None, "card shows TEXT", ParseCardShows, CheckCardShows},
        {"same", ConditionSubject::None, "same VALUE as VALUE", ParseSame, CheckSame},
        {"button over", ConditionSubject::None, "button over NAME", ParseButtonOver, CheckButtonOver},
    };
    return rows;
}

}  // namespace emu::sim
