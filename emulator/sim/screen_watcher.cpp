/*
 * Compares the emulated screen and the report lists of the menu and the game with what the
 * previous poll saw, and writes the differences to the timeline. Poll runs five passes: those over
 * message lines, windows, widgets and pictures keep a copy of the last state, while the pass over
 * lists keeps only a count of entries already reported. Widget changes pass through a WidgetLines
 * object first, so alike changes of one poll come out as a single line. A state that comes and
 * goes between two polls leaves no line, so the caller polls after each thing that may change the
 * screen.
 */
#include "screen_watcher.h"

#include "card_text.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "emulator/menu/widget.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// Adds the marks only; quotes inside the text are not escaped.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Each kind of row gets its own brackets, so a reader of the timeline can tell a button from a
// text or a field by its shape alone.
std::string DescribeRow(const emu::menu::RowView& row) {
    using emu::menu::RowKind;
    switch (row.kind) {
        case RowKind::Button: return "[" + row.text + "]";
        case RowKind::Text: return Quoted(row.text);
        case RowKind::FloatField:
        case RowKind::IntField: return row.text + ": " + FormatNumber(row.value);
        case RowKind::Selector: {
            std::string selected;
            // The label is found by the option's own index, not by its position in the list. When
            // no option matches, the label stays empty and the row reads "name: <>".
            for (const auto& option : row.options)
                if (option.index == row.selectedIndex) selected = option.label;
            return row.text + ": <" + selected + ">";
        }
        case RowKind::Item: {
            // Content that yields no card text leaves just the row's own text in the braces,
            // without the colon.
            const std::string card = DescribeCard(row.content);
            return "{" + row.text + (card.empty() ? "" : ": " + card) + "}";
        }
    }
    // Reached only by a kind outside the cases above, which then shows its bare text.
    return row.text;
}

// PollWindows compares this string as well as printing it, so the format of DescribeRow decides
// what counts as a changed window: a difference that does not reach the text is not reported.
std::string DescribeRows(const emu::menu::WindowView& window) {
    std::string rows;
    for (const auto& row : window.rows) {
        if (!rows.empty()) rows += " ";
        rows += DescribeRow(row);
    }
    return rows;
}

}  // namespace

ScreenWatcher::ScreenWatcher(Timeline& timeline, std::string assetRoot)
    : m_timeline(timeline), m_assetRoot(std::move(assetRoot)) {}

void ScreenWatcher::Poll() {
    // The order of the passes is the order in which the changes found by one poll stand on the
    // timeline.
    PollLines();
    PollWindows();
    PollWidgets();
    PollPictures();
    PollLists();
}

namespace {

// Walks the tree depth first, a parent before its children. An element without a picture is left
// out, but its children are still visited. The pointers are borrowed from the menu's tree and used
// within a single poll.
void CollectPictures(const emu::menu::Element& element, std::vector<const emu::menu::Element*>& pictures) {
    if (!element.imagePath.empty()) pictures.push_back(&element);
    for (const auto& child : element.Children()) CollectPictures(*child, pictures);
}

}  // namespace

// Elements drawn with a picture (the radio and its display among them): shown and hidden, and a
// shown element's change of picture. An element shown or hidden with its parent is printed as
// part of the parent's line.
void ScreenWatcher::PollPictures() {
    std::vector<const emu::menu::Element*> pictures;
    CollectPictures(emu::menu::Instance().Root(), pictures);
    // A copy is needed because the loop updates m_pictures as it goes. A parent is visited before
    // its children, so by the time a child asks whether its parent changed, the parent's entry in
    // m_pictures already holds the new state.
    std::map<const void*, PictureSeen> previous = m_pictures;
    for (const emu::menu::Element* element : pictures) {
        const bool shown = element->IsShown();
        const std::string picture = FileName(element->imagePath);
        PictureSeen& seen = m_pictures[element];
        const auto before = previous.find(element);
        const bool known = before != previous.end();
        // An element met for the first time counts as changed only if it is shown; one that starts
        // out hidden is remembered without a line.
        const bool shownChanged = known ? before->second.shown != shown : shown;
        const bool pictureChanged = known && before->second.picture != picture;
        // Stored before any of the branches below, so an element skipped because of its parent is
        // not reported again by the next poll.
        seen = PictureSeen{shown, picture};
        std::vector<TraceField> fields = {TraceField::Text("element", element->name),
                                          TraceField::Text("picture", picture), TraceField::Flag("shown", shown)};
        if (shownChanged) {
            // Only a parent with a picture of its own is tracked and gets a line. Under a parent
            // without one, the child has to be reported by itself. A parent not seen before counts
            // as changed if it is shown now.
            const emu::menu::Element* parent = element->Parent();
            const auto parentBefore = parent ? previous.find(parent) : previous.end();
            const bool parentChanged =
                parent && !parent->imagePath.empty() &&
                (parentBefore == previous.end() ? parent->IsShown() : parentBefore->second.shown != parent->IsShown());
            if (parentChanged) continue;
            // Lists the direct children that have a picture and are flagged visible; these are the
            // ones whose own lines were left out. Deeper descendants are not named.
            std::string inside;
            for (const auto& child : element->Children())
                if (!child->imagePath.empty() && child->visible)
                    inside += (inside.empty() ? "" : ", ") + child->name + " " + FileName(child->imagePath);
            m_timeline.Event("element",
                             (shown ? "shown " : "hidden ") + element->name + " (" + picture + ")" +
                                 (shown && !inside.empty() ? ": " + inside : ""),
                             fields);
        } else if (pictureChanged) {
            // Changing the picture of a hidden element alters nothing on the screen, so it goes
            // out as a detail instead of an event.
            if (shown)
                m_timeline.Event("element", element->name + " shows " + picture, fields);
            else
                m_timeline.Detail("element", element->name + " shows " + picture + " (hidden)", fields);
        }
    }
}

void ScreenWatcher::PollLines() {
    PollLine("topMessage", "top line", m_topText, m_topSeen);
    PollLine("bottomMessage", "bottom line", m_bottomText, m_bottomSeen);
}

// The caller passes in the remembered text and flag, so one routine serves both message lines. The
// element is looked up by name on each call, and while it does not exist the remembered state is
// left alone.
void ScreenWatcher::PollLine(const char* elementName, const char* event, std::string& last, bool& seen) {
    const emu::menu::Element* element = emu::menu::Instance().FindElement(elementName);
    if (!element) return;
    if (seen && element->text == last) return;
    // Worked out before the two values are overwritten, since the test below needs to know whether
    // the previous poll had text.
    bool wasShown = seen && !last.empty();
    seen = true;
    last = element->text;
    // Skips a line that is empty when first seen. Text that becomes empty later does get past this
    // test and is printed as "(cleared)".
    if (last.empty() && !wasShown) return;
    m_timeline.Event(event, last.empty() ? "(cleared)" : Quoted(last), {TraceField::Text("line_text", last)});
}

void ScreenWatcher::PollWindows() {
    // Collects the ids present in this poll; a remembered window missing from it has closed.
    std::set<int> open;
    for (const emu::menu::WindowView& window : emu::menu::Instance().Windows()) {
        open.insert(window.id);
        std::string heading = Quoted(window.title) + " (" + window.name + ")";
        std::string rows = DescribeRows(window);
        // Windows are matched by id, so two windows with the same title and name are still
        // followed separately.
        auto seen = m_windows.find(window.id);
        std::vector<TraceField> fields = {TraceField::Number("window_id", window.id),
                                          TraceField::Text("title", window.title),
                                          TraceField::Text("name", window.name), TraceField::Text("rows", rows)};
        if (seen == m_windows.end()) {
            m_windows[window.id] = WindowSeen{heading, rows};
            m_timeline.Event("window", "opened " + heading + ": " + rows, fields);
        } else if (seen->second.rows != rows) {
            seen->second.rows = rows;
            m_timeline.Event("window", "changed " + heading + ": " + rows, fields);
        }
    }
    // The heading comes from the entry stored at opening, because a closed window is no longer in
    // the menu's list to be asked for its title. The iterator advances either by hand or through
    // the result of erase, which keeps it valid while entries are removed.
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (open.count(it->first)) {
            ++it;
            continue;
        }
        m_timeline.Event("window", "closed " + it->second.heading, {TraceField::Number("window_id", it->first)});
        it = m_windows.erase(it);
    }
}

namespace {

// Widget coordinates are judged against a screen of this size when WidgetPlace decides what is off
// screen.
constexpr float kScreenWidth = 1920.0f;
constexpr float kScreenHeight = 1080.0f;

}  // namespace

// What one poll printed about widgets, grouped: widgets of one texture that changed alike (the tap
// buttons of a car's occupants) share one line.
class WidgetLines {
public:
    // Lines keep the order in which their change was first added. The widget count rises for each
    // call, but a place is kept once, so two widgets at the same spot give one place and a count
    // of 2.
    void Add(const std::string& change, const std::string& place) {
        for (Line& line : m_lines) {
            if (line.change != change) continue;
            ++line.widgets;
            if (std::find(line.places.begin(), line.places.end(), place) == line.places.end())
                line.places.push_back(place);
            return;
        }
        m_lines.push_back({change, {place}, 1});
    }
    void Print(Timeline& timeline) const {
        for (const Line& line : m_lines) {
            std::string text = line.change;
            // Places are joined with semicolons: "shown a.png at 1,1 size 100; at 5,5 size 100".
            // An empty place, as removals and hidings have, adds no text.
            for (size_t i = 0; i < line.places.size(); ++i)
                text += (i == 0 ? "" : ";") + (line.places[i].empty() ? "" : " " + line.places[i]);
            // The count is printed only when the places do not already show it. Three widgets
            // removed together share the one empty place, so 3 > 1 and the line ends in "(3
            // widgets)"; three shown at three places get no count.
            if (line.widgets > line.places.size()) text += " (" + std::to_string(line.widgets) + " widgets)";
            timeline.Print("widget", text);
        }
    }

private:
    struct Line {
        std::string change;
        std::vector<std::string> places;
        size_t widgets = 0;
    };
    std::vector<Line> m_lines;
};

// The owner is asked for at the widget's centre, because x and y are its top left corner. Without
// a namer, or when the namer returns nothing, the text starts with "at".
std::string ScreenWatcher::WidgetPlace(float x, float y, float size) const {
    const std::string owner = m_ownerAt ? m_ownerAt(x + size / 2, y + size / 2) : "";
    // Any overlap with the screen counts as on screen. At -92,1865 with size 100 the right edge is
    // at 8, which is inside, but 1865 is below the height of 1080, so the widget is off screen.
    const bool onScreen = x + size > 0.0f && y + size > 0.0f && x < kScreenWidth && y < kScreenHeight;
    return (owner.empty() ? "" : "over " + owner + " ") + "at " + FormatNumber(x) + "," + FormatNumber(y) + " size " +
           FormatNumber(size) + (onScreen ? "" : " (off screen)");
}

// A hidden widget is not on the screen, so its comings and goings are traced only; a visible one
// that follows something in the world has its moves printed at most once a second. Every change
// is traced widget by widget.
void ScreenWatcher::PollWidgets() {
    WidgetLines lines;
    const emu::menu::Menu& menu = emu::menu::Instance();
    for (size_t index = 0; index < menu.WidgetCount(); ++index) {
        // A widget unchanged since the last poll costs a comparison: its texts are made only to
        // be printed or traced.
        const emu::menu::Widget& widget = menu.WidgetAt(index);
        const auto seen = m_widgets.find(widget.Id());
        if (seen == m_widgets.end() && widget.IsRemoved()) continue;  // created and removed between two polls
        if (seen != m_widgets.end() && !widget.IsRemoved() && widget.X() == seen->second.x &&
            widget.Y() == seen->second.y && widget.Size() == seen->second.size &&
            widget.IsVisible() == seen->second.visible && widget.TexturePath() == seen->second.texturePath)
            continue;
        // View is taken only here, after the cheap comparison. New, changed and removed widgets
        // all arrive at this call.
        PollChangedWidget(widget.View(), lines);
    }
    // Printed after the loop, since a line is complete only when all widgets that may share it
    // have been added.
    lines.Print(m_timeline);
}

void ScreenWatcher::PollChangedWidget(const emu::menu::WidgetView& widget, WidgetLines& lines) {
    const uint64_t now = m_timeline.TimeMs();
    const std::string texture = FileName(widget.texturePath);
    auto seen = m_widgets.find(widget.id);
    // A hidden widget's change is only traced: without a trace nothing of it is written.
    auto report = [&](const std::string& change, bool printed, bool placed) {
        // Returns before any text is built, so hidden widgets cost little in a run without a
        // trace.
        if (!printed && !m_timeline.Tracing()) return;
        const std::string place = placed ? WidgetPlace(widget.x, widget.y, widget.size) : "";
        const std::vector<TraceField> fields = {
            TraceField::Number("widget_id", widget.id), TraceField::Text("texture", texture),
            TraceField::Number("x", widget.x),          TraceField::Number("y", widget.y),
            TraceField::Number("size", widget.size),    TraceField::Flag("visible", widget.visible)};
        m_timeline.Detail("widget", change + (place.empty() ? "" : " " + place) + (printed ? "" : " (hidden)"), fields);
        // The trace gets one entry per widget, while the printed output gets the grouped line when
        // PollWidgets ends.
        if (printed) lines.Add(change, place);
    };
    if (seen == m_widgets.end()) {
        // movePrinted stays false for a new widget, so its first move is printed without waiting
        // out the second.
        m_widgets[widget.id] = WidgetSeen{texture, widget.texturePath, widget.x, widget.y, widget.size, widget.visible};
        report("created " + texture, widget.visible, true);
        return;
    }
    WidgetSeen& last = seen->second;
    if (widget.removed) {
        // Whether the removal is printed depends on the widget's state at the previous poll: one
        // that was hidden then vanishes without a visible effect.
        report("removed " + texture, last.visible, false);
        // The reference "last" points into the erased entry, so nothing may use it after this
        // line.
        m_widgets.erase(seen);
        return;
    }
    bool moved = widget.x != last.x || widget.y != last.y || widget.size != last.size;
    bool shownNow = widget.visible && !last.visible;
    if (widget.visible != last.visible) {
        // Going hidden is printed too, as the screen does change, but without a place. A move in
        // the same poll gets no line of its own; a shown widget's place already has the new
        // position.
        report((widget.visible ? "shown " : "hidden ") + texture, true, widget.visible);
    } else if (moved && widget.visible && (!last.movePrinted || now >= last.movePrintedMs + 1000)) {
        report("moved " + texture, true, true);
        // The flag is separate from the time because a time of 0 could be a real one. With a move
        // printed at 5000 ms, further moves stay silent until the clock reaches 6000.
        last.movePrinted = true;
        last.movePrintedMs = now;
    }
    // The "shown" line has just given the position, so it starts the one-second wait as a printed
    // move would.
    if (shownNow) {
        last.movePrinted = true;
        last.movePrintedMs = now;
    }
    // The state is stored even when a move was not printed, so the next poll compares with this
    // one and not with the last printed position.
    last.texture = texture;
    last.texturePath = widget.texturePath;
    last.x = widget.x;
    last.y = widget.y;
    last.size = widget.size;
    last.visible = widget.visible;
}

// Each member counter is the index of the first entry not yet reported. This relies on the lists
// only growing at the end: if one were cleared or shortened, new entries would stay unreported
// until it outgrew the counter.
void ScreenWatcher::PollLists() {
    const emu::menu::Menu& menu = emu::menu::Instance();
    const auto& notifications = menu.Notifications();
    for (; m_notifications < notifications.size(); ++m_notifications) {
        const auto& notification = notifications[m_notifications];
        m_timeline.Event(
            "notice", Quoted(notification.text),
            {TraceField::Text("notice_text", notification.text), TraceField::Number("kind", notification.kind),
             TraceField::Number("duration_ms", notification.durationMs)});
    }
    const auto& clips = menu.ClipsStarted();
    for (; m_clipsStarted < clips.size(); ++m_clipsStarted) {
        const auto& clip = clips[m_clipsStarted];
        std::string source;
        // A clip with both a vehicle and a ped as its source is described by the vehicle; the
        // fields below carry both numbers.
        if (clip.sourceVehicle != 0)
            source = " from vehicle " + std::to_string(clip.sourceVehicle);
        else if (clip.sourcePed != 0)
            source = " from ped " + std::to_string(clip.sourcePed);
        // Volume is mentioned when it is not the plain case. A clip started at 1 and heard at 1
        // gets no note, while one started at 1 and heard at 0.5 does.
        if (clip.volume != 1.0f || clip.heardVolume != clip.volume)
            source += " at volume " + FormatNumber(clip.volume) + " (heard " + FormatNumber(clip.heardVolume) + ")";
        m_timeline.Event(
            clip.radio ? "radio" : "voice", FileName(clip.path) + source,
            {TraceField::Text("path", ShortPath(clip.path)), TraceField::Number("source_vehicle", clip.sourceVehicle),
             TraceField::Number("source_ped", clip.sourcePed), TraceField::Number("volume", clip.volume),
             TraceField::Number("heard_volume", clip.heardVolume)});
    }
    const auto& protocolErrors = emu::game::Game::Instance().ProtocolErrors();
    // This counter is also what ProtocolErrors() returns, as m_menuErrors is for
    // DiagnosticErrors(), so the run's summary counts just the errors a poll has already put on
    // the timeline.
    for (; m_protocolErrors < protocolErrors.size(); ++m_protocolErrors) {
        const auto& error = protocolErrors[m_protocolErrors];
        char opcode[8];
        // Opcodes are padded to four hex digits, so 0x457 prints as 0457. Four digits and the
        // terminator fit in the buffer, and snprintf would cut anything longer.
        std::snprintf(opcode, sizeof opcode, "%04X", unsigned(error.opcode));
        m_timeline.Problem("PROTOCOL",
                           std::string("command ") + opcode + ": " + error.reason + " [" + error.bytesHex + "]",
                           {TraceField::Text("opcode", opcode), TraceField::Text("reason", error.reason),
                            TraceField::Text("bytes", error.bytesHex)});
    }
    const auto& menuErrors = menu.Errors();
    for (; m_menuErrors < menuErrors.size(); ++m_menuErrors) {
        const auto& error = menuErrors[m_menuErrors];
        std::string kind = emu::menu::ErrorKindName(error.kind);
        m_timeline.Problem("DIAGNOSTIC", kind + ": " + error.message,
                           {TraceField::Text("kind", kind), TraceField::Text("message", error.message)});
    }
    const auto& missingKeys = menu.MissingTextKeys();
    for (; m_missingKeys < missingKeys.size(); ++m_missingKeys)
        m_timeline.Event("text key", "missing: " + missingKeys[m_missingKeys],
                         {TraceField::Text("key", missingKeys[m_missingKeys])});
    const auto& missingAssets = menu.MissingAssets();
    for (; m_missingAssets < missingAssets.size(); ++m_missingAssets) {
        std::string path = ShortPath(missingAssets[m_missingAssets]);
        m_timeline.Event("asset", "missing: " + path, {TraceField::Text("path", path)});
    }
}

std::string ScreenWatcher::ShortPath(const std::string& path) const {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The added slash keeps root "/a/mod" from matching "/a/mod2/x.png". An empty root is
    // excluded, as it would otherwise strip the leading slash of an absolute path.
    if (!m_assetRoot.empty() && path.rfind(m_assetRoot + "/", 0) == 0) return path.substr(m_assetRoot.size() + 1);
    return path;
}

}  // namespace emu::sim
