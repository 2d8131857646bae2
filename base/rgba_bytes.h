// The size of an RGBA image in memory, as the module hands rendered images
// across the editor boundary: width x height pixels of four samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbivane {

// 0 for a size that is not positive; bitsPerChannel is 8, 16 or 32.
constexpr std::size_t RgbaImageBytes(std::int32_t width, std::int32_t height, int bitsPerChannel) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u *
           static_cast<std::size_t>(bitsPerChannel / 8);
}

}  // namespace orbivane
