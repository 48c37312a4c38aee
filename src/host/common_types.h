// Small value types shared by every part of the mod.
#pragma once

#include <cmath>

#include "host/menu_trell.h"

// A world position or offset in metres.
struct CVector {
    float x;
    float y;
    float z;

    constexpr CVector() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr CVector(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}
};

// The straight-line distance, computed in double.
inline double Distance(const CVector& a, const CVector& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    const double dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A point on the ground plane or in radar space.
struct CVector2D {
    float x;
    float y;

    constexpr CVector2D() : x(0.0f), y(0.0f) {}
    constexpr CVector2D(float xValue, float yValue) : x(xValue), y(yValue) {}
};
