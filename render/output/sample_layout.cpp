/*
 * Derives a buffer's sample size and scale from its bit depth, and reads a pixel back to 0..1 by
 * dividing by that scale.
 */
#include "render/output/sample_layout.h"

namespace orbivane {

SampleLayout MakeSampleLayout(int bitsPerChannel, int planes, bool grey, bool alpha, int alphaPlane) {
    SampleLayout layout;
    // A depth above 8 other than 16 is taken as 4-byte float with scale 1.
    layout.bytes = bitsPerChannel <= 8 ? 1 : (bitsPerChannel == 16 ? 2 : 4);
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
    Colour4 c{0.0f, 0.0f, 0.0f, 1.0f};
    if (layout.grey) {
        c.r = c.g = c.b = LoadSample(p, bytes) / scale;
    } else {
        c.r = LoadSample(p, bytes) / scale;
        c.g = LoadSample(p + bytes, bytes) / scale;
        c.b = LoadSample(p + 2 * bytes, bytes) / scale;
    }
    // alphaPlane counts samples, not bytes: plane 3 of a 16-bit pixel starts at byte 6.
    if (layout.alpha) c.a = LoadSample(p + layout.alphaPlane * bytes, bytes) / scale;
    return c;
}

}  // namespace orbivane
