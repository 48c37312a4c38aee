/*
 * Places a camera behind and above a followed target and maps world points to screen pixels.
 * Follow must run each time the target moves or turns, because Project reads the position and the
 * three axes it stored. The axes stay perpendicular and of unit length, so plain dot products give
 * camera-space distances.
 */
#include "emulator/game/camera.h"

#include <cmath>

namespace emu::game {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kVerticalFieldOfView = 70.0f * kPi / 180.0f;
constexpr float kPitchDown = 12.0f * kPi / 180.0f;
constexpr float kNearPlane = 0.1f;

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void Camera::Follow(Vec3 target, float headingDegrees, bool inVehicle) {
    const float heading = headingDegrees * kPi / 180.0f;
    // Heading 0 looks along +y and 90 along -x, so headings grow anticlockwise seen from above.
    const Vec3 flatForward{-std::sin(heading), std::cos(heading), 0.0f};
    const float back = inVehicle ? 8.0f : 4.5f;
    const float height = inVehicle ? 3.0f : 1.8f;
    m_position = {target.x - flatForward.x * back, target.y - flatForward.y * back, target.z + height};

    const float cp = std::cos(kPitchDown);
    const float sp = std::sin(kPitchDown);
    m_forward = {flatForward.x * cp, flatForward.y * cp, -sp};
    m_right = {std::cos(heading), std::sin(heading), 0.0f};
    // up = right x forward
    m_up = {m_right.y * m_forward.z - m_right.z * m_forward.y, m_right.z * m_forward.x - m_right.x * m_forward.z,
            m_right.x * m_forward.y - m_right.y * m_forward.x};
}

bool Camera::Project(Vec3 world, float& screenX, float& screenY) const {
    const Vec3 toPoint{world.x - m_position.x, world.y - m_position.y, world.z - m_position.z};
    const float depth = Dot(toPoint, m_forward);
    // Written as a negation so that a NaN depth is rejected too. A point beyond the screen's edges
    // still returns true.
    if (!(depth > kNearPlane)) return false;
    const float focal = (kScreenHeight * 0.5f) / std::tan(kVerticalFieldOfView * 0.5f);
    screenX = kScreenWidth * 0.5f + focal * Dot(toPoint, m_right) / depth;
    screenY = kScreenHeight * 0.5f - focal * Dot(toPoint, m_up) / depth;
    return true;
}

}  // namespace emu::game
