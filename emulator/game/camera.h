// The game camera: behind and above the player (farther back when the player drives), looking
// along the player's heading and a little down, projecting onto a 1920 x 1080 screen.
#pragma once

#include "emulator/game/game.h"

namespace emu::game {

class Camera {
public:
    static constexpr float kScreenWidth = 1920.0f;
    static constexpr float kScreenHeight = 1080.0f;

    void Follow(Vec3 target, float headingDegrees, bool inVehicle);
    bool Project(Vec3 world, float& screenX, float& screenY) const;
    Vec3 Position() const { return m_position; }

private:
    Vec3 m_position{};
    Vec3 m_forward{0.0f, 1.0f, 0.0f};
    Vec3 m_right{1.0f, 0.0f, 0.0f};
    Vec3 m_up{0.0f, 0.0f, 1.0f};
};

}  // namespace emu::game
