// The editor's preview image: 8-bit planes (one for grey, red, green and blue
// otherwise), each width x height, and a colour's bytes in them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "procgen/float_to_int.h"
#include "render/output/output_colour.h"

namespace orbivane {

struct PreviewBuffer {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::int32_t planes = 3;
};

// The planes the preview is written in: one for grey, three otherwise.
inline int PreviewPlanes(const PreviewBuffer& preview) { return preview.planes < 3 ? 1 : 3; }

inline std::uint8_t PreviewByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(RoundHalfAway(v * 255.0f), 0.0f, 255.0f));
}

// The colour's bytes at base in planes `plane` bytes apart: green alone, or
// red, green and blue.
inline void StorePreviewBytes(std::uint8_t* base, std::size_t plane, int planes, const Colour4& colour) {
    if (planes == 1) {
        base[0] = PreviewByte(colour.g);
    } else {
        base[0] = PreviewByte(colour.r);
        base[plane] = PreviewByte(colour.g);
        base[2 * plane] = PreviewByte(colour.b);
    }
}

}  // namespace orbivane
