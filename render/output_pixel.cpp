/*
 * Converts between float colours, nominally 0 to 1, and the host's packed samples, and adjusts
 * colours before they are stored. MakeSampleLayout fixes the sample size and scale that
 * ReadBufferPixel divides by and WriteBufferPixel multiplies by, so the two stay inverse to each
 * other. The remaining functions work on colours alone and know nothing of the layout.
 */
#include "render/output_pixel.h"

#include <algorithm>
#include <cmath>

#include "procgen/float_to_int.h"

namespace orbivane {

SampleLayout MakeSampleLayout(int bitsPerChannel, int planes, bool grey, bool alpha, int alphaPlane) {
    SampleLayout layout;
    // 16 bits means integers with full scale at 32768, not 65535. Depths above 8 other than 16 are
    // treated as 4-byte floats with no scaling.
    layout.bytes = bitsPerChannel <= 8 ? 1 : (bitsPerChannel == 16 ? 2 : 4);
    layout.scale = bitsPerChannel <= 8 ? 255.0f : (bitsPerChannel == 16 ? 32768.0f : 1.0f);
    layout.planes = planes;
    layout.grey = grey;
    layout.alpha = alpha;
    layout.alphaPlane = alphaPlane;
    return layout;
}

void StoreSample(std::uint8_t* p, float value, int bytes) {
    switch (bytes) {
        // Adding 0.5 before the cast truncates rounds to nearest: 127.5 becomes 128. The float
        // case below is not clamped, so values above 1 survive there.
        case 1: *p = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); return;
        case 2: {
            const auto v = static_cast<std::uint16_t>(std::clamp(value + 0.5f, 0.0f, 32768.0f));
            std::memcpy(p, &v, 2);
            return;
        }
        default: std::memcpy(p, &value, 4); return;
    }
}

Colour4 ReadBufferPixel(const std::uint8_t* p, const SampleLayout& layout) {
    const int bytes = layout.bytes;
    const float scale = layout.scale;
    Colour4 c{0.0f, 0.0f, 0.0f, 1.0f};
    if (layout.grey) {
        c.r = c.g = c.b = LoadSample(p, bytes) / scale;
    } else {
        c.r = LoadSample(p, bytes) / scale;
        c.g = LoadSample(p + bytes, bytes) / scale;
        c.b = LoadSample(p + 2 * bytes, bytes) / scale;
    }
    // alphaPlane counts samples, so plane 3 at 2 bytes each lies 6 bytes in. Without alpha the
    // pixel stays opaque.
    if (layout.alpha) c.a = LoadSample(p + layout.alphaPlane * bytes, bytes) / scale;
    return c;
}

void WriteBufferPixel(std::uint8_t* p, const Colour4& colour, const SampleLayout& layout) {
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

void SpillOverflow(Colour4& colour) {
    if (!(colour.r > 1.0f || colour.g > 1.0f || colour.b > 1.0f)) return;  // nothing to spill
    float* c[3] = {&colour.r, &colour.g, &colour.b};
    float excess = 0.0f;
    int over = 0;
    for (float* ch : c) {
        if (*ch > 1.0f) {
            excess += *ch - 1.0f;
            ++over;
        }
    }
    // Red at 1.4 has an excess of 0.4, giving s = 0.09375, so green and blue each gain 0.046875.
    // The channel that is over keeps its value, and with all three over nothing changes.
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
        // Tests q after the line above may have raised it, so the order matters.
        if (q > 1.0f) p += q - 1.0f;
    } else if (over == 2) {
        for (float* ch : c)
            if (!(*ch > 1.0f)) *ch += s;
    }
}

void ModeColourFix(Colour4& colour, const Colour4& source, std::int32_t mode, const float coverage[4],
                   bool editableTransparency) {
    // Rounding to 1/32768 steps happens in all modes, including those no branch below handles.
    float k[3] = {RoundHalfAway(colour.r * 32768.0f), RoundHalfAway(colour.g * 32768.0f), RoundHalfAway(colour.b * 32768.0f)};
    if (mode == 2) {
        if (editableTransparency) {
            colour.a = std::clamp(coverage[0], 0.0f, 1.0f);
        } else {
            // With coverage[1] at 0.25 and a source of 0.5, 16384 * 0.75 = 12288 steps are added.
            const float keep = 1.0f - coverage[1];
            k[0] = RoundHalfAway(k[0] + source.r * 32768.0f * keep);
            k[1] = RoundHalfAway(k[1] + source.g * 32768.0f * keep);
            k[2] = RoundHalfAway(k[2] + source.b * 32768.0f * keep);
        }
        for (float& v : k) v = std::min(v, 32768.0f);
    } else if (mode >= 3 && mode <= 14 && mode != 12) {
        colour.a = 1.0f;
        for (float& v : k) v = std::clamp(v, 0.0f, 32768.0f);
    }
    colour.r = k[0] / 32768.0f;
    colour.g = k[1] / 32768.0f;
    colour.b = k[2] / 32768.0f;
}

Colour4 OverCheckerboard(const Colour4& colour, std::int32_t x, std::int32_t y, Colour4& background) {
    // Bit 3 flips every 8 pixels, so (0, 0) and (8, 8) are white and (8, 0) is 0.8 grey.
    const float b = ((x ^ y) & 8) == 0 ? 1.0f : 0.8f;
    const float a = colour.a;
    // Written before colour's channels are read below, so the two must not be the same object.
    background = {b, b, b, 1.0f};
    return {b + (colour.r - b) * a, b + (colour.g - b) * a, b + (colour.b - b) * a, 1.0f};
}

}  // namespace orbivane
