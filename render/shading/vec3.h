// Small 3-vector helpers for the shading code (32-bit floats).
#pragma once

#include "procgen/exact_math.h"

#include <algorithm>
#include <cmath>

namespace orbivane {

struct Vec3f {
    float x, y, z;
};

inline Vec3f operator+(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3f operator*(float s, Vec3f a) { return {s * a.x, s * a.y, s * a.z}; }
inline float Dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f Cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3f Normalised(Vec3f v) {
    const float l = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l == 0.0f) return {0.0f, 0.0f, 1.0f};
    const float s = 1.0f / std::sqrt(l);
    return {v.x * s, v.y * s, v.z * s};
}

// How far the farthest of count points lies from the first, rounded up (by
// 1e-4) for the conservative distance tests that leave out what none of the
// points can reach.
inline float ReachFromFirst(const Vec3f* p, int count) {
    float reach2 = 0.0f;
    for (int i = 1; i < count; ++i) {
        const Vec3f d = p[i] - p[0];
        reach2 = std::max(reach2, Dot(d, d));
    }
    return std::sqrt(reach2) + 1e-4f;
}

// The rotation about a unit axis by the angle whose half has sine sn and
// cosine cs, as the matrix of the unit quaternion (axis sn, cs), applied
// transposed: a turn by minus the angle.
inline Vec3f RotateTransposedBy(Vec3f v, Vec3f axis, float sn, float cs) {
    const float x = axis.x * sn, y = axis.y * sn, z = axis.z * sn, w = cs;
    const float m00 = 1 - 2 * (y * y + z * z), m01 = 2 * (x * y - z * w), m02 = 2 * (x * z + y * w);
    const float m10 = 2 * (x * y + z * w), m11 = 1 - 2 * (x * x + z * z), m12 = 2 * (y * z - x * w);
    const float m20 = 2 * (x * z - y * w), m21 = 2 * (y * z + x * w), m22 = 1 - 2 * (x * x + y * y);
    return {m00 * v.x + m10 * v.y + m20 * v.z, m01 * v.x + m11 * v.y + m21 * v.z, m02 * v.x + m12 * v.y + m22 * v.z};
}

// The same for the angle itself: a turn of v by minus angle about the axis.
inline Vec3f RotateTransposed(Vec3f v, Vec3f axis, float angle) {
    float sine = 0.0f, cosine = 0.0f;
    exact::SinCosF(angle * 0.5f, sine, cosine);
    return RotateTransposedBy(v, axis, sine, cosine);
}

// A row-major 3 x 3 matrix times v.
inline Vec3f Transform(const float m[9], Vec3f v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

}  // namespace orbivane
