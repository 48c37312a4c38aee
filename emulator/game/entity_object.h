// The memory layout of a game entity as the mod sees it through a ped or vehicle pointer: a
// pointer-sized slot, the simple transform (x, y, z, heading in radians) and, at offset 24, the
// pointer to the full 4x4 matrix. The matrix's position row is the entity's real position: the
// world reads it back every frame, so a write through the pointer moves the entity.
#pragma once

#include <cstddef>

#include "emulator/game/game.h"

namespace emu::game {

struct EntityMatrix {
    float m[16];  // rows right, up (forward), at (up), position; 4 floats each
};

struct EntityObject {
    void* virtualTable;
    float x;
    float y;
    float z;
    float heading;         // radians
    EntityMatrix* matrix;  // always points at the owning record's matrix
};
static_assert(offsetof(EntityObject, matrix) == 24, "the mod reads the matrix pointer at offset 24");

constexpr int kMatrixPositionRow = 12;

inline Vec3 ObjectPosition(const EntityObject& object) {
    const float* m = object.matrix->m;
    return {m[kMatrixPositionRow], m[kMatrixPositionRow + 1], m[kMatrixPositionRow + 2]};
}

void PlaceObject(EntityObject& object, Vec3 position);
// Heading in degrees: 0 faces north (+y), 90 west, as the game's script commands count it.
void TurnObject(EntityObject& object, float headingDegrees);
// Brings the simple transform in line with the matrix after outside writes to the matrix.
void SyncSimpleTransform(EntityObject& object);
// Binds the object to its matrix and gives both a neutral transform at the origin.
void InitObject(EntityObject& object, EntityMatrix& matrix);

float NormalizeHeading(float degrees);

// The world point at (dx right, dy forward, dz up) from a position facing a heading.
Vec3 OffsetInWorld(Vec3 origin, float headingDegrees, Vec3 offset);

}  // namespace emu::game
