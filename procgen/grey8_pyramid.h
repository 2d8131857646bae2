// A quicker reader for the small 8-bit grey pictures a render samples many
// times a pixel (the crater patches): every level is one tile, edges clamp.
// It gives exactly what SampleFilteredChannel gives. Each level is copied
// with a border of its edge pixels repeated, so a window that reaches past an
// edge reads what clamping reads, by the same vector arithmetic as any other.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "procgen/grey8_window.h"
#include "procgen/tiled_image.h"

namespace orbivane {

// Columns and rows of repeated edge pixels around each level's copy.
constexpr std::int32_t kGrey8BorderColumns = 8;
constexpr std::int32_t kGrey8BorderRows = 4;

struct Grey8Pyramid {
    struct Level {
        const std::uint8_t* pixels = nullptr;  // pixel (0, 0) of the bordered copy
        std::int32_t offset = 0;               // the same from the start of the storage
        std::int32_t stride = 0;
        std::int32_t maxX = 0, maxY = 0;
        float widthf = 0.0f, heightf = 0.0f;
    };
    bool ready = false;  // false: sample the image the general way
    Level levels[kMaxLevels]{};
    std::int32_t coarsestLevel = 0;
    const FilterKernelTable* kernel = nullptr;
    // The kernel's weights2048 a tap at a time (every phase's weight for tap
    // 0, then for tap 1, ...), for lanes that look them up in registers; and
    // as pairs of 16-bit halves (tap 4 low and tap 2 high, tap 3 and tap 1,
    // tap 0 and nothing) for lanes that multiply two pixels at once. A kernel
    // that fits 32-bit totals has weights that fit 16 bits.
    std::int32_t weightsByTap[kFilterTaps][kFilterPhases]{};
    std::int32_t weightPairs[3][kFilterPhases]{};
    // Whether every phase's weights keep 255 x (sum of |column weights|) x
    // (sum of |row weights|) below 2^31, so that 32-bit window totals are exact.
    bool kernelFitsInt32 = false;
};

// Bytes past the last level's copy, so that a 4-byte read at any pixel stays
// inside the storage.
constexpr std::size_t kGrey8StoragePadding = 8;

// Copies each of count images into its pyramid, all in one storage (kept from
// one render to the next), when the image suits it (8-bit grey, clamped
// edges, every level one tile no wider than the tile size) and sets ready;
// an image that does not suit leaves its pyramid not ready.
void MakeGrey8Pyramids(const TiledImage* images, int count, Grey8Pyramid* pyramids, std::vector<std::uint8_t>& storage);

namespace grey8 {

// FilterAt's channel 0 for a level of the pyramid at level coordinates (x, y).
inline float FilterLevel(const Grey8Pyramid& pyramid, const Grey8Pyramid::Level& l, float x, float y) {
    const float x1 = x + 0.5f;
    const float y1 = y + 0.5f;
    if (!(std::fabs(x1) < 1073741824.0f && std::fabs(y1) < 1073741824.0f)) return 0.0f;
    const auto ix = static_cast<std::int32_t>(std::floor(x1));
    const auto iy = static_cast<std::int32_t>(std::floor(y1));
    int px = static_cast<int>((x1 - static_cast<float>(ix)) * 128.0f);
    int py = static_cast<int>((y1 - static_cast<float>(iy)) * 128.0f);
    if (px > 127) px = 127;
    if (py > 127) py = 127;
    const std::int32_t* cw = pyramid.kernel->weights2048[px];
    const std::int32_t* rw = pyramid.kernel->weights2048[py];
    // The window's taps lie within 4 of the level and its eight-byte row reads
    // within 7: inside the border. Beyond it, clamping reads the border's
    // outermost pixels, which repeat the edge.
    if (ix >= -2 && iy >= -2 && ix <= l.maxX + 2 && iy <= l.maxY + 2)
        return FilterGrey8Window(l.pixels + (iy + 2) * l.stride + ix + 2, l.stride, cw, rw);
    std::int32_t cols[5];
    for (int j = 0; j < 5; ++j) cols[j] = std::clamp(ix + 2 - j, 0, l.maxX);
    std::int64_t total = 0;
    for (int r = 0; r < 5; ++r) {
        const std::uint8_t* row = l.pixels + std::clamp(iy + 2 - r, 0, l.maxY) * l.stride;
        std::int32_t rowSum = 0;
        for (int c = 0; c < 5; ++c) rowSum += row[cols[c]] * cw[c];
        total += static_cast<std::int64_t>(rowSum) * rw[r];
    }
    return static_cast<float>(total) * kGrey8WindowScale;
}

}  // namespace grey8

// SampleFilteredChannel for a ready pyramid.
inline float SampleGrey8Pyramid(const Grey8Pyramid& pyramid, int level, float fraction, float u, float v) {
    if (level > pyramid.coarsestLevel - 1) level = pyramid.coarsestLevel - 1;
    if (level < 0) level = 0;
    if (pyramid.coarsestLevel == 0) fraction = 0.0f;
    const Grey8Pyramid::Level& l = pyramid.levels[level];
    float value = grey8::FilterLevel(pyramid, l, l.widthf * u - 0.5f, l.heightf * v - 0.5f);
    if (fraction != 0.0f) {
        const Grey8Pyramid::Level& l1 = pyramid.levels[level + 1];
        const float next = grey8::FilterLevel(pyramid, l1, l1.widthf * u - 0.5f, l1.heightf * v - 0.5f);
        value = value + (next - value) * fraction;
    }
    return value;
}

// Many level reads at once: each read names a level of a pyramid in one
// storage (the level's offset, stride and last column and row) and level
// coordinates as grey8::FilterLevel takes them. FilterGrey8Reads sets every
// value to what grey8::FilterLevel gives, the windows in vector lanes.
struct Grey8Reads {
    static constexpr int kSize = 1024;
    int count = 0;
    std::int32_t offset[kSize], stride[kSize], maxX[kSize], maxY[kSize];
    float x[kSize], y[kSize];
    float value[kSize];
    std::int32_t general[kSize];  // set by the lanes for reads left to the one-at-a-time path

    // Adds a read of level l at its coordinates (x, y); returns its index.
    int Add(const Grey8Pyramid::Level& l, float atX, float atY) {
        offset[count] = l.offset, stride[count] = l.stride, maxX[count] = l.maxX, maxY[count] = l.maxY;
        x[count] = atX, y[count] = atY;
        return count++;
    }
};

// The pyramids' kernel must be the one every read's pyramid uses. A kernel
// whose weights could overflow the lanes' 32-bit sums is read one at a time.
void FilterGrey8Reads(const std::vector<std::uint8_t>& storage, const Grey8Pyramid& pyramid, Grey8Reads& reads);

}  // namespace orbivane
