// Truncating float-to-integer conversions that are defined for every input.
// Inside the 32-bit range they are the plain cast; outside it, and for NaN,
// they give INT32_MIN, which is what the processor's truncating conversion
// gives, so values far out of range keep the results they always had.
#pragma once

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

}  // namespace orbivane
