// The per-pixel working cell of a tile buffer: 32 floats.
#pragma once

namespace orbivane {

enum CellChannel : int {
    kTextureRelief = 11,
    kBaseNoise = 12,
    kRelief = 13,
    kSeaRelative = 14,
    kLitHeight = 15,
    kCraterRelief = 16,
    kContourBand = 18,
    kSurfaceHeight = 19,
    kIceSource = 20,
    kContourInk = 21,
    kLatitude = 22,
    kOutputColour = 24,  // 24..27: red, green, blue in 0..1, then 1.0
    kOutputWords = 28,   // 28: air opacity, 29: disc coverage, 30 and 31 unused
};

struct PixelCell {
    float v[32];
};
static_assert(sizeof(PixelCell) == 128);

}  // namespace orbivane
