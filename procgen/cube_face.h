// The cube-map faces' directions: OpenGL's major-axis table solved for the
// direction, for face coordinates s, t in 0..1 on face 1..6 (+x, -x, +y, -y,
// +z, -z). Row 0 of a face image is t = 0. In the maps' frame: +y the north
// pole, +z longitude 0, +x longitude 90 degrees east. Not unit length.
#pragma once

#include <array>

namespace orbivane {

template <typename T>
std::array<T, 3> CubeFaceAxes(int face, T s, T t) {
    const T sc = T(2) * s - T(1), tc = T(2) * t - T(1);
    switch (face) {
        case 1: return {T(1), -tc, -sc};
        case 2: return {T(-1), -tc, sc};
        case 3: return {sc, T(1), tc};
        case 4: return {sc, T(-1), -tc};
        case 5: return {sc, -tc, T(1)};
        default: return {-sc, -tc, T(-1)};
    }
}

}  // namespace orbivane
