// Conditions about what the screen's elements show (the radio among them), how loud a clip
// reaches the player, a kind of clips played in rounds and with pauses, and objects peds hold.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "condition_table.h"
#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// A clip counts as heard only above this volume, so one that has faded to almost nothing does not
// pass.
constexpr float kSilent = 0.001f;
// At the default step of 33 ms this allows three frames, 99 ms, since a clip's end and the next
// start are only noticed from frame to frame.
constexpr uint32_t kPauseToleranceMs = 100;  // a few frames either way
constexpr const char* kRadioElement = "radio";
constexpr const char* kRadioDisplay = "radio_image";

// The element must not be null; CheckElement returns before this when the name is not found.
std::string PictureName(const emu::menu::Element* element) {
    return element->imagePath.empty() ? std::string("no picture") : FileName(element->imagePath);
}

// ---- elements and the radio ----

// element NAME shows "PICTURE" | element NAME visible|hidden
void ParseElement(LineReader& reader, Condition& condition, const Declared&) {
    // Fills either the picture or the visibility, never both. CheckElement tells the two forms
    // apart by whether the visibility was set.
    condition.text = reader.Word("an element name");
    if (reader.TakeWord("shows")) {
        condition.animation = reader.QuotedText("the picture's file name");
    } else if (reader.TakeWord("visible") || reader.TakeWord("hidden")) {
        condition.visible = reader.Previous() == "visible";
    } else {
        throw std::runtime_error("expected \"shows\", \"visible\" or \"hidden\" after the element" + reader.Found());
    }
}

CheckOutcome CheckElement(const ConditionChecker&, const Condition& condition) {
    const emu::menu::Element* element = emu::menu::Instance().FindElement(condition.text);
    if (!element) return {false, "there is no element " + condition.text};
    const bool shown = element->IsShown();
    const std::string found =
        "element " + condition.text + (shown ? " is shown with " : " is hidden, with ") + PictureName(element);
    // The visibility form ignores the picture, though the report still names it for the reader of
    // a failure.
    if (condition.visible) return {shown == *condition.visible, found};
    // The picture alone is not enough: an element that holds the right picture but is hidden
    // fails, and the report then says "is hidden, with" that picture.
    return {shown && TextureMatches(element->imagePath, condition.animation), found};
}

void ParseRadioScreen(LineReader& reader, Condition& condition, const Declared&) {
    condition.text = reader.Word("the screen's name");
}

CheckOutcome CheckRadioScreen(const ConditionChecker&, const Condition& condition) {
    const emu::menu::Menu& menu = emu::menu::Instance();
    const emu::menu::Element* radio = menu.FindElement(kRadioElement);
    const emu::menu::Element* display = menu.FindElement(kRadioDisplay);
    if (!radio || !display) return {false, "there is no radio on the screen"};
    // The name compared is that of the display's picture without folder and extension, so a
    // picture "radio/home.png" is the screen "home".
    const std::string screen = display->imagePath.empty() ? std::string("no screen") : FileStem(display->imagePath);
    // The display keeps its picture while the radio is closed, so the right screen must not pass
    // here. The report names what it holds to show that only the opening is missing.
    if (!radio->IsShown()) return {false, "the radio is closed (its display holds " + screen + ")"};
    return {screen == condition.text, "the radio shows " + screen};
}

void ParseRadioOpen(LineReader& reader, Condition& condition, const Declared&) {
    // The word was already consumed when the row was matched, so it is read back. The flag
    // borrowed for it is true for "open" and false for "closed", and CheckRadioOpen compares it
    // with the element's state.
    condition.greater = reader.Previous() == "open";
}

CheckOutcome CheckRadioOpen(const ConditionChecker&, const Condition& condition) {
    const emu::menu::Element* radio = emu::menu::Instance().FindElement(kRadioElement);
    if (!radio) return {false, "there is no radio on the screen"};
    const bool open = radio->IsShown();
    return {open == condition.greater, open ? "the radio is open" : "the radio is closed"};
}

// ---- how loud, in rounds, with pauses ----

std::string DescribeSource(const emu::menu::ClipView& clip) {
    std::string text = FileName(clip.path);
    // A source vehicle is named before a source ped when both are set. Only when neither is set
    // does the text tell a source that has vanished from a clip that was never placed.
    if (clip.sourceVehicle != 0)
        text += " from vehicle " + std::to_string(clip.sourceVehicle);
    else if (clip.sourcePed != 0)
        text += " from ped " + std::to_string(clip.sourcePed);
    else if (clip.sourceGone)
        text += " from an entity that is gone";
    else
        text += " not placed";
    text += " at volume " + FormatNumber(clip.volume) + " (heard " + FormatNumber(clip.heardVolume);
    // The distance is printed only for a clip tied to an entity that still exists; otherwise there
    // is nothing to measure to.
    if (clip.entity != nullptr && !clip.sourceGone) text += ", " + FormatNumber(clip.distance) + " m away";
    return text + ")";
}

void ParseClipName(LineReader& reader, Condition& condition, const Declared&) {
    // Shared by the three clip conditions. The clip's name stands in the middle of the row's
    // pattern, so the reader is still in front of it and the words behind it have to be consumed
    // here as well.
    condition.text = reader.Word("a clip: a file name's start or a folder such as \"audios/radio/\"");
    reader.Word("a word");  // heard | in rounds | pause, already matched
    if (reader.Previous() == "in") reader.RequireWord("rounds");
}

CheckOutcome CheckClipHeard(const ConditionChecker&, const Condition& condition) {
    std::string playing;
    bool heard = false;
    for (const auto& clip : emu::menu::Instance().Clips()) {
        // Clips that are loaded but not playing now are passed over, so this condition is about
        // the present moment, unlike the rounds and pauses, which look at the recorded starts.
        if (!clip.playing || !ClipMatches(clip.path, condition.text)) continue;
        playing += (playing.empty() ? "" : "; ") + DescribeSource(clip);
        // One audible clip is enough. The loop goes on after finding it so that the report lists
        // every playing clip that matches.
        heard = heard || clip.heardVolume > kSilent;
    }
    return {heard, playing.empty() ? "no clip of " + condition.text + " is playing" : playing};
}

std::vector<emu::menu::ClipStart> StartedClips(const std::string& clipName) {
    std::vector<emu::menu::ClipStart> started;
    // The order of the recorded starts is kept, and both callers depend on it: rounds are cut from
    // it and pauses are taken between neighbours.
    for (const auto& start : emu::menu::Instance().ClipsStarted())
        if (ClipMatches(start.path, clipName)) started.push_back(start);
    return started;
}

// A round holds every clip of the kind once; the clips start again only once all have played.
CheckOutcome CheckClipRounds(const ConditionChecker&, const Condition& condition) {
    // The set is keyed by path, so a file loaded twice counts once towards the size of a round.
    std::set<std::string> loaded;
    for (const auto& clip : emu::menu::Instance().Clips())
        if (ClipMatches(clip.path, condition.text)) loaded.insert(clip.path);
    // This return also keeps the round size above 0, without which the loop below would not
    // advance and the division at the end would fail.
    if (loaded.empty()) return {false, "no clip of " + condition.text + " was loaded"};
    const auto started = StartedClips(condition.text);
    const size_t roundSize = loaded.size();
    const std::string found =
        std::to_string(roundSize) + " clips loaded, " + std::to_string(started.size()) + " started";
    // The starts are cut into blocks of one round each. With A, B and C loaded, the starts A B C C
    // A pass: the second C opens a new round. The starts A B A fail in round 1.
    for (size_t roundStart = 0; roundStart < started.size(); roundStart += roundSize) {
        std::set<std::string> inRound;
        // The last block may be shorter than a round; a repeat inside it fails all the same.
        for (size_t i = roundStart; i < std::min(started.size(), roundStart + roundSize); ++i) {
            if (inRound.insert(started[i].path).second) continue;
            return {false, found + "; round " + std::to_string(roundStart / roundSize + 1) + " plays " +
                               FileName(started[i].path) + " twice (at frame " + std::to_string(started[i].frame) +
                               ")"};
        }
    }
    // Tested after the loop, so a repeat is reported even before the first round is complete. With
    // 3 clips, 2 starts without a repeat are too few, and 5 starts count as 1 whole round.
    if (started.size() < roundSize) return {false, found + ", not yet a whole round"};
    return {true, found + ", " + std::to_string(started.size() / roundSize) + " whole round(s), none repeating a clip"};
}

// clips CLIP pause A to B: between the end of one clip and the start of the next.
void ParseClipPauses(LineReader& reader, Condition& condition, const Declared& declared) {
    ParseClipName(reader, condition, declared);
    condition.minMs = reader.Duration();
    reader.RequireWord("to");
    condition.maxMs = reader.Duration();
    // Equal bounds are allowed and ask for one exact pause, give or take the tolerance.
    if (condition.maxMs < condition.minMs) throw std::runtime_error("the longest pause is shorter than the shortest");
}

CheckOutcome CheckClipPauses(const ConditionChecker&, const Condition& condition) {
    const auto started = StartedClips(condition.text);
    if (started.size() < 2)
        return {false, std::to_string(started.size()) + " clip(s) of " + condition.text + " started, no pause yet"};
    int64_t shortest = INT64_MAX, longest = INT64_MIN;
    for (size_t i = 1; i < started.size(); ++i) {
        // The pause runs from the end of the previous clip to the next start: a clip started at
        // 10000 ms that lasts 2500 ms and a next start at 13000 ms give 500 ms. The subtraction is
        // signed because clips may overlap; a next start at 12000 ms gives -500 instead of a huge
        // number.
        const int64_t pause = static_cast<int64_t>(started[i].timeMs) -
                              static_cast<int64_t>(started[i - 1].timeMs + started[i - 1].lengthMs);
        shortest = std::min(shortest, pause);
        longest = std::max(longest, pause);
    }
    const std::string found = std::to_string(started.size() - 1) + " pause(s) from " + std::to_string(shortest) +
                              " ms to " + std::to_string(longest) + " ms";
    // The shortest and the longest pause together bound all others, so only these two are tested.
    // Bounds of 2000 and 5000 ms accept 1900 to 5100. The tolerance is added to the pause, not
    // taken from the lower bound, which keeps a bound under 100 ms from going below zero.
    return {shortest + int64_t(kPauseToleranceMs) >= int64_t(condition.minMs) &&
                longest <= int64_t(condition.maxMs + kPauseToleranceMs),
            found};
}

// ---- objects in hand ----

void ParseHoldsObject(LineReader& reader, Condition& condition, const Declared&) {
    condition.number = reader.Int("the object's model id");
}

CheckOutcome CheckHoldsObject(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    // The name may also belong to a vehicle, which has no hands, so it is refused like a name that
    // cannot be resolved.
    if (!checker.Resolve(condition.name, handle, isVehicle) || isVehicle) return {false, condition.name + " is no ped"};
    const emu::game::Game& game = emu::game::Game::Instance();
    emu::game::PedState ped;
    if (!game.GetPedState(handle, ped)) return {false, condition.name + " is gone"};
    emu::game::ObjectState object;
    // A handle of 0 means empty hands. A handle whose object no longer exists is reported in the
    // same way.
    if (ped.heldObject == 0 || !game.GetObjectState(ped.heldObject, object))
        return {false, condition.name + " holds nothing"};
    // The model decides, not the handle; the handle is only there to find the object in other
    // reports.
    return {object.model == condition.number, condition.name + " holds object " + std::to_string(object.handle) +
                                                  " (model " + std::to_string(object.model) + ")"};
}

}  // namespace

// A name with a slash is a folder and has to begin at a folder boundary: "audios/radio/" fits
// "audios/radio/a.ogg" and "mod/audios/radio/a.ogg" but not "myaudios/radio/a.ogg". A name without
// one is the start of the file name, so "siren" fits "siren_02.ogg" in whatever folder it lies.
bool ClipMatches(const std::string& path, const std::string& clipName) {
    if (clipName.find('/') != std::string::npos)
        return path.rfind(clipName, 0) == 0 || path.find("/" + clipName) != std::string::npos;
    return FileStem(path).rfind(clipName, 0) == 0;
}

// Each row ties the written form to its parser and its check. The two have to agree on the
// Condition fields they use, since several are borrowed for different meanings from row to row.
const std::vector<ConditionRow>& RadioAndClipConditionRows() {
    using S = ConditionSubject;
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<ConditionRow> rows = {
        {"element * shows|visible|hidden", S::None, "element NAME shows \"PICTURE\"|visible|hidden", ParseElement,
         CheckElement},
        {"radio screen", S::None, "radio screen NAME", ParseRadioScreen, CheckRadioScreen},
        {"radio open|closed", S::None, "radio open|closed", ParseRadioOpen, CheckRadioOpen},
        {"clip * heard", S::None, "clip CLIP heard", ParseClipName, CheckClipHeard},
        {"clips * in rounds", S::None, "clips CLIP in rounds", ParseClipName, CheckClipRounds},
        {"clips * pause", S::None, "clips CLIP pause A to B", ParseClipPauses, CheckClipPauses},
        {"holds object", S::Ped, "holds object MODEL", ParseHoldsObject, CheckHoldsObject},
    };
    return rows;
}

}  // namespace emu::sim
