// The conditions about what the screen's elements show (the radio among them), the sounds the
// player hears and the objects peds hold.
#include "condition_checker.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "text_util.h"

namespace emu::sim {

namespace {

constexpr float kVolumeTolerance = 0.01f;
// A heard volume has to be above this to count as heard; the value itself is still silence.
constexpr float kSilent = 0.001f;
constexpr uint32_t kPauseToleranceMs = 100;   // a few frames either way
constexpr const char* kRadioElement = "radio";
constexpr const char* kRadioDisplay = "radio_image";


std::string PictureName(const emu::menu::Element* element) {
    return element->imagePath.empty() ? std::string("no picture") : FileName(element->imagePath);
}

// The source is named by the first case that fits: vehicle, ped, an entity that is gone, or none.
// The distance is added only while the entity is there to measure from.
std::string DescribeSource(const emu::menu::ClipView& clip) {
    std::string text = FileName(clip.path);
    if (clip.sourceVehicle != 0) text += " from vehicle " + std::to_string(clip.sourceVehicle);
    else if (clip.sourcePed != 0) text += " from ped " + std::to_string(clip.sourcePed);
    else if (clip.sourceGone) text += " from an entity that is gone";
    else text += " not placed";
    text += " at volume " + FormatNumber(clip.volume) + " (heard " + FormatNumber(clip.heardVolume);
    if (clip.entity != nullptr && !clip.sourceGone) text += ", " + FormatNumber(clip.distance) + " m away";
    return text + ")";
}

// Looks at the clips' present state, so a clip that has ended is not in the result; StartedClips
// still finds it.
std::vector<emu::menu::ClipView> PlayingClips(const std::string& clipName) {
    std::vector<emu::menu::ClipView> playing;
    for (const auto& clip : emu::menu::Instance().Clips())
        if (clip.playing && ClipMatches(clip.path, clipName)) playing.push_back(clip);
    return playing;
}

std::string DescribePlaying(const std::vector<emu::menu::ClipView>& playing, const std::string& clipName) {
    if (playing.empty()) return "no clip of " + clipName + " is playing";
    std::string text;
    for (const auto& clip : playing) text += (text.empty() ? "" : "; ") + DescribeSource(clip);
    return text;
}

// Keeps the order of the menu's list of starts, which the checks of rounds and pauses depend on. A
// clip started twice is in it twice.
std::vector<emu::menu::ClipStart> StartedClips(const std::string& clipName) {
    std::vector<emu::menu::ClipStart> started;
    for (const auto& start : emu::menu::Instance().ClipsStarted())
        if (ClipMatches(start.path, clipName)) started.push_back(start);
    return started;
}

}  // namespace

// A name with a slash is matched against the path, from its beginning or right after a slash:
// "sounds/horn" fits "data/sounds/horn_1.mp3" but not "data/mysounds/horn_1.mp3". A name without
// one is a prefix of the file's stem, so "horn" fits both. An empty name fits every clip.
bool ClipMatches(const std::string& path, const std::string& clipName) {
    if (clipName.find('/') != std::string::npos) {
        return path.rfind(clipName, 0) == 0 || path.find("/" + clipName) != std::string::npos;
    }
    return FileStem(path).rfind(clipName, 0) == 0;
}

// The right picture on a hidden element fails; the text found still names the picture, which tells
// the two causes apart.
CheckOutcome ConditionChecker::CheckElementShows(const Condition& condition) const {
    const emu::menu::Element* element = emu::menu::Instance().FindElement(condition.text);
    if (!element) return {false, "there is no element " + condition.text};
    const std::string found = "element " + condition.text + (element->IsShown() ? " is shown with " : " is hidden, with ") +
                              PictureName(element);
    return {element->IsShown() && TextureMatches(element->imagePath, condition.animation), found};
}

// Without an expected state the element has to be shown. A missing element fails even when hidden
// is expected.
CheckOutcome ConditionChecker::CheckElementVisible(const Condition& condition) const {
    const emu::menu::Element* element = emu::menu::Instance().FindElement(condition.text);
    if (!element) return {false, "there is no element " + condition.text};
    const bool shown = element->IsShown();
    return {shown == condition.visible.value_or(true), "element " + condition.text + (shown ? " is shown" : " is hidden")};
}

// Two elements take part: the radio tells whether it is open, its display which screen it holds.
// The display may keep a screen while the radio is closed, so a matching screen passes only when
// the radio is shown.
CheckOutcome ConditionChecker::CheckRadioScreen(const Condition& condition) const {
    const emu::menu::Menu& menu = emu::menu::Instance();
    const emu::menu::Element* radio = menu.FindElement(kRadioElement);
    const emu::menu::Element* display = menu.FindElement(kRadioDisplay);
    if (!radio || !display) return {false, "there is no radio on the screen"};
    const std::string screen = display->imagePath.empty() ? std::string("no screen") : FileStem(display->imagePath);
    if (!radio->IsShown()) return {false, "the radio is closed (its display holds " + screen + ")"};
    return {screen == condition.text, "the radio shows " + screen};
}

CheckOutcome ConditionChecker::CheckRadioOpen(const Condition& condition) const {
    const emu::menu::Element* radio = emu::menu::Instance().FindElement(kRadioElement);
    if (!radio) return {false, "there is no radio on the screen"};
    const bool open = radio->IsShown();
    // For this condition greater carries the expected state: true for open, false for closed.
    return {open == condition.greater, open ? "the radio is open" : "the radio is closed"};
}

// One start is enough, whether or not the clip still plays; the first match is the one reported.
CheckOutcome ConditionChecker::CheckClipPlayed(const Condition& condition) const {
    const auto started = StartedClips(condition.text);
    if (started.empty()) return {false, "no clip of " + condition.text + " was started"};
    return {true, FileName(started.front().path) + " started at frame " + std::to_string(started.front().frame)};
}

// The name and the volume are both optional, and one and the same clip has to meet those that are
// given. The text found lists all playing clips of the kind, so a failure shows what was there
// instead.
CheckOutcome ConditionChecker::CheckSoundPlaying(const Condition& condition) const {
    const auto playing = PlayingClips(condition.text);
    const std::string found = DescribePlaying(playing, condition.text);
    int handle = 0;
    bool isVehicle = false;
    // A name that was not spawned fails here, before its unset handle could be compared with a
    // clip's source.
    if (!condition.name.empty() && !Resolve(condition.name, handle, isVehicle))
        return {false, "nothing was spawned as " + condition.name};
    for (const auto& clip : playing) {
        // A clip whose entity is gone cannot match a name, whatever source handle it still
        // carries.
        if (!condition.name.empty() && (clip.sourceGone || (isVehicle ? clip.sourceVehicle : clip.sourcePed) != handle)) continue;
        // This is the clip's own volume, before what the player hears of it; CheckSoundHeard looks
        // at the other.
        if (condition.volume && std::fabs(clip.volume - *condition.volume) > kVolumeTolerance) continue;
        return {true, found};
    }
    return {false, found};
}

CheckOutcome ConditionChecker::CheckSoundHeard(const Condition& condition) const {
    const auto playing = PlayingClips(condition.text);
    const bool heard = std::any_of(playing.begin(), playing.end(),
                                   [](const emu::menu::ClipView& clip) { return clip.heardVolume > kSilent; });
    return {heard, DescribePlaying(playing, condition.text)};
}

// A round holds every clip of the kind once; the clips start again only once all have played.
CheckOutcome ConditionChecker::CheckSoundRounds(const Condition& condition) const {
    // A set of paths, so a file loaded more than once counts once towards the size of a round.
    std::set<std::string> loaded;
    for (const auto& clip : emu::menu::Instance().Clips())
        if (ClipMatches(clip.path, condition.text)) loaded.insert(clip.path);
    if (loaded.empty()) return {false, "no clip of " + condition.text + " was loaded"};
    const auto started = StartedClips(condition.text);
    const size_t roundSize = loaded.size();
    std::string found = std::to_string(roundSize) + " clips loaded, " + std::to_string(started.size()) + " started";
    // Rounds are cut by position in the list of starts: with 3 clips loaded and 7 started they are
    // starts 1 to 3, 4 to 6 and the unfinished 7. The step is at least 1, because an empty set has
    // returned above.
    for (size_t roundStart = 0; roundStart < started.size(); roundStart += roundSize) {
        std::set<std::string> inRound;
        for (size_t i = roundStart; i < std::min(started.size(), roundStart + roundSize); ++i) {
            // insert reports false for a path this round already holds, which is the repeat being
            // looked for.
            if (inRound.insert(started[i].path).second) continue;
            return {false, found + "; round " + std::to_string(roundStart / roundSize + 1) + " plays " +
                               FileName(started[i].path) + " twice (at frame " + std::to_string(started[i].frame) + ")"};
        }
    }
    // Tested after the loop, so a repeat within an unfinished first round is reported as a repeat
    // and not as too few starts.
    if (started.size() < roundSize) return {false, found + ", not yet a whole round"};
    return {true, found + ", " + std::to_string(started.size() / roundSize) + " whole round(s), none repeating a clip"};
}

// The pause between the end of one clip and the start of the next.
CheckOutcome ConditionChecker::CheckSoundPauses(const Condition& condition) const {
    const auto started = StartedClips(condition.text);
    if (started.size() < 2) return {false, std::to_string(started.size()) + " clip(s) of " + condition.text + " started, no pause yet"};
    int64_t shortest = INT64_MAX, longest = INT64_MIN;
    for (size_t i = 1; i < started.size(); ++i) {
        // Signed, because clips can overlap: after a clip started at 1000 ms and 2000 ms long, a
        // start at 3500 gives a pause of 500, one at 2800 gives -200.
        const int64_t pause = static_cast<int64_t>(started[i].timeMs) -
                              static_cast<int64_t>(started[i - 1].timeMs + started[i - 1].lengthMs);
        shortest = std::min(shortest, pause);
        longest = std::max(longest, pause);
    }
    const std::string found = std::to_string(started.size() - 1) + " pause(s) from " + std::to_string(shortest) + " ms to " +
                              std::to_string(longest) + " ms";
    // Checking the two extremes covers the pauses between them. With limits of 5000 and 8000 ms,
    // pauses from 4900 to 8100 pass.
    const bool inRange = shortest + kPauseToleranceMs >= condition.minMs && longest <= condition.maxMs + kPauseToleranceMs;
    return {inRange, found};
}

CheckOutcome ConditionChecker::CheckHoldsObject(const Condition& condition) const {
    int handle = 0;
    bool isVehicle = false;
    if (!Resolve(condition.name, handle, isVehicle) || isVehicle) return {false, condition.name + " is no ped"};
    const emu::game::Game& game = emu::game::Game::Instance();
    emu::game::PedState ped;
    if (!game.GetPedState(handle, ped)) return {false, condition.name + " is gone"};
    emu::game::ObjectState object;
    // A held handle whose object can no longer be read counts as holding nothing, the same as
    // handle 0.
    if (ped.heldObject == 0 || !game.GetObjectState(ped.heldObject, object)) return {false, condition.name + " holds nothing"};
    return {object.model == condition.number, condition.name + " holds object " + std::to_string(object.handle) +
                                                  " (model " + std::to_string(object.model) + ")"};
}

}  // namespace emu::sim
