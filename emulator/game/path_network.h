// The road network: a grid of roads over the map (extent +-3000 m), one every 100 m along x and
// along y. Car nodes lie on the road centre lines every 20 m; ped nodes on the pavements 6 m to
// either side of them, also every 20 m. The ground is flat at the height of the Los Santos streets.
#pragma once

#include "emulator/game/game.h"
#include "emulator/game/grid_route.h"

namespace emu::game {

class PathNetwork {
public:
    static constexpr float kExtent = 3000.0f;
    static constexpr float kRoadSpacing = 100.0f;
    static constexpr float kNodeSpacing = 20.0f;
    static constexpr float kPavementOffset = 6.0f;
    static constexpr float kGroundHeight = 13.0f;
    static constexpr float kLaneOffset = 2.5f;  // cars keep to the right of the centre line

    static Vec3 NearestCarNode(Vec3 point);
    static Vec3 NearestPedNode(Vec3 point);
    static float GroundHeight(float x, float y);

    // Routes along the road centre lines (in the right-hand lane) and along the pavements.
    static GridRoute Roads();
    static GridRoute Pavements();
};

}  // namespace emu::game
