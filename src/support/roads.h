// The streets the radio can name in a position report: read once from roads/roads.dat, each with
// the spoken clip of its name.
#pragma once

#include <string>
#include <vector>

#include "host/common_types.h"

class AudioVariationGroup;

struct Road {
    AudioVariationGroup* audio = nullptr;
    CVector position;  // z is always 0
};

extern std::vector<Road>& g_roads;

class Roads {
public:
    // The game's world lies well within this many metres of its centre on both axes.
    static constexpr float MAX_ROAD_COORDINATE = 20000.0f;

    // One line of the road list: "name,x,y". False for a blank line, a comment ("#...") or a line
    // whose numbers do not read or lie outside the world (MAX_ROAD_COORDINATE); the name comes
    // without its surrounding spaces and tabs.
    static bool ParseLine(const std::string& line, std::string& name, float& x, float& y);
    // Appends every road of the file to g_roads, with an audio group named after the road that
    // holds the clip "roads/audios/<name>". A missing file (or a folder in its place) adds nothing;
    // what was wrong is told in one log line naming the file, a warning when it gave no road.
    static void LoadFromFile(const std::string& path);
    // The road nearest to the point (straight distance to the road's point, whose z is 0); the first of
    // equally near roads wins. Null without roads.
    static const Road* Nearest(CVector point);
};
