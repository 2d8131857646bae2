// The samples of an interleaved pixel buffer in the host's units (8-bit
// 0..255, 16-bit 0..32768, 32-bit float 0..1): the host image, and the RGBA
// export images.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/output/output_colour.h"

namespace orbivane {

// The samples of an interleaved buffer, resolved once per render.
struct SampleLayout {
    int bytes = 1;         // 1, 2, or 4 for float
    float scale = 255.0f;  // 255, 32768 or 1
    bool grey = false;     // one colour sample (written from green)
    bool alpha = false;    // a transparency sample at alphaPlane
    int alphaPlane = 3;
    int planes = 3;  // samples per pixel

    bool IsFloat() const { return bytes == 4; }
    std::size_t PixelBytes() const { return static_cast<std::size_t>(planes) * static_cast<std::size_t>(bytes); }
};

// bitsPerChannel 8, 16, or 32 for float.
SampleLayout MakeSampleLayout(int bitsPerChannel, int planes, bool grey, bool alpha, int alphaPlane);

inline float LoadSample(const std::uint8_t* p, int bytes) {
    switch (bytes) {
        case 1: return static_cast<float>(*p);
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v);
        }
        default: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// Inline, like WriteBufferPixel: the sinks call them for every pixel.
inline void StoreSample(std::uint8_t* p, float value, int bytes) {
    switch (bytes) {
        case 1: *p = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); return;
        case 2: {
            const auto v = static_cast<std::uint16_t>(std::clamp(value + 0.5f, 0.0f, 32768.0f));
            std::memcpy(p, &v, 2);
            return;
        }
        default: std::memcpy(p, &value, 4); return;
    }
}

// The pixel at p in 0..1 (alpha 1 without a transparency sample).
Colour4 ReadBufferPixel(const std::uint8_t* p, const SampleLayout& layout);
inline void WriteBufferPixel(std::uint8_t* p, const Colour4& colour, const SampleLayout& layout) {
    const int bytes = layout.bytes;
    const float scale = layout.scale;
    if (layout.grey) {
        StoreSample(p, colour.g * scale, bytes);
    } else {
        StoreSample(p, colour.r * scale, bytes);
        StoreSample(p + bytes, colour.g * scale, bytes);
        StoreSample(p + 2 * bytes, colour.b * scale, bytes);
    }
    if (layout.alpha) StoreSample(p + layout.alphaPlane * bytes, colour.a * scale, bytes);
}

}  // namespace orbivane
