#include "world_json.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "emulator/game/game.h"
#include "emulator/game/path_network.h"
#include "emulator/menu/menu.h"
#include "screen_json.h"

namespace emu::view {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A sprite offset of 1 on the radar stands for this many metres in the world.
constexpr float kRadarRangeMetres = 200.0f;
// The radar's radius on the screen as the page draws it: radar sprites are sized in screen units.
constexpr float kRadarScreenRadius = 150.0f;

// Keeps tenths, so movements too small to see often leave the JSON unchanged: 12.31 and 12.34 both
// give 12.3.
double Rounded(double value) { return std::round(value * 10.0) / 10.0; }

// "key = value" lines of a small INI file, sections ignored.
std::map<std::string, std::string> ReadKeys(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        // Comment marks count only in the first column. The line is split at its first equals
        // sign, so a value may hold others, and a key that appears twice keeps its last value.
        if (line.empty() || line[0] == '#' || line[0] == ';' || equals == std::string::npos) continue;
        auto trim = [](std::string text) {
            // Quotes and the carriage return of Windows line endings are stripped along with
            // blanks.
            const size_t first = text.find_first_not_of(" \t\r\"");
            const size_t last = text.find_last_not_of(" \t\r\"");
            // Text with nothing but stripped characters has no first position, and substr would
            // throw on it.
            return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        };
        keys[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return keys;
}

bool Number(const std::map<std::string, std::string>& keys, const std::string& key, double& value) {
    const auto found = keys.find(key);
    if (found == keys.end()) return false;
    try {
        // stod stops at the first character that does not fit, so "405 ; note" reads as 405. When
        // it throws, value keeps what it had.
        value = std::stod(found->second);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string PedKind(const emu::game::PedState& ped, const WorldLegend& legend, bool tracked) {
    // A ped needs both the mod's ownership and a police model to count as police, so an ambient
    // ped with the same model does not. "tracked" is reached only by peds the mod does not own.
    if (ped.scriptOwned && legend.policePedModels.count(ped.model)) return "police";
    if (ped.scriptOwned) return "mod";
    return tracked ? "tracked" : "ambient";
}

std::string VehicleKind(const emu::game::VehicleState& vehicle, const WorldLegend& legend, bool tracked) {
    // Here the model alone decides, whoever owns the vehicle.
    if (legend.policeVehicleModels.count(vehicle.model)) return "police";
    if (vehicle.scriptOwned) return "mod";
    return tracked ? "tracked" : "ambient";
}

// The widget floating over a point of the world (a ped's or vehicle's button), 0 when none: its
// centre within 2 screen units of where the point is on the screen, as "button over NAME" finds it.
int WidgetOver(const emu::game::Vec3& at) {
    if (!emu::menu::IsInstalled()) return 0;
    float x = 0, y = 0;
    if (!emu::game::Game::Instance().WorldToScreen(at, x, y)) return 0;
    for (const auto& widget : emu::menu::Instance().Widgets()) {
        if (widget.removed || !widget.visible) continue;
        if (std::hypot(widget.x + widget.size / 2 - x, widget.y + widget.size / 2 - y) <= 2.0f) return widget.id;
    }
    return 0;
}

}  // namespace

WorldLegend ReadWorldLegend(const std::string& modFolder) {
    WorldLegend legend;
    std::error_code error;
    const fs::path bases = fs::path(modFolder) / "data" / "bases";
    // Given an error code, a missing folder yields an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(bases, error)) {
        if (entry.path().extension() != ".ini") continue;
        const auto keys = ReadKeys(entry.path());
        double x = 0, y = 0;
        // A base needs both coordinates or it is left out. Its name is the file's name without the
        // extension, so north.ini becomes "north".
        if (Number(keys, "base_position_x", x) && Number(keys, "base_position_y", y))
            legend.bases.push_back({{"name", entry.path().stem().string()}, {"x", x}, {"y", y}});
    }
    const fs::path units = fs::path(modFolder) / "data" / "police_vehicles";
    // Searches at every depth, since the files are told apart by name and not by place.
    for (const auto& entry : fs::recursive_directory_iterator(units, error)) {
        if (entry.path().filename() != "backup.ini") continue;
        const auto keys = ReadKeys(entry.path());
        // One variable serves both keys, because each insert happens only after its own successful
        // read. A file with just one of the keys still adds that one.
        double model = 0;
        if (Number(keys, "vehicle_model_id", model)) legend.policeVehicleModels.insert(int(model));
        if (Number(keys, "ped_skin_id", model)) legend.policePedModels.insert(int(model));
    }
    return legend;
}

json WorldJson(const WorldLegend& legend, const emu::sim::FrameCommands& frameCommands, const std::string& modFolder) {
    const emu::game::Game& game = emu::game::Game::Instance();
    const uint64_t now = game.TimeMs();
    const int player = game.PlayerPed();
    const int playerVehicle = game.VehicleOfPed(player);

    json peds = json::array();
    for (int handle : game.Peds()) {
        emu::game::PedState ped;
        if (handle == player || !game.GetPedState(handle, ped)) continue;
        peds.push_back({{"handle", handle},
                        {"model", ped.model},
                        {"x", Rounded(ped.position.x)},
                        {"y", Rounded(ped.position.y)},
                        {"heading", Rounded(ped.heading)},
                        {"dead", ped.dead},
                        {"vehicle", ped.vehicle},
                        {"kind", PedKind(ped, legend, frameCommands.PedLookedAt(handle, now))},
                        {"animation", ped.animation},
                        {"task", ped.task},
                        {"health", ped.health},
                        {"seat", ped.seat},
                        {"group", ped.group},
                        {"attachedTo", ped.attachedTo},
                        {"button", ped.vehicle == 0 ? WidgetOver(ped.position) : 0}});
    }
    json vehicles = json::array();
    for (int handle : game.Vehicles()) {
        emu::game::VehicleState vehicle;
        if (!game.GetVehicleState(handle, vehicle)) continue;
        int occupants = vehicle.driver != 0 ? 1 : 0;
        json seats = json::array({vehicle.driver});  // who sits where: 0 the driver's, 0 when free
        for (int passenger : vehicle.passengers) {
            occupants += passenger != 0 ? 1 : 0;
            seats.push_back(passenger);
        }
        vehicles.push_back({{"handle", handle},
                            {"model", vehicle.model},
                            {"x", Rounded(vehicle.position.x)},
                            {"y", Rounded(vehicle.position.y)},
                            {"heading", Rounded(vehicle.heading)},
                            {"speed", Rounded(vehicle.speed)},
                            {"siren", vehicle.sirenOn},
                            {"occupants", occupants},
                            {"player", handle == playerVehicle},
                            {"health", vehicle.health},
                            {"engine", vehicle.engineOn},
                            {"seats", seats},
                            {"button", WidgetOver(vehicle.position)},
                            {"kind", VehicleKind(vehicle, legend, frameCommands.VehicleLookedAt(handle, now))}});
    }
    json blips = json::array();
    for (const auto& blip : game.Blips())
        blips.push_back({{"x", Rounded(blip.position.x)}, {"y", Rounded(blip.position.y)}, {"colour", blip.colour}});
    json spheres = json::array();
    for (const auto& sphere : game.Spheres())
        spheres.push_back(
            {{"x", Rounded(sphere.position.x)}, {"y", Rounded(sphere.position.y)}, {"radius", Rounded(sphere.radius)}});

    const emu::game::Vec3 at = game.PedPosition(player);
    // What the mod draws on the radar, put back where it lies in the world: its circles and marks.
    json radar = json::array();
    if (emu::menu::IsInstalled()) {
        for (const auto& sprite : emu::menu::Instance().RadarSprites())
            radar.push_back(
                {{"x", Rounded(at.x + sprite.x * kRadarRangeMetres)},
                 {"y", Rounded(at.y + sprite.y * kRadarRangeMetres)},
                 {"radius", Rounded(std::max(sprite.w, sprite.h) / 2.0f * kRadarRangeMetres / kRadarScreenRadius)},
                 {"texture", AssetName(sprite.texturePath, modFolder)},
                 {"color", json::array({sprite.color.r, sprite.color.g, sprite.color.b, sprite.color.a})}});
    }
    return {
        {"player",
         {{"x", Rounded(at.x)},
          {"y", Rounded(at.y)},
          {"heading", Rounded(game.PedHeading(player))},
          {"vehicle", playerVehicle},
          {"driving", playerVehicle != 0 && game.SeatOfPed(player) == 0},
          {"target", game.PlayerTarget()},
          {"z", Rounded(at.z)}}},
        {"peds", peds},
        {"vehicles", vehicles},
        {"blips", blips},
        {"spheres", spheres},
        {"radar", radar},
        {"bases", legend.bases},
        {"roads", {{"spacing", emu::game::PathNetwork::kRoadSpacing}, {"extent", emu::game::PathNetwork::kExtent}}}};
}

}  // namespace emu::view
