// Truncating float-to-integer conversions that are defined for every input.
// Inside the 32-bit range they are the plain cast; outside it, and for NaN,
// they give INT32_MIN, which is what the processor's truncating conversion
// gives, so values far out of range keep the results they always had.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace orbivane {

inline std::int32_t TruncateToInt32(float v) {
    return (v >= -2147483648.0f && v < 2147483648.0f) ? static_cast<std::int32_t>(v)
                                                      : std::numeric_limits<std::int32_t>::min();
}

inline std::int32_t TruncateToInt32(double v) {
    return (v > -2147483649.0 && v < 2147483648.0) ? static_cast<std::int32_t>(v)
                                                   : std::numeric_limits<std::int32_t>::min();
}

// std::round for floats (halves away from zero, -0 kept), without a library call.
inline float RoundHalfAway(float v) {
    if (!(std::fabs(v) < 8388608.0f)) return v;  // whole already, infinite or NaN
    const float whole = static_cast<float>(static_cast<std::int32_t>(v));
    const float part = v - whole;  // exact below 2^23
    // Without branches: which way a pixel's channel rounds is anyone's guess.
    const float up = part >= 0.5f ? 1.0f : 0.0f;
    const float down = part <= -0.5f ? 1.0f : 0.0f;
    return std::copysign((whole + up) - down, v);
}

}  // namespace orbivane
