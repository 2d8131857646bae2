/*
 * Describes how samples are stored, reads a stored pixel back as a colour in unit scale, spills
 * over-range light and lays a colour over the checkerboard. The layout's byte size and scale go
 * together, and the reader relies on both.
 */
#include "render/output/output_pixel.h"

#include <algorithm>
#include <cmath>

#include "procgen/float_to_int.h"

namespace orbivane {

SampleLayout MakeSampleLayout(int bitsPerChannel, int planes, bool grey, bool alpha, int alphaPlane) {
    SampleLayout layout;
    layout.bytes = bitsPerChannel <= 8 ? 1 : (bitsPerChannel == 16 ? 2 : 4);
    // Full scale at 16 bits is 32768, so a sample of 16384 reads as 0.5; depths above 8 other than
    // 16 take 4 bytes at scale 1.
    layout.scale = bitsPerChannel <= 8 ? 255.0f : (bitsPerChannel == 16 ? 32768.0f : 1.0f);
    layout.planes = planes;
    layout.grey = grey;
    layout.alpha = alpha;
    layout.alphaPlane = alphaPlane;
    return layout;
}

Colour4 ReadBufferPixel(const std::uint8_t* p, const SampleLayout& layout) {
    const int bytes = layout.bytes;
    const float scale = layout.scale;
    // Alpha starts at 1, so a layout without an alpha plane reads as opaque.
    Colour4 c{0.0f, 0.0f, 0.0f, 1.0f};
    if (layout.grey) {
        c.r = c.g = c.b = LoadSample(p, bytes) / scale;
    } else {
        c.r = LoadSample(p, bytes) / scale;
        c.g = LoadSample(p + bytes, bytes) / scale;
        c.b = LoadSample(p + 2 * bytes, bytes) / scale;
    }
    if (layout.alpha) c.a = LoadSample(p + layout.alphaPlane * bytes, bytes) / scale;
    return c;
}

void SpillOverflow(Colour4& colour) {
    float* c[3] = {&colour.r, &colour.g, &colour.b};
    float excess = 0.0f;
    int over = 0;
    for (float* ch : c) {
        if (*ch > 1.0f) {
            excess += *ch - 1.0f;
            ++over;
        }
    }
    const float s = excess * 60.0f / 256.0f;
    if (over == 1) {
        float* others[2];
        int n = 0;
        for (float* ch : c)
            if (!(*ch > 1.0f)) others[n++] = ch;
        float& p = *others[0];
        float& q = *others[1];
        p += s / 2.0f;
        q += s / 2.0f;
        if (p > 1.0f) q += p - 1.0f;
        if (q > 1.0f) p += q - 1.0f;
    } else if (over == 2) {
        // With two channels over, the third takes all of s; with three over there is nowhere to
        // spill and nothing changes.
        for (float* ch : c)
            if (!(*ch > 1.0f)) *ch += s;
    }
}

Colour4 OverCheckerboard(const Colour4& colour, std::int32_t x, std::int32_t y, Colour4& background) {
    // Bit 3 of x ^ y flips every 8 pixels: (8, 0) is dark, (8, 8) light again.
    const float b = ((x ^ y) & 8) == 0 ? 1.0f : 0.8f;
    const float a = colour.a;
    background = {b, b, b, 1.0f};
    return {b + (colour.r - b) * a, b + (colour.g - b) * a, b + (colour.b - b) * a, 1.0f};
}

}  // namespace orbivane
