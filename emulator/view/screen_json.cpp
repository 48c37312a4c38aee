/*
 * Turns the menu's current state into one JSON object for the page. ScreenJson walks the menu's
 * lists in order and hands the nested parts to helpers: RowJson for a window's rows, ElementJson
 * for the element tree and for content set in a row, SpritesJson for both sprite lists. Nothing is
 * kept between calls, so a result stands for the moment of its call. Picture paths pass through
 * AssetName, which gives a name below the mod folder or an empty string.
 */
#include "screen_json.h"

#include <cmath>

#include "emulator/menu/menu.h"

namespace emu::view {

namespace {

using nlohmann::json;

constexpr size_t kNoticesShown = 4;

// Keeps one decimal, so 12.34 goes out as 12.3 and 12.36 as 12.4.
double Rounded(double value) { return std::round(value * 10.0) / 10.0; }

json Colour(const CRGBA& colour) { return json::array({colour.r, colour.g, colour.b, colour.a}); }

// Calls itself for each child, so the JSON nests as the tree does. A hidden element yields just
// its name and visible flag, and a reader must allow for the other keys being absent.
json ElementJson(const emu::menu::Element& element, const std::string& modFolder) {
    json node = {{"name", element.name}, {"visible", element.visible}};
    // A hidden element draws nothing, nor do its children.
    if (!element.visible) return node;
    node["text"] = element.text;
    node["color"] = Colour(element.textColor);
    node["scale"] = Rounded(element.textScale);
    node["label"] = element.textFlag;
    node["align"] = json::array({element.horizontalAlign, element.verticalAlign});
    json box = json::object();
    // The edges are strings, passed on as they are. An empty one is left out of the box, so a
    // missing key means that side is not set.
    const std::pair<const char*, const std::string*> edges[] = {{"left", &element.left},   {"right", &element.right},
                                                                {"top", &element.top},     {"bottom", &element.bottom},
                                                                {"width", &element.width}, {"height", &element.height}};
    for (const auto& [key, value] : edges)
        if (!value->empty()) box[key] = *value;
    node["box"] = box;
    // The key is absent when the element has no image, but present and empty when the image lies
    // outside the mod folder.
    if (!element.imagePath.empty()) node["image"] = AssetName(element.imagePath, modFolder);
    node["clickable"] = element.ClickListenerCount() > 0;
    json children = json::array();
    for (const auto& child : element.Children()) children.push_back(ElementJson(*child, modFolder));
    node["children"] = children;
    return node;
}

// The keys beyond kind and text depend on the row's kind; kinds that fall to the default carry
// just these two.
json RowJson(const emu::menu::RowView& row, const std::string& modFolder) {
    json node = {{"kind", emu::menu::RowKindName(row.kind)}, {"text", row.text}};
    switch (row.kind) {
        case emu::menu::RowKind::FloatField:
        case emu::menu::RowKind::IntField:
            node["value"] = row.value;
            node["min"] = row.min;
            node["max"] = row.max;
            node["step"] = row.step;
            break;
        case emu::menu::RowKind::Selector: {
            json options = json::array();
            for (const auto& option : row.options)
                options.push_back({{"index", option.index}, {"label", option.label}});
            node["options"] = options;
            node["selected"] = row.selectedIndex;
            break;
        }
        case emu::menu::RowKind::Item:
            node["size"] = row.size;
            // An item row may have no content, and then the key is left out; otherwise it holds an
            // element tree of its own.
            if (row.content) node["content"] = ElementJson(*row.content, modFolder);
            break;
        default: break;
    }
    return node;
}

json SpritesJson(const std::vector<emu::menu::SpriteDraw>& sprites, const std::string& modFolder) {
    json list = json::array();
    for (const auto& sprite : sprites)
        list.push_back({{"texture", AssetName(sprite.texturePath, modFolder)},
                        {"color", Colour(sprite.color)},
                        {"x", Rounded(sprite.x)},
                        {"y", Rounded(sprite.y)},
                        {"w", Rounded(sprite.w)},
                        {"h", Rounded(sprite.h)}});
    return list;
}

}  // namespace

std::string AssetName(const std::string& path, const std::string& modFolder) {
    // The slash keeps a sibling folder from matching: with modFolder "/data/mod",
    // "/data/mod/ui/a.png" gives "ui/a.png", while "/data/mod2/a.png" and the folder itself give
    // an empty string.
    const std::string prefix = modFolder + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return "";
    return path.substr(prefix.size());
}

json ScreenJson(const std::string& modFolder) {
    const emu::menu::Menu& menu = emu::menu::Instance();
    json widgets = json::array();
    for (const auto& widget : menu.Widgets()) {
        if (widget.removed || !widget.visible) continue;
        widgets.push_back({{"id", widget.id},
                           {"label", widget.label},
                           {"texture", AssetName(widget.texturePath, modFolder)},
                           {"x", Rounded(widget.x)},
                           {"y", Rounded(widget.y)},
                           {"size", Rounded(widget.size)},
                           {"touch", widget.touchEnabled}});
    }
    json windows = json::array();
    const std::vector<emu::menu::WindowView> open = menu.Windows();
    // The last window in the menu's list is flagged as top, the same one ScreenExpectations names;
    // with three open that is index 2.
    for (size_t i = 0; i < open.size(); ++i) {
        const auto& window = open[i];
        json rows = json::array();
        for (const auto& row : window.rows) rows.push_back(RowJson(row, modFolder));
        windows.push_back({{"id", window.id},
                           {"title", window.title},
                           {"name", window.name},
                           {"x", window.x},
                           {"y", window.y},
                           {"width", window.width},
                           {"header", Colour(window.headerColor)},
                           {"closable", window.showCloseButton},
                           {"top", i + 1 == open.size()},
                           {"rows", rows}});
    }
    json radarIcons = json::array();
    for (const auto& icon : menu.RadarIcons())
        radarIcons.push_back({{"texture", AssetName(icon.texturePath, modFolder)},
                              {"x", Rounded(icon.x)},
                              {"y", Rounded(icon.y)},
                              {"size", Rounded(icon.size)}});
    json notices = json::array();
    const auto& notifications = menu.Notifications();
    // Starts so that at most four are left: six notifications begin at index 2, three at 0.
    // Comparing the sizes first keeps the unsigned subtraction from wrapping around.
    for (size_t i = notifications.size() > kNoticesShown ? notifications.size() - kNoticesShown : 0;
         i < notifications.size(); ++i)
        notices.push_back({{"text", notifications[i].text}, {"frame", notifications[i].frame}});
    return {{"widgets", widgets},
            {"windows", windows},
            {"tree", ElementJson(menu.Root(), modFolder)},
            {"sprites", SpritesJson(menu.Sprites(), modFolder)},
            {"radarSprites", SpritesJson(menu.RadarSprites(), modFolder)},
            {"radarIcons", radarIcons},
            {"notices", notices}};
}

}  // namespace emu::view
