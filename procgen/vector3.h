// Vector normalisation: a zero vector becomes (0, 0, 1).
#pragma once

#include <cmath>

namespace orbivane {

template <typename T>
inline void Normalize3(T v[3]) {
    // The exact comparison also catches components so small that their squares underflow to zero,
    // so the division below never has a zero divisor.
    const T lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (lengthSquared == T(0)) {
        v[0] = T(0);
        v[1] = T(0);
        v[2] = T(1);
        return;
    }
    const T scale = T(1) / std::sqrt(lengthSquared);
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

}  // namespace orbivane
