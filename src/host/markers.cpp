#include "host/markers.h"

#include <cmath>
#include <vector>

#include "bridge/game_functions.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "support/backup_units.h"
#include "support/police_bases.h"
#include "world/peds.h"
#include "world/vehicles.h"

static const float MARKER_MAX_DISTANCE = 20.0f;
static const float MARKER_FADE_START = 15.0f;
static const float PED_MARKER_HEIGHT = 1.8f;
static const float VEHICLE_MARKER_HEIGHT = 2.2f;
static const float PED_RADAR_SIZE = 14.0f;
static const float VEHICLE_RADAR_SIZE = 20.0f;

MarkerLook ComputeMarkerLook(float distance, int colorAlpha) {
    MarkerLook look{false, 0, 0.0f};
    // At exactly 20 m the marker still counts as visible, but its alpha has reached 0.
    if (distance > MARKER_MAX_DISTANCE) return look;
    look.visible = true;
    // Full colour alpha up to 15 m, then a linear fade to 0 at 20 m. The divisor 5 is the width of
    // that band, so it must change along with either constant. With alpha 200 at 17.5 m the result
    // is 2.5 / 5 * 200 = 100.
    look.alpha = distance <= MARKER_FADE_START ? colorAlpha
                                               : static_cast<int>((MARKER_MAX_DISTANCE - distance) / 5.0f * colorAlpha);
    // Shrinks in a straight line from 100 at the player to 35 at 20 m; at 10 m it is (1 - 0.325) *
    // 100 = 67.5.
    look.size = (1.0f - 0.65f * distance / MARKER_MAX_DISTANCE) * 100.0f;
    return look;
}

static float DistanceFromPlayer(const CVector& point) {
    // Without a player position the distance is measured from a default-constructed vector.
    const CVector player = g_playerPosition != nullptr ? *g_playerPosition : CVector();
    const double dx = static_cast<double>(point.x) - player.x;
    const double dy = static_cast<double>(point.y) - player.y;
    const double dz = static_cast<double>(point.z) - player.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

static void DrawWorldMarker(CVector anchor, CRGBA color) {
    const MarkerLook look = ComputeMarkerLook(DistanceFromPlayer(anchor), color.a);
    if (!look.visible) return;
    color.a = static_cast<uint8_t>(look.alpha);
    const MenuPoint screen = menuTrell->WorldToScreen(1, anchor.x, anchor.y, anchor.z);
    // Half the size is taken off both coordinates so that the sprite is centred on the projected
    // point.
    menuTrell->DrawSprite(textureBlip, color, screen.x - look.size / 2.0f, screen.y - look.size / 2.0f, look.size,
                          look.size);
}

// The blip flag is tested first: it costs no game command, and the records of the walked copy
// stay alive for the whole draw.
static bool DrawsPedMarker(Ped* ped) { return ped->blipVisible && Peds::IsValid(ped) && !ped->IsInAnyCar(); }

// No test for occupants here: the ped filter drops peds that ride in a car, so the vehicle's own
// flag decides what is drawn there.
static bool DrawsVehicleMarker(Vehicle* vehicle) { return vehicle->blipVisible && Vehicles::IsValid(vehicle); }

namespace {

// One blipped ped or vehicle of this frame, as both marker passes draw it.
struct MarkerSpot {
    bool isPed;
    int handle;
    CVector position;
    CRGBA color;
};

// The draw pass finds the blipped records and the radar pass of the same frame draws the same
// ones: asking the game everything twice (a car's blip colour walks its seats) would double the
// markers' cost. The list keeps its room between frames, so a steady frame allocates nothing.
std::vector<MarkerSpot> s_spots;
bool s_spotsFromDraw = false;

void CollectSpots() {
    s_spots.clear();
    Peds::ForEachPed([](Ped* ped) {
        if (DrawsPedMarker(ped)) s_spots.push_back(MarkerSpot{true, ped->ref, ped->GetPosition(), ped->blipColor});
    });
    Vehicles::ForEachVehicle([](Vehicle* vehicle) {
        if (DrawsVehicleMarker(vehicle))
            s_spots.push_back(MarkerSpot{false, vehicle->ref, vehicle->GetPosition(), vehicle->GetBlipColor()});
    });
}

// A record removed between the two passes is not drawn again.
bool IsStillTracked(const MarkerSpot& spot) {
    return spot.isPed ? Peds::GetPed(spot.handle) != nullptr : Vehicles::GetVehicle(spot.handle) != nullptr;
}

}  // namespace

void DrawWorldMarkers() {
    if (menuTrell == nullptr) return;
    CollectSpots();
    s_spotsFromDraw = true;
    for (const MarkerSpot& spot : s_spots) {
        CVector anchor = spot.position;
        anchor.z += spot.isPed ? PED_MARKER_HEIGHT : VEHICLE_MARKER_HEIGHT;
        DrawWorldMarker(anchor, spot.color);
    }
    PoliceBases::OnDraw();
}

static bool RadarTransformAvailable() {
    if (CRadar::TransformRealWorldPointToRadarSpace != nullptr) return true;
    // This is asked on each radar draw, so the flag keeps the error to a single line.
    static bool s_reported = false;
    if (!s_reported) {
        s_reported = true;
        logger->Error("Radar markers off: the game's radar transform is not bound");
    }
    return false;
}

static void DrawRadarMarker(const CVector& position, CRGBA color, float size) {
    CVector2D radarPoint;
    CRadar::TransformRealWorldPointToRadarSpace(radarPoint, CVector2D(position.x, position.y));
    menuTrell->DrawRadarSprite(textureCircle, color, radarPoint.x, radarPoint.y, size, size);
}

void DrawRadarMarkers() {
    if (menuTrell == nullptr) return;
    if (RadarTransformAvailable()) {
        // A radar pass without a draw pass before it in the frame looks for itself.
        if (!s_spotsFromDraw) CollectSpots();
        for (const MarkerSpot& spot : s_spots) {
            if (IsStillTracked(spot))
                DrawRadarMarker(spot.position, spot.color, spot.isPed ? PED_RADAR_SIZE : VEHICLE_RADAR_SIZE);
        }
    }
    s_spotsFromDraw = false;
    PoliceBases::OnPostDrawRadar();
    BackupUnits::OnPostDrawRadar();
}
