// Markers over tracked peds and vehicles: a blip in the world and a dot on the radar.
#pragma once

#include "host/common_types.h"

// Size and opacity of a world marker seen from a distance (metres). Beyond 20 m nothing is drawn.
struct MarkerLook {
    bool visible;
    int alpha;
    float size;
};
MarkerLook ComputeMarkerLook(float distance, int colorAlpha);

// Handler of the draw event.
void DrawWorldMarkers();
// Handler of the post-draw-radar event.
void DrawRadarMarkers();
