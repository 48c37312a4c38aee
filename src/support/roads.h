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
    // One line of the road list: "name,x,y". False for a blank line, a comment ("#...") or a line
    // whose numbers do not read; the name comes without its surrounding spaces and tabs.
    static bool ParseLine(const std::string& line, std::string& name, float& x, float& y);
    // Appends every road of the file to g_roads, with an audio group named after the road that
    // holds the clip "roads/audios/<name>". A missing file adds nothing.
    static void LoadFromFile(const std::string& path);
    // The road nearest to the point (straight distance to the road's point, whose z is 0); the first of
    // equally near roads wins. Null without roads.
    static const Road* Nearest(CVector point);
};
