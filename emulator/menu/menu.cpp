// The menu library's screen model: windows, widgets, drawing, textures, clips, events and the
// diagnostics of begin/end operations.
#include "emulator/menu/menu.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "emulator/menu/audio_clip.h"
#include "emulator/menu/widget.h"
#include "emulator/menu/window.h"

namespace emu::menu {

// A MenuTexture handle is the address of one of these. They are held by pointer in m_textures, so
// handles stay valid while that list grows.
struct Texture {
    std::string path;
    bool exists = false;
};

namespace {

// What the library shows for a point behind the camera: far outside the screen.
constexpr float kOffScreen = -10000.0f;
// The debug output keeps this many recent lines.
// The debug console shows the latest lines; an hour of a talkative mod must not pile up.
constexpr size_t kMaxDebugLines = 1000;
// A removed widget is kept a while, so that a call on it is reported as a call on a removed
// widget; beyond this many the oldest go.
constexpr size_t kRemovedWidgetsKept = 256;

std::string TextOrEmpty(const char* text) { return text == nullptr ? std::string() : text; }

// Copies as much of the text as fits and terminates it; null copies as empty.
void CopyCut(char* to, std::size_t size, const char* text) {
    std::size_t length = 0;
    if (text != nullptr) {
        // The "+ 1" reserves room for the terminator: with size 4, "menu" is stored as "men" plus
        // the zero byte. The size must be at least 1, since the terminator is written in every
        // case.
        while (length + 1 < size && text[length] != '\0') {
            to[length] = text[length];
            ++length;
        }
    }
    to[length] = '\0';
}

// A directory does not count, and a link counts when it leads to a regular file, because stat
// follows links.
bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Keeps the order of first appearance; an asset asked for every frame is listed once.
void AddUnique(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

const char* RowKindName(RowKind kind) {
    switch (kind) {
        case RowKind::Button: return "button";
        case RowKind::Text: return "text";
        case RowKind::FloatField: return "float";
        case RowKind::IntField: return "int";
        case RowKind::Selector: return "selector";
        case RowKind::Item: return "item";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "?";
}

const char* ErrorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Operation: return "operation";
        case ErrorKind::Listener: return "listener";
        case ErrorKind::Usage: return "usage";
    }
    return "?";
}

Menu::Menu() : m_root(std::make_unique<Element>(*this, "root", nullptr)) { LoadLanguageFiles(CORVANE_MENU_LANG_DIR); }

// Defined here because destroying the owned textures, windows, widgets and clips needs their
// complete types.
Menu::~Menu() = default;

// Destroys everything the mod was handed, so window, widget, element, texture and clip pointers
// from before are dead afterwards. It must not run from a callback of a window or element, which
// would be destroyed under its own call. The error listener stays installed, and the language
// files are not loaded again.
void Menu::Reset() {
    m_windows.clear();
    m_closedWindows.clear();
    m_nextWindowId = 1;
    m_widgets.clear();
    m_nextWidgetId = 1;
    m_root = std::make_unique<Element>(*this, "root", nullptr);
    m_textures.clear();
    // Must be emptied together with m_textures; an address left here would let IsKnownTexture
    // accept a deleted texture.
    m_textureHandles.clear();
    m_sprites.clear();
    m_radarSprites.clear();
    m_spritesDrawn = 0;
    m_radarSpritesDrawn = 0;
    m_radarIcons.clear();
    m_notifications.clear();
    m_debugLines.clear();
    m_errors.clear();
    m_openOperations.clear();
    m_operationsCompleted = 0;
    m_missingTextKeys.clear();
    m_missingAssets.clear();
    m_invalidAudio.clear();
    m_producedTexts.clear();
    // Clip ids come from the size of this list, so clearing it also restarts them at 1.
    m_clips.clear();
    m_clipsStarted.clear();
    m_onPedAdded.Clear();
    m_onPedRemoved.Clear();
    m_onVehicleAdded.Clear();
    m_onVehicleRemoved.Clear();
    m_onPlayerReady.Clear();
    m_onGameUpdate.Clear();
    m_onDraw.Clear();
    m_onPostDrawRadar.Clear();
}

uint32_t Menu::CurrentFrame() const { return emu::game::Game::Instance().Frame(); }

void Menu::ReportError(ErrorKind kind, const std::string& message) {
    m_errors.push_back(MenuError{kind, CurrentFrame(), message});
    if (m_errorListener) {
        // The listener gets a copy: if it causes another error to be reported, m_errors may
        // reallocate and a reference into it would dangle.
        const MenuError error = m_errors.back();
        try {
            m_errorListener(error);
        } catch (...) {
            // The reporter must not fail the call that is being reported.
        }
    }
}

void Menu::SetErrorListener(std::function<void(const MenuError&)> listener) { m_errorListener = std::move(listener); }

// ---- windows and widgets ----

IWindow* Menu::CreateWindow(const char* title, const char* windowName, float x, float y, float width) {
    // The menu owns the window and the caller only borrows it. New windows go to the back of the
    // list, which TopWindow and FindWindow rely on.
    m_windows.push_back(
        std::make_unique<Window>(*this, m_nextWindowId++, TextOrEmpty(title), TextOrEmpty(windowName), x, y, width));
    return m_windows.back().get();
}

void Menu::OnWindowClosing(Window& window) {
    // The window leaves the screen at once but stays allocated until the next frame begins, so
    // that the button action or closed listener that is running on it can finish.
    const auto found =
        std::find_if(m_windows.begin(), m_windows.end(), [&window](const auto& open) { return open.get() == &window; });
    // A window that is already closing is no longer in the open list, so closing it a second time
    // does nothing.
    if (found == m_windows.end()) return;
    // Ownership moves first and the emptied slot is erased after it. Erasing the slot first would
    // destroy the window while its own code is still running.
    m_closedWindows.push_back(std::move(*found));
    m_windows.erase(found);
}

void Menu::DeleteClosedWindows() { m_closedWindows.clear(); }

// Trims only removed widgets; those still in use are never deleted. With 300 removed, 300 - 256 =
// 44 are deleted, and pointers to those 44 become invalid.
void Menu::DeleteOldRemovedWidgets() {
    size_t removed = 0;
    for (const auto& widget : m_widgets) removed += widget->IsRemoved() ? 1 : 0;
    if (removed <= kRemovedWidgetsKept) return;
    size_t toDelete = removed - kRemovedWidgetsKept;
    // The list is in creation order, so the first removed widgets met are the oldest created, not
    // the earliest removed. The counter is captured by reference so that copies of the predicate
    // made by the algorithm share it.
    auto kept = std::remove_if(m_widgets.begin(), m_widgets.end(), [&toDelete](const std::unique_ptr<Widget>& widget) {
        if (toDelete == 0 || !widget->IsRemoved()) return false;
        --toDelete;
        return true;
    });
    m_widgets.erase(kept, m_widgets.end());
}

Window* Menu::TopWindow() const { return m_windows.empty() ? nullptr : m_windows.back().get(); }

// Returns copies in opening order with the top window last, so the result stays usable after
// windows close.
std::vector<WindowView> Menu::Windows() const {
    std::vector<WindowView> views;
    views.reserve(m_windows.size());
    for (const auto& window : m_windows) views.push_back(window->View());
    return views;
}

// Searches from the top down, so among windows with the same name the latest opened wins. The view
// is left untouched when nothing matches.
bool Menu::FindWindow(const std::string& windowName, WindowView& view) const {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if ((*it)->Name() == windowName) {
            view = (*it)->View();
            return true;
        }
    }
    return false;
}

IWidget* Menu::CreateWidget(const char* label, const char* texturePath, float x, float y, float size) {
    const std::string path = TextOrEmpty(texturePath);
    // A missing picture is only noted and the widget is created all the same. An empty path means
    // no picture and is not noted.
    if (!path.empty() && !IsRegularFile(path)) AddUnique(m_missingAssets, path);
    m_widgets.push_back(std::make_unique<Widget>(*this, m_nextWidgetId++, TextOrEmpty(label), path, x, y, size));
    return m_widgets.back().get();
}

std::vector<WidgetView> Menu::Widgets() const {
    std::vector<WidgetView> views;
    views.reserve(m_widgets.size());
    // Removed widgets that are still being kept appear here too, until DeleteOldRemovedWidgets
    // drops them.
    for (const auto& widget : m_widgets) views.push_back(widget->View());
    return views;
}

// ---- element tree ----

IContainer* Menu::GetRootContainer() { return m_root.get(); }

const Element& Menu::Root() const { return *m_root; }

// The root tree comes first, then the item rows of open windows from the bottom window up; the
// first match wins. Closed windows are not searched even while they are still allocated.
const Element* Menu::FindElement(const std::string& elementName) const {
    if (const Element* found = m_root->Find(elementName)) return found;
    for (const auto& window : m_windows) {
        for (const Row& row : window->Rows()) {
            if (!row.item) continue;
            if (const Element* found = row.item->Content().Find(elementName)) return found;
        }
    }
    return nullptr;
}

// ---- textures and drawing ----

MenuTexture Menu::LoadTexture(const char* path) {
    if (path == nullptr) {
        ReportError(ErrorKind::Usage, "LoadTexture without a path");
        return nullptr;
    }
    // Loading the same path again returns the same handle. Paths are compared as text, so "a.png"
    // and "./a.png" give two textures. Whether the file exists is checked on the first load only.
    for (const auto& texture : m_textures) {
        if (texture->path == path) return texture.get();
    }
    auto texture = std::make_unique<Texture>();
    texture->path = path;
    texture->exists = IsRegularFile(texture->path);
    // The handle is good for drawing either way; the picture is just absent.
    if (!texture->exists) AddUnique(m_missingAssets, texture->path);
    m_textureHandles.insert(texture.get());
    m_textures.push_back(std::move(texture));
    return m_textures.back().get();
}

// Compares addresses without reading through the handle, so even a pointer that never was a
// texture can be reported instead of dereferenced. The drawing calls must pass this check before
// they cast the handle to Texture.
bool Menu::IsKnownTexture(MenuTexture texture, const char* operation) {
    if (texture == nullptr) {
        ReportError(ErrorKind::Usage, std::string(operation) + " without a texture");
        return false;
    }
    if (m_textureHandles.count(texture) == 0) {
        ReportError(ErrorKind::Usage, std::string(operation) + " with a handle LoadTexture never returned");
        return false;
    }
    return true;
}

// The handle must have passed IsKnownTexture, as it is dereferenced without a check.
std::string Menu::TexturePath(MenuTexture texture) const { return static_cast<const Texture*>(texture)->path; }

void Menu::Record(std::vector<SpriteDraw>& sprites, std::size_t& drawn, const std::string& texturePath, CRGBA color,
                  float x, float y, float w, float h) {
    // Slots below the count belong to this frame, those above it are left over from an earlier
    // one. After a frame with 5 sprites, a frame with 3 overwrites slots 0 to 2 and leaves the
    // size at 5, so a reader must stop at the count and not at the size.
    if (drawn < sprites.size()) {
        SpriteDraw& sprite = sprites[drawn];
        sprite.texturePath.assign(texturePath);  // the room of last frame's text is reused
        sprite.color = color;
        sprite.x = x;
        sprite.y = y;
        sprite.w = w;
        sprite.h = h;
    } else {
        sprites.push_back(SpriteDraw{texturePath, color, x, y, w, h});
    }
    ++drawn;
}

void Menu::DrawSprite(MenuTexture texture, CRGBA color, float x, float y, float w, float h) {
    if (!IsKnownTexture(texture, "DrawSprite")) return;
    Record(m_sprites, m_spritesDrawn, static_cast<const Texture*>(texture)->path, color, x, y, w, h);
}

void Menu::AddRadarIcon(MenuTexture texture, float x, float y, float z, float size) {
    if (!IsKnownTexture(texture, "AddRadarIcon")) return;
    // Unlike sprites, icons are not restarted by BeginFrame; they add up until Reset.
    m_radarIcons.push_back(RadarIcon{TexturePath(texture), x, y, z, size});
}

void Menu::DrawRadarSprite(MenuTexture texture, CRGBA color, float radarX, float radarY, float w, float h) {
    if (!IsKnownTexture(texture, "DrawRadarSprite")) return;
    Record(m_radarSprites, m_radarSpritesDrawn, static_cast<const Texture*>(texture)->path, color, radarX, radarY, w,
           h);
}

MenuPoint Menu::WorldToScreen(int /*flag*/, float x, float y, float z) {
    float screenX = 0.0f;
    float screenY = 0.0f;
    // A false result means the point has no place on the screen, and both coordinates then get the
    // off-screen value.
    if (!emu::game::Game::Instance().WorldToScreen(emu::game::Vec3{x, y, z}, screenX, screenY)) {
        return MenuPoint{kOffScreen, kOffScreen};
    }
    return MenuPoint{screenX, screenY};
}

// ---- audio ----

IAudio* Menu::LoadAudio(const char* path) { return LoadClip(path, false); }

IAudio* Menu::LoadRadioAudio(const char* path) { return LoadClip(path, true); }

// Returns null for each failure but records it differently: no path is a usage error, a missing
// file is listed once, and an unreadable WAV header is listed on every attempt with its reason.
// Each success makes a separate clip, even for a path loaded before.
IAudio* Menu::LoadClip(const char* path, bool radio) {
    if (path == nullptr) {
        ReportError(ErrorKind::Usage, "LoadAudio without a path");
        return nullptr;
    }
    if (!IsRegularFile(path)) {
        AddUnique(m_missingAssets, path);
        return nullptr;
    }
    WavInfo format;
    std::string reason;
    if (!ReadWavInfo(path, format, &reason)) {
        m_invalidAudio.push_back(AssetProblem{path, reason});
        return nullptr;
    }
    // The id is taken before the clip is added, so the first one gets 0 + 1 = 1. Ids stay unique
    // because clips are not removed one by one, only all together in Reset.
    m_clips.push_back(std::make_unique<AudioClip>(*this, static_cast<int>(m_clips.size()) + 1, path, radio, format));
    return m_clips.back().get();
}

void Menu::OnClipStarted(const AudioClip& clip) {
    // The view is taken at the moment of starting, so later changes of volume, entity or distance
    // do not alter the recorded start.
    const ClipView view = clip.View();
    ClipStart start{clip.Path(), clip.IsRadio(), CurrentFrame(), emu::game::Game::Instance().TimeMs()};
    start.lengthMs = view.lengthMs;
    start.sourcePed = view.sourcePed;
    start.sourceVehicle = view.sourceVehicle;
    start.volume = view.volume;
    start.heardVolume = view.heardVolume;
    const PlatformRecordScope record;
    m_clipsStarted.push_back(start);
}

void Menu::FillSource(ClipView& view) const {
    // A clip attached to no entity is heard at its own volume, without any falloff.
    view.heardVolume = view.volume;
    if (view.entity == nullptr) return;
    const emu::game::Game& game = emu::game::Game::Instance();
    // A negative handle means the entity is not of that kind and becomes 0 here. An attached clip
    // with 0 in both fields has lost its source.
    view.sourcePed = std::max(0, game.PedHandle(view.entity));
    view.sourceVehicle = std::max(0, game.VehicleHandle(view.entity));
    // The stored flag is tested as well as the handles, because a new entity could come to live at
    // the old address and make the look-up succeed again. The distance is not computed for a lost
    // source.
    if (view.sourceGone || (view.sourcePed == 0 && view.sourceVehicle == 0)) {
        view.sourceGone = true;
        view.heardVolume = 0.0f;
        return;
    }
    const emu::game::Vec3 source = game.EntityPosition(view.entity);
    const emu::game::Vec3 player = game.PedPosition(game.PlayerPed());
    const float dx = source.x - player.x, dy = source.y - player.y, dz = source.z - player.z;
    view.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Full volume up to kFullVolumeDistance, then inversely proportional to distance: at twice
    // that distance the factor is 0.5, so a clip at volume 0.8 is heard at 0.4. The comparison
    // also keeps a distance of zero out of the division.
    const float falloff = view.distance <= kFullVolumeDistance ? 1.0f : kFullVolumeDistance / view.distance;
    view.heardVolume = view.volume * falloff;
}

void Menu::AdvanceAudio(uint32_t dtMs) {
    for (const auto& clip : m_clips) clip->Advance(dtMs);
}

std::vector<ClipView> Menu::Clips() const {
    std::vector<ClipView> views;
    views.reserve(m_clips.size());
    for (const auto& clip : m_clips) views.push_back(clip->View());
    return views;
}

// ---- notifications, debug output, diagnostics ----

void Menu::Notify(const char* text, int kind, int durationMs) {
    const PlatformRecordScope record;
    m_notifications.push_back(Notification{TextOrEmpty(text), kind, durationMs, CurrentFrame()});
}

void Menu::DebugOutput(const char* text) {
    // At 1000 lines the oldest 100 go, leaving 900 before the new one is added, so the list never
    // exceeds 1000 and the next trim is 100 lines away.
    if (m_debugLines.size() >= kMaxDebugLines) {
        // Drop the oldest tenth at once so that trimming stays rare.
        m_debugLines.erase(m_debugLines.begin(), m_debugLines.begin() + kMaxDebugLines / 10);
    }
    m_debugLines.push_back(TextOrEmpty(text));
}

// Open operations form a stack with the innermost at the back. Name and detail are copied, so the
// caller's text need not outlive the call, and longer text is cut to the buffer.
void Menu::BeginOperation(int id, const char* operationName, const char* detail) {
    OpenOperation& open = m_openOperations.emplace_back();
    open.id = id;
    CopyCut(open.name, sizeof open.name, operationName);
    CopyCut(open.detail, sizeof open.detail, detail);
    open.frame = CurrentFrame();
}

void Menu::EndOperation(int id, const char* /*detail*/) {
    if (m_openOperations.empty()) {
        ReportError(ErrorKind::Operation, "end of operation " + std::to_string(id) + " without a begin");
        return;
    }
    const OpenOperation& innermost = m_openOperations.back();
    // The regular case: operations end in the reverse order of their beginning.
    if (innermost.id == id) {
        m_openOperations.pop_back();
        ++m_operationsCompleted;
        return;
    }
    // Searched from the innermost outwards, so when an id is open more than once the latest begin
    // is the one that ends.
    const auto match = std::find_if(m_openOperations.rbegin(), m_openOperations.rend(),
                                    [id](const OpenOperation& open) { return open.id == id; });
    if (match == m_openOperations.rend()) {
        ReportError(ErrorKind::Operation, "end of operation " + std::to_string(id) +
                                              " without a begin (innermost open: " + std::to_string(innermost.id) +
                                              " " + innermost.name + ")");
        return;
    }
    // Ends an outer operation while inner ones are open: report the inner ones as never ended and
    // close down to the match so that one mistake is reported once, not on every later end.
    ReportError(ErrorKind::Operation, "end of operation " + std::to_string(id) + " while " +
                                          std::to_string(innermost.id) + " " + innermost.name + " is still open");
    // The distance from the match to rend is its position counted from 1, so one less is the
    // number of operations outside it. With 1, 2, 3 open, ending 2 gives 2 - 1 = 1 and only
    // operation 1 stays open.
    const size_t keep = static_cast<size_t>(m_openOperations.rend() - match) - 1;
    m_openOperations.resize(keep);
    // Only the matched operation counts as completed, not the inner ones dropped with it.
    ++m_operationsCompleted;
}

void Menu::EndFrame() {
    for (const OpenOperation& open : m_openOperations) {
        ReportError(ErrorKind::Operation,
                    "operation " + std::to_string(open.id) + " " + open.name + " still open at the end of the frame");
    }
    // Cleared after reporting, so an operation left open is reported for one frame only and cannot
    // upset the nesting of the next.
    m_openOperations.clear();
}

// ---- events ----

void Menu::AddOnPedAdded(std::function<void(void*, int)> listener) { m_onPedAdded.Add(std::move(listener)); }
void Menu::AddOnPedRemoved(std::function<void(void*, int)> listener) { m_onPedRemoved.Add(std::move(listener)); }
void Menu::AddOnVehicleAdded(std::function<void(void*, int)> listener) { m_onVehicleAdded.Add(std::move(listener)); }
void Menu::AddOnVehicleRemoved(std::function<void(void*, int)> listener) {
    m_onVehicleRemoved.Add(std::move(listener));
}
void Menu::AddOnPlayerReady(std::function<void()> listener) { m_onPlayerReady.Add(std::move(listener)); }
void Menu::AddOnGameUpdate(std::function<void(unsigned int)> listener) { m_onGameUpdate.Add(std::move(listener)); }
void Menu::AddOnDraw(std::function<void()> listener) { m_onDraw.Add(std::move(listener)); }
void Menu::AddOnPostDrawRadar(std::function<void()> listener) { m_onPostDrawRadar.Add(std::move(listener)); }

void Menu::OnPedAdded(void* gamePed, int handle) { m_onPedAdded.Raise(*this, "ped added", gamePed, handle); }
void Menu::OnPedRemoved(void* gamePed, int handle) {
    // Clips are told before the listeners run, so a listener that looks at the clips already sees
    // this source as gone.
    for (const auto& clip : m_clips) clip->OnEntityRemoved(gamePed);
    m_onPedRemoved.Raise(*this, "ped removed", gamePed, handle);
}
void Menu::OnVehicleAdded(void* gameVehicle, int handle) {
    m_onVehicleAdded.Raise(*this, "vehicle added", gameVehicle, handle);
}
void Menu::OnVehicleRemoved(void* gameVehicle, int handle) {
    // Same order as for peds: clips first, then listeners.
    for (const auto& clip : m_clips) clip->OnEntityRemoved(gameVehicle);
    m_onVehicleRemoved.Raise(*this, "vehicle removed", gameVehicle, handle);
}

void Menu::RaisePlayerReady() { m_onPlayerReady.Raise(*this, "player ready"); }

// Must run outside any window or widget callback, since it frees closed windows and old removed
// widgets. Calling EndFrame beforehand does no harm, as the second call finds no open operations.
// Resetting only the sprite counts keeps the old entries for Record to reuse.
void Menu::BeginFrame() {
    EndFrame();
    DeleteClosedWindows();
    DeleteOldRemovedWidgets();
    m_spritesDrawn = 0;
    m_radarSpritesDrawn = 0;
}

void Menu::RaiseGameUpdate(uint32_t dtMs) {
    m_onGameUpdate.Raise(*this, "game update", static_cast<unsigned int>(dtMs));
}
void Menu::RaiseDraw() { m_onDraw.Raise(*this, "draw"); }
void Menu::RaisePostDrawRadar() { m_onPostDrawRadar.Raise(*this, "post-draw-radar"); }
// Walks the tree under the root container only; the content of window item rows is not part of it.
void Menu::RaiseWidgetsUpdate() { m_root->RaiseUpdate(); }

}  // namespace emu::menu
