// Conditions about what is heard and drawn besides windows: voice, radio and placed clips, the
// sprites of a frame (world markers, the police base's picture), radar sprites and radar icons.
#include <cmath>

#include "condition_table.h"
#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// Applied to x and y separately, limits included: a sprite asked for at 100 50 is found when its
// centre lies within 98 to 102 across and 48 to 52 down.
constexpr float kScreenTolerance = 2.0f;
constexpr float kSizeTolerance = 0.5f;
constexpr float kDefaultIconWithin = 1.0f;
// Used when a placed clip is asked for "at X Y Z" with no "within"; an explicit distance replaces
// it.
constexpr float kDefaultClipWithin = 5.0f;
// Added to the z of a ped's position before projecting it to the screen. A marker drawn at another
// height projects to another point and soon falls outside the screen tolerance, so this and the
// vehicle height have to agree with where the markers are really drawn.
constexpr float kPedMarkerHeight = 1.8f;
constexpr float kVehicleMarkerHeight = 2.2f;

// ---- clips ----

// Which clips a condition means: every clip, the officer's voice (neither radio nor placed on
// something), radio clips, or clips placed on a ped or vehicle.
enum ClipKind { kAnyClip, kVoiceClip, kRadioClip };

// The result is kept in condition.number. Any word other than "voice" and "radio" gives kAnyClip,
// which is how plain "clip" accepts starts of every kind.
int ClipKindOf(const std::string& word) {
    return word == "voice" ? kVoiceClip : word == "radio" ? kRadioClip : kAnyClip;
}

bool ClipNamed(const std::string& path, const std::string& name) { return ClipMatches(path, name); }

void ParseClipPlayed(LineReader& reader, Condition& condition, const Declared&) {
    // The kind comes from the word before the clip name, so it has to be taken before reader.Word
    // moves on.
    condition.number = ClipKindOf(reader.Previous());
    condition.text = reader.Word("the clip name");
    reader.RequireWord("played");
}

// Searches the recorded starts, so a clip that has since stopped can still satisfy the condition.
// The first start of the right kind and name wins; the starts passed over are gathered, whatever
// their kind, for the failure text.
CheckOutcome CheckClipPlayed(const ConditionChecker&, const Condition& condition) {
    const emu::menu::Menu& menu = emu::menu::Instance();
    // A start has no attachment of its own: the clip's current one tells a voice from a placed clip.
    std::vector<emu::menu::ClipView> clips = menu.Clips();
    // Starts and current clips are linked by path alone. A start whose path is not among the
    // current clips counts as not placed, and one attached clip marks each start of the same path
    // as placed.
    auto placed = [&](const std::string& path) {
        for (const auto& clip : clips)
            if (clip.path == path && clip.entity) return true;
        return false;
    };
    std::string started;
    for (const auto& clip : menu.ClipsStarted()) {
        // "radio" looks only at the radio flag, while "voice" needs a start that is neither radio
        // nor placed. A non-radio start whose path is now attached to a ped therefore answers
        // "clip" but not "voice".
        const bool kindMatches = condition.number == kAnyClip || (condition.number == kRadioClip && clip.radio) ||
                                 (condition.number == kVoiceClip && !clip.radio && !placed(clip.path));
        if (kindMatches && ClipNamed(clip.path, condition.text))
            return {true, FileName(clip.path) + " started at frame " + std::to_string(clip.frame)};
        started += (started.empty() ? "" : ", ") + FileName(clip.path) +
                   (clip.radio          ? " (radio)"
                    : placed(clip.path) ? " (placed)"
                                        : "");
    }
    return {false, started.empty() ? "no clip was played" : "clips played: " + started};
}

// clip NAME playing [on NAME | at X Y Z [within D]] [volume V]
void ParseClipPlaying(LineReader& reader, Condition& condition, const Declared& declared) {
    condition.text = reader.Word("the clip name");
    reader.RequireWord("playing");
    // "on" and "at" exclude each other: once one is read the other is not looked for.
    // CheckClipPlaying relies on this, as it tests the name first and ignores a point when there
    // is a name.
    if (reader.TakeWord("on")) {
        condition.name = reader.Word("a ped or vehicle name");
        RequireEntity(declared, condition.name);
    } else if (reader.PeekWord("at")) {
        reader.RequireWord("at");
        condition.look.hasPoint = true;
        ParsePosition(reader, condition.look.x, condition.look.y, condition.look.z);
        // Stays unset when the line gives no distance; the default is filled in at check time.
        condition.look.within = reader.WithinDistance();
    }
    if (reader.TakeWord("volume")) condition.volume = reader.Float("the volume (0 to 1)");
}

// Each playing clip goes through the filters in turn: name, then entity or point, then volume.
// Failing one moves on to the next clip, so two clips of the same name are both tried. The text of
// what is playing grows before the filters, so a failure also shows the clips that were turned
// down.
CheckOutcome CheckClipPlaying(const ConditionChecker& checker, const Condition& condition) {
    const emu::game::Game& game = emu::game::Game::Instance();
    std::string playing;
    for (const auto& clip : emu::menu::Instance().Clips()) {
        if (!clip.playing) continue;
        std::string where = clip.entity  ? " on entity at " + Point(game.EntityPosition(clip.entity))
                            : clip.radio ? " (radio)"
                                         : "";
        playing += (playing.empty() ? "" : ", ") + FileName(clip.path) + where;
        if (!ClipNamed(clip.path, condition.text)) continue;
        if (!condition.name.empty()) {
            int handle = 0;
            bool isVehicle = false;
            // Resolved only after a playing clip of the right name turned up. With no such clip
            // the outcome lists what is playing instead of complaining about the entity's name.
            if (!checker.Resolve(condition.name, handle, isVehicle))
                return {false, "nothing was named " + condition.name};
            const void* object = isVehicle ? game.VehicleObject(handle) : game.PedObject(handle);
            // Clips hold the game object and not its handle, hence the lookup above. The test for
            // an unset entity keeps an unattached clip from matching if that lookup gives null.
            if (!clip.entity || clip.entity != object) continue;
        } else if (condition.look.hasPoint) {
            // Only an attached clip has a position, so voice and other unattached clips can't
            // satisfy "at".
            if (!clip.entity) continue;
            const float distance =
                Distance(game.EntityPosition(clip.entity), {condition.look.x, condition.look.y, condition.look.z});
            if (distance > condition.look.within.value_or(kDefaultClipWithin)) continue;
        }
        // An asked volume of 0.8 accepts 0.795 but not 0.75. The real volume is appended right
        // after this clip's own entry in the text, so it must be added before the loop moves on.
        if (condition.volume && std::fabs(clip.volume - *condition.volume) > 0.01f) {
            playing += " at volume " + FormatNumber(clip.volume);
            continue;
        }
        return {true, FileName(clip.path) + " plays" + where};
    }
    return {false, playing.empty() ? "no clip is playing" : "playing: " + playing};
}

// ---- how a sprite looks ----

// [colour R G B] [alpha A] [size S] [radius R] [at X Y]
void ParseLook(LineReader& reader, LookFilter& look, bool point3d) {
    // The parts may come in any order, and a repeated part overwrites the earlier one. "within"
    // and "as" end the look and are left unread for the caller.
    while (!reader.AtEnd() && !reader.PeekWord("within") && !reader.PeekWord("as")) {
        if (reader.TakeWord("colour") || reader.TakeWord("color")) {
            // The three parts are read together, so a set red means the whole colour was given;
            // ParseRadarIcon depends on that.
            look.red = reader.Int("the red part (0-255)");
            look.green = reader.Int("the green part (0-255)");
            look.blue = reader.Int("the blue part (0-255)");
        } else if (reader.TakeWord("alpha")) {
            look.alpha = reader.Int("the alpha (0-255)");
        } else if (reader.TakeWord("size")) {
            look.size = reader.Float("the size");
        } else if (reader.TakeWord("radius")) {
            look.radius = reader.Float("the radius");
        } else if (reader.TakeWord("at")) {
            look.hasPoint = true;
            look.x = reader.Float("the x position");
            look.y = reader.Float("the y position");
            if (point3d) look.z = reader.Float("the z position");
        } else {
            // An unknown word has to throw: nothing was consumed, so the loop would otherwise meet
            // the same word forever.
            throw std::runtime_error("expected colour R G B, alpha A, size S, radius R or at" + reader.Found());
        }
    }
}

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// Parts the scenario left out match anything. Red, green and blue must be equal, while alpha may
// be one off: 128 accepts 127 to 129.
bool ColourMatches(const LookFilter& look, const CRGBA& colour) {
    return (!look.red || *look.red == colour.r) && (!look.green || *look.green == colour.g) &&
           (!look.blue || *look.blue == colour.b) && (!look.alpha || std::abs(*look.alpha - int(colour.a)) <= 1);
}

// Only the width is compared, never the height. The radius is half the width with the same
// tolerance, so size 10 accepts widths 9.5 to 10.5 while radius 5 accepts 9 to 11.
bool SizeMatches(const LookFilter& look, float width) {
    return (!look.size || Near(*look.size, width, kSizeTolerance)) &&
           (!look.radius || Near(*look.radius, width / 2, kSizeTolerance));
}

// A screen sprite is placed by its top-left corner and found by its centre; a radar sprite is
// placed by its point in radar space.
struct SpriteSpace {
    bool byCorner;
    float pointTolerance;
};
constexpr SpriteSpace kScreen{true, kScreenTolerance};
constexpr SpriteSpace kRadar{false, 0.01f};

// A screen sprite at x 100 with width 20 has its centre at 110; a radar sprite at x 100 stays at
// 100.
float CentreX(const emu::menu::SpriteDraw& sprite, SpriteSpace space) {
    return sprite.x + (space.byCorner ? sprite.w / 2 : 0.0f);
}
float CentreY(const emu::menu::SpriteDraw& sprite, SpriteSpace space) {
    return sprite.y + (space.byCorner ? sprite.h / 2 : 0.0f);
}

// Gives the centre, the same point FindSprite compares, so a position copied from a failure text
// into "at" refers to the same spot.
std::string DescribeSprite(const emu::menu::SpriteDraw& sprite, SpriteSpace space) {
    return (sprite.texturePath.empty() ? std::string("(no texture)") : FileName(sprite.texturePath)) + " at " +
           Point(CentreX(sprite, space), CentreY(sprite, space)) + " size " + FormatNumber(sprite.w) + " colour " +
           std::to_string(sprite.color.r) + " " + std::to_string(sprite.color.g) + " " +
           std::to_string(sprite.color.b) + " alpha " + std::to_string(sprite.color.a);
}

// Returns the first sprite that passes every filter. An empty texture means any texture. Sprites
// of another texture are skipped before listing, so the failure text shows only those that were
// wrong in place, colour or size.
CheckOutcome FindSprite(const std::vector<emu::menu::SpriteDraw>& sprites, const std::string& texture,
                        const LookFilter& look, SpriteSpace space, const char* what) {
    std::string drawn;
    int listed = 0;
    for (const auto& sprite : sprites) {
        if (!texture.empty() && !TextureMatches(sprite.texturePath, texture)) continue;
        const bool placed = !look.hasPoint || (Near(CentreX(sprite, space), look.x, space.pointTolerance) &&
                                               Near(CentreY(sprite, space), look.y, space.pointTolerance));
        if (placed && ColourMatches(look, sprite.color) && SizeMatches(look, sprite.w))
            return {true, DescribeSprite(sprite, space)};
        // The count goes on past four although only four are described; a fifth near miss is what
        // makes the text end in "; ...".
        if (++listed <= 4) drawn += (drawn.empty() ? "" : "; ") + DescribeSprite(sprite, space);
    }
    if (drawn.empty())
        return {false, std::string("no ") + what + (texture.empty() ? "" : " of " + texture) +
                           " was drawn in the latest frame"};
    return {false, std::string(what) + "s drawn: " + drawn + (listed > 4 ? "; ..." : "")};
}

// marker over NAME [colour R G B] [alpha A] [size S]: the sprite drawn at NAME's marker point.
void ParseMarkerOver(LineReader& reader, Condition& condition, const Declared& declared) {
    condition.name = reader.Word("a ped or vehicle name");
    RequireEntity(declared, condition.name);
    ParseLook(reader, condition.look, false);
    // ParseLook accepts "at" for every kind of sprite, so it is refused here; CheckMarkerOver
    // fills the point in itself.
    if (condition.look.hasPoint)
        throw std::runtime_error("a marker is where its ped or vehicle is; it takes no \"at\"");
}

// Lifts the entity's position by the marker height, projects it, and looks for a sprite of any
// texture centred there. A ped at z 10 is looked for at z 11.8, a vehicle at 12.2.
CheckOutcome CheckMarkerOver(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    if (!checker.Resolve(condition.name, handle, isVehicle)) return {false, "nothing was named " + condition.name};
    if (!EntityExists(handle, isVehicle)) return {false, condition.name + " no longer exists"};
    emu::game::Vec3 anchor = EntityPosition(handle, isVehicle);
    anchor.z += isVehicle ? kVehicleMarkerHeight : kPedMarkerHeight;
    float px = 0, py = 0;
    if (!emu::game::Game::Instance().WorldToScreen(anchor, px, py))
        return {false, condition.name + " is behind the camera"};
    // Works on a copy because the condition is const and the point moves with the entity and the
    // camera, so it is worked out anew at each check.
    LookFilter look = condition.look;
    look.hasPoint = true;
    look.x = px;
    look.y = py;
    CheckOutcome outcome = FindSprite(emu::menu::Instance().Sprites(), "", look, kScreen, "sprite");
    // Put in front on success and failure alike, so the text shows which point was searched.
    outcome.found =
        "the marker point of " + condition.name + " is at " + Point(px, py) + " on the screen; " + outcome.found;
    return outcome;
}

// sprite TEXTURE drawn [look]: drawn on the screen in the latest frame.
void ParseSprite(LineReader& reader, Condition& condition, const Declared&) {
    condition.text = reader.Word("the sprite's texture file name");
    reader.RequireWord("drawn");
    ParseLook(reader, condition.look, false);
}

CheckOutcome CheckSprite(const ConditionChecker&, const Condition& condition) {
    return FindSprite(emu::menu::Instance().Sprites(), condition.text, condition.look, kScreen, "sprite");
}

// radar sprite TEXTURE [look]: drawn on the radar in the latest frame (radar space).
void ParseRadarSprite(LineReader& reader, Condition& condition, const Declared&) {
    condition.text = reader.Word("the radar sprite's texture file name");
    ParseLook(reader, condition.look, false);
}

CheckOutcome CheckRadarSprite(const ConditionChecker&, const Condition& condition) {
    return FindSprite(emu::menu::Instance().RadarSprites(), condition.text, condition.look, kRadar, "radar sprite");
}

// radar icon TEXTURE [at X Y Z] [size S]: an icon kept on the radar at a world point.
void ParseRadarIcon(LineReader& reader, Condition& condition, const Declared&) {
    condition.text = reader.Word("the radar icon's texture file name");
    // The true makes "at" take three numbers, since an icon sits at a world point and not a screen
    // one.
    ParseLook(reader, condition.look, true);
    if (condition.look.red || condition.look.alpha) throw std::runtime_error("a radar icon has no colour of its own");
}

CheckOutcome CheckRadarIcon(const ConditionChecker&, const Condition& condition) {
    std::string icons;
    for (const auto& icon : emu::menu::Instance().RadarIcons()) {
        const std::string text = FileName(icon.texturePath) + " at " + FormatNumber(icon.x) + "," +
                                 FormatNumber(icon.y) + "," + FormatNumber(icon.z) + " size " + FormatNumber(icon.size);
        const LookFilter& look = condition.look;
        // Straight-line distance including height, unlike the per-axis test used for sprites.
        const bool placed =
            !look.hasPoint || Distance({icon.x, icon.y, icon.z}, {look.x, look.y, look.z}) <= kDefaultIconWithin;
        if (TextureMatches(icon.texturePath, condition.text) && placed && SizeMatches(look, icon.size))
            return {true, text};
        // Lists every icon passed over, with no limit of four.
        icons += (icons.empty() ? "" : "; ") + text;
    }
    return {false, icons.empty() ? "the radar holds no icon" : "radar icons: " + icons};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A row's parser and checker form a pair that must agree on the Condition fields they
// share, such as the clip kind in number. The parsers start reading at the "*" of their pattern,
// or after its last word when it has none.
const std::vector<ConditionRow>& SoundAndRadarConditionRows() {
    using S = ConditionSubject;
    static const std::vector<ConditionRow> rows = {
        {"voice|radio|clip * played", S::None, "voice|radio|clip NAME played", ParseClipPlayed, CheckClipPlayed},
        {"clip * playing", S::None, "clip NAME playing [on NAME2|at X Y Z [within D]] [volume V]", ParseClipPlaying,
         CheckClipPlaying},
        {"marker over", S::None, "marker over NAME [colour R G B] [alpha A] [size S]", ParseMarkerOver,
         CheckMarkerOver},
        {"sprite * drawn", S::None, "sprite TEXTURE drawn [colour R G B] [alpha A] [size S] [at X Y]", ParseSprite,
         CheckSprite},
        {"radar sprite", S::None, "radar sprite TEXTURE [colour R G B] [alpha A] [size S|radius R] [at X Y]",
         ParseRadarSprite, CheckRadarSprite},
        {"radar icon", S::None, "radar icon TEXTURE [at X Y Z] [size S]", ParseRadarIcon, CheckRadarIcon},
    };
    return rows;
}

}  // namespace emu::sim
