/*
 * Keeps an entity's two records of its placement, the 4x4 matrix and the simple transform, in
 * agreement. PlaceObject and TurnObject write both, while SyncSimpleTransform copies the position
 * alone from matrix to transform. All three go through the matrix pointer, so InitObject has to
 * bind it first.
 */
#include "emulator/game/entity_object.h"

#include <cmath>

namespace emu::game {
namespace {
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
}

void PlaceObject(EntityObject& object, Vec3 position) {
    float* m = object.matrix->m;
    m[kMatrixPositionRow] = position.x;
    m[kMatrixPositionRow + 1] = position.y;
    m[kMatrixPositionRow + 2] = position.z;
    object.x = position.x;
    object.y = position.y;
    object.z = position.z;
}

void TurnObject(EntityObject& object, float headingDegrees) {
    const float radians = NormalizeHeading(headingDegrees) * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    float* m = object.matrix->m;
    // right
    m[0] = c;
    m[1] = s;
    m[2] = 0.0f;
    m[3] = 0.0f;
    // forward
    m[4] = -s;
    // At heading 90, c is about 0 and s is 1, so forward becomes (-1, 0, 0), which is west.
    m[5] = c;
    m[6] = 0.0f;
    m[7] = 0.0f;
    // up
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[15] = 1.0f;
    object.heading = radians;
}

void SyncSimpleTransform(EntityObject& object) {
    const Vec3 position = ObjectPosition(object);
    object.x = position.x;
    object.y = position.y;
    object.z = position.z;
}

void InitObject(EntityObject& object, EntityMatrix& matrix) {
    object = EntityObject{};
    matrix = EntityMatrix{};
    // The assignments above cleared this pointer too, so binding comes after them and before the
    // two calls that write through it.
    object.matrix = &matrix;
    TurnObject(object, 0.0f);
    PlaceObject(object, Vec3{});
}

float NormalizeHeading(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    float result = std::fmod(degrees, 360.0f);
    if (result < 0.0f) result += 360.0f;
    // Adding 360 to a tiny negative remainder such as -0.000001 rounds to exactly 360 in float;
    // folding that to 0 keeps the result below 360.
    if (result >= 360.0f) result = 0.0f;
    return result;
}

Vec3 OffsetInWorld(Vec3 origin, float headingDegrees, Vec3 offset) {
    const float radians = NormalizeHeading(headingDegrees) * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {origin.x + offset.x * c - offset.y * s, origin.y + offset.x * s + offset.y * c, origin.z + offset.z};
}

}  // namespace emu::game
