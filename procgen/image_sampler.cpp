/*
 * Filters tiled, multi-level images with a 5 x 5 window and blends two neighbouring levels. The
 * public samplers turn u and v into pixel coordinates of each level, and FilterAt splits those
 * into a whole base pixel and one of 128 phases per axis, which picks the weights. FilterAt then
 * takes the cheapest path that the format, the edge mode and the window's position allow.
 * SampleFilteredChannel follows the same steps for a single channel and has a shortcut for 8-bit
 * grey; its clamping, phases and blend must stay in step with SampleStored and FilterAt, or the
 * two give different pictures.
 */
#include "procgen/image_sampler.h"

#include <algorithm>
#include <cmath>

#include "procgen/grey8_window.h"

namespace orbivane {
namespace {

// Undoes both axes' weights, 2048 x 2048 = 2^22.
constexpr float kInv2Pow22 = kGrey8WindowScale;
// Undoes one axis of 32768 only; the 16-bit path divides the other out row by row.
constexpr float kInv2Pow15 = 1.0f / 32768.0f;

inline bool Filterable(PixelFormat f) {
    return f == kGrey8 || f == kGrey16 || f == kRgba8 || f == kRgba16 || f == kRgbaFloat;
}

// Columns and rows of the 5-tap window, index 0 = base + 2 .. index 4 = base - 2.
struct Window {
    std::int32_t col[5];
    std::int32_t row[5];
};

// Corrects by one period only, so i must lie in -size .. 2 * size - 1. With size 8, -2 gives 6 and
// 9 gives 1.
inline std::int32_t WrapIndex(std::int32_t i, std::int32_t size) {
    if (i < 0) return i + size;
    if (i > size - 1) return i - size;
    return i;
}

// Writes only the channels the format stores, so the caller must clear c first. The memcpy reads
// need no alignment of p.
inline void Load(const TiledImage& image, const std::uint8_t* p, std::int32_t c[4]) {
    switch (image.format) {
        case kGrey8: c[0] = p[0]; break;
        case kGrey16: {
            std::uint16_t v;
            __builtin_memcpy(&v, p, 2);
            c[0] = v;
            break;
        }
        // Channel 0 is the top byte of the 32-bit word: 0x11223344 gives 17, 34, 51, 68.
        case kRgba8: {
            std::uint32_t w;
            __builtin_memcpy(&w, p, 4);
            c[0] = static_cast<std::int32_t>(w >> 24);
            c[1] = static_cast<std::int32_t>((w >> 16) & 255);
            c[2] = static_cast<std::int32_t>((w >> 8) & 255);
            c[3] = static_cast<std::int32_t>(w & 255);
            break;
        }
        case kRgba16: {
            std::uint16_t v[4];
            __builtin_memcpy(v, p, 8);
            for (int i = 0; i < 4; ++i) c[i] = v[i];
            break;
        }
        default: break;
    }
}

// The 8-bit grey fast path: one tile, integer weights summing to 2048 per axis.
float FilterGrey8Tile(const TiledImage& image, int level, std::int32_t ix, std::int32_t iy, const std::int32_t* cw,
                      const std::int32_t* rw) {
    // Tiles are 512 pixels a side: ix = 700 is column 188 of the second tile in its row. The
    // caller must have checked that the whole window lies in this one tile.
    const ImageTile& tile =
        image
            .tiles[static_cast<std::size_t>(image.firstTile[level] + (iy >> 9) * image.tilesPerRow[level] + (ix >> 9))];
    const std::int32_t stride = tile.width;
    // Points at column +2, row +2, because weight 0 belongs to the highest tap and
    // FilterGrey8Window walks down from there.
    const std::uint8_t* base = tile.pixels.get() + ((iy & 511) + 2) * stride + (ix & 511) + 2;
    return FilterGrey8Window(base, stride, cw, rw);
}

}  // namespace

// Takes level coordinates in which whole numbers are pixel centres, and writes stored units, not
// yet scaled by toUnit. An image without tiles or with a format that cannot be filtered gives four
// zeros.
void FilterAt(const TiledImage& image, int level, float x, float y, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (image.tiles.empty() || !Filterable(image.format)) return;
    const FilterKernelTable& k = image.kernel ? *image.kernel : SharedFilterKernel();
    const LevelSize& s = image.levels[level];
    const float x1 = x + 0.5f;
    const float y1 = y + 0.5f;
    // Positions no image reaches (and not-a-number) give 0 rather than overflow the arithmetic below.
    if (!(std::fabs(x1) < 1073741824.0f && std::fabs(y1) < 1073741824.0f)) return;
    // Floor rather than truncation keeps the phase in 0..127 left of and above the image.
    std::int32_t ix = static_cast<std::int32_t>(std::floor(x1));
    std::int32_t iy = static_cast<std::int32_t>(std::floor(y1));
    // For x = 10.75, x1 is 11.25, so ix is 11, the phase is 0.25 x 128 = 32 and the window spans
    // columns 9 to 13.
    int px = static_cast<int>((x1 - static_cast<float>(ix)) * 128.0f);
    int py = static_cast<int>((y1 - static_cast<float>(iy)) * 128.0f);
    // A tiny negative x1 has floor -1, and the difference can round up to 1.0, which would give
    // phase 128, one past the table.
    if (px > 127) px = 127;
    if (py > 127) py = 127;
    const PixelFormat f = image.format;

    // True when the window lies within the level and within one tile. The masked term is the
    // window's first column in its tile: ix = 509 gives 507 and covers 507 to 511, while ix = 510
    // gives 508 and would cross into the next tile.
    const bool inside =
        ix >= 2 && iy >= 2 && ix <= s.maxX - 2 && iy <= s.maxY - 2 && ((ix - 2) & 511) < 508 && ((iy - 2) & 511) < 508;
    if (inside && f == kGrey8) {
        const float v = FilterGrey8Tile(image, level, ix, iy, k.weights2048[px], k.weights2048[py]);
        out[0] = out[1] = out[2] = v;
        out[3] = 255.0f;
        return;
    }

    if (f == kGrey8 && image.wrap == kClamp && level >= 0 && level <= image.coarsestLevel) {
        // Near the edges or across tiles: the same sums over the window's
        // clamped rows and columns, read straight from the tiles.
        std::int32_t cols[5], rows[5];
        for (int j = 0; j < 5; ++j) {
            cols[j] = std::clamp(ix + 2 - j, 0, s.maxX);
            rows[j] = std::clamp(iy + 2 - j, 0, s.maxY);
        }
        const std::int32_t* cw = k.weights2048[px];
        const std::int32_t* rw = k.weights2048[py];
        std::int64_t total = 0;
        for (int r = 0; r < 5; ++r) {
            std::int32_t rowSum = 0;
            // A flat picture of 255 gives row sums of 255 x 2048 = 522240 and a total of
            // 1069547520, which the scale brings back to exactly 255.
            for (int c = 0; c < 5; ++c) rowSum += *PixelAddress(image, cols[c], rows[r], level) * cw[c];
            total += static_cast<std::int64_t>(rowSum) * rw[r];
        }
        out[0] = out[1] = out[2] = static_cast<float>(total) * kInv2Pow22;
        out[3] = 255.0f;
        return;
    }

    Window w;
    if (!inside && (image.wrap == kWrapBoth || image.wrap == kWrapHorizontal)) {
        // Brought into 0 .. width - 1 first, since WrapIndex mends one period only; the remainder
        // of a negative number is negative, hence the added width. With width 512, ix = -1 becomes
        // 511 and the columns are 1, 0, 511, 510, 509.
        ix %= s.width;
        if (ix < 0) ix += s.width;
        for (int j = 0; j < 5; ++j) w.col[j] = WrapIndex(ix + 2 - j, s.width);
    } else {
        for (int j = 0; j < 5; ++j) w.col[j] = ix + 2 - j;
    }
    // Horizontal wrapping alone leaves the rows as they are, so rows beyond the level reach
    // GetPixel or GetPixelF unchanged.
    if (!inside && image.wrap == kWrapBoth) {
        iy %= s.height;
        if (iy < 0) iy += s.height;
        for (int j = 0; j < 5; ++j) w.row[j] = WrapIndex(iy + 2 - j, s.height);
    } else {
        for (int j = 0; j < 5; ++j) w.row[j] = iy + 2 - j;
    }

    // The float weights already sum to 1, so no scale follows. The sums build on the zeros written
    // at the top.
    if (f == kRgbaFloat) {
        const float* cw = k.weights[px];
        const float* rw = k.weights[py];
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                float v[4];
                GetPixelF(image, w.col[c], w.row[r], level, v);
                const float weight = cw[c] * rw[r];
                for (int i = 0; i < 4; ++i) out[i] += v[i] * weight;
            }
        }
        return;
    }

    std::int32_t pixels[5][5][4];
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (inside) {
                // Load fills only channel 0 for 16-bit grey, so the rest would otherwise stay
                // uninitialised.
                pixels[r][c][0] = pixels[r][c][1] = pixels[r][c][2] = pixels[r][c][3] = 0;
                Load(image, PixelAddress(image, w.col[c], w.row[r], level), pixels[r][c]);
            } else {
                GetPixel(image, w.col[c], w.row[r], level, pixels[r][c]);
            }
        }
    }
    const int n = image.channels;
    if (f == kGrey8 || f == kRgba8) {
        const std::int32_t* cw = k.weights2048[px];
        const std::int32_t* rw = k.weights2048[py];
        for (int i = 0; i < n; ++i) {
            std::int64_t total = 0;
            for (int r = 0; r < 5; ++r) {
                std::int32_t rowSum = 0;
                for (int c = 0; c < 5; ++c) rowSum += pixels[r][c][i] * cw[c];
                total += static_cast<std::int64_t>(rowSum) * rw[r];
            }
            out[i] = static_cast<float>(total) * kInv2Pow22;
        }
    } else {  // kGrey16, kRgba16
        const std::int32_t* cw = k.weights32768[px];
        const std::int32_t* rw = k.weights32768[py];
        for (int i = 0; i < n; ++i) {
            std::int64_t total = 0;
            for (int r = 0; r < 5; ++r) {
                // Needs 64 bits: 65535 x 32768 is already just under 2^31, and negative weights
                // let partial sums go beyond it.
                std::int64_t rowSum = 0;
                for (int c = 0; c < 5; ++c) rowSum += static_cast<std::int64_t>(pixels[r][c][i]) * cw[c];
                // Whole-number division drops the fraction toward zero for each row, so the result
                // depends on filtering columns before rows. A flat 32768 gives a row sum of 2^30,
                // then 32768 again, and a total of 2^30 that scales back to 32768.
                total += (rowSum / 32768) * rw[r];
            }
            out[i] = static_cast<float>(total) * kInv2Pow15;
        }
    }
    if (n == 1) {
        out[1] = out[2] = out[0];
        // The same 255 that the early grey returns write, so the fourth channel does not depend on
        // the path taken.
        out[3] = f == kGrey8 ? 255.0f : 32768.0f;
    }
}

namespace {

void SampleStored(const TiledImage& image, int level, float fraction, float u, float v, float out[4]) {
    // Stops one short of the coarsest level so that level + 1 exists for the blend. With
    // coarsestLevel 4, level 7 becomes 3 but fraction is kept, so only a fraction of 1 gives level
    // 4 alone.
    if (level > image.coarsestLevel - 1) level = image.coarsestLevel - 1;
    if (level < 0) level = 0;
    // A single level has no neighbour to blend with, and reading level + 1 would go past it.
    if (image.coarsestLevel == 0) fraction = 0.0f;
    const LevelSize& s = image.levels[level];
    // The half pixel puts pixel i's centre at u = (i + 0.5) / width. Each level uses its own size,
    // so both reads look at the same spot.
    FilterAt(image, level, s.widthf * u - 0.5f, s.heightf * v - 0.5f, out);
    if (fraction != 0.0f) {
        const LevelSize& s1 = image.levels[level + 1];
        float next[4];
        FilterAt(image, level + 1, s1.widthf * u - 0.5f, s1.heightf * v - 0.5f, next);
        for (int i = 0; i < 4; ++i) out[i] = out[i] + (next[i] - out[i]) * fraction;
    }
}

}  // namespace

void SampleFiltered(const TiledImage& image, int level, float fraction, float u, float v, float out[4]) {
    SampleStored(image, level, fraction, u, v, out);
    // Scales after the blend, the fourth channel included.
    for (int i = 0; i < 4; ++i) out[i] *= image.toUnit;
}

void SampleAtPixel(const TiledImage& image, int level, float fraction, float x, float y, float out[4]) {
    // Repeats SampleStored's clamping, because x and y must be divided by the size of the level it
    // will really read. SampleStored multiplies by that size again and gets x and y back, up to
    // rounding.
    int l = level > image.coarsestLevel - 1 ? image.coarsestLevel - 1 : level;
    if (l < 0) l = 0;
    const LevelSize& s = image.levels[l];
    SampleFiltered(image, level, fraction, (x + 0.5f) / s.widthf, (y + 0.5f) / s.heightf, out);
}

namespace {

// Channel 0 of an 8-bit grey image filtered at (x, y) of a level, as FilterAt
// gives it, straight from the tile when the window lies inside one.
inline float Grey8At(const TiledImage& image, int level, float x, float y) {
    const LevelSize& s = image.levels[level];
    const float x1 = x + 0.5f;
    const float y1 = y + 0.5f;
    const float fx = std::floor(x1), fy = std::floor(y1);
    // Outside the 32-bit range the general path decides.
    if (fx >= -2147483648.0f && fx < 2147483648.0f && fy >= -2147483648.0f && fy < 2147483648.0f) {
        // The range test above comes first because casting a float outside the 32-bit range is
        // undefined; a NaN fails it as well and ends in FilterAt, which gives 0.
        const auto ix = static_cast<std::int32_t>(fx);
        const auto iy = static_cast<std::int32_t>(fy);
        // The same test as inside in FilterAt; FilterGrey8Tile relies on it to stay within one
        // tile.
        if (ix >= 2 && iy >= 2 && ix <= s.maxX - 2 && iy <= s.maxY - 2 && ((ix - 2) & 511) < 508 &&
            ((iy - 2) & 511) < 508) {
            int px = static_cast<int>((x1 - static_cast<float>(ix)) * 128.0f);
            int py = static_cast<int>((y1 - static_cast<float>(iy)) * 128.0f);
            if (px > 127) px = 127;
            if (py > 127) py = 127;
            const FilterKernelTable& k = image.kernel ? *image.kernel : SharedFilterKernel();
            return FilterGrey8Tile(image, level, ix, iy, k.weights2048[px], k.weights2048[py]);
        }
    }
    float out[4];
    FilterAt(image, level, x, y, out);
    return out[0];
}

}  // namespace

// Returns channel 0 in stored units, without the toUnit factor that SampleFiltered applies, and
// does not clamp the result.
float SampleFilteredChannel(const TiledImage& image, int level, float fraction, float u, float v) {
    if (image.format != kGrey8 || image.tiles.empty()) {
        float out[4];
        SampleStored(image, level, fraction, u, v, out);
        return out[0];
    }
    // SampleStored's steps for the one channel.
    if (level > image.coarsestLevel - 1) level = image.coarsestLevel - 1;
    // Also catches a single-level image, where the line above has just made level -1.
    if (level < 0) level = 0;
    if (image.coarsestLevel == 0) fraction = 0.0f;
    const LevelSize& s = image.levels[level];
    float value = Grey8At(image, level, s.widthf * u - 0.5f, s.heightf * v - 0.5f);
    if (fraction != 0.0f) {
        const LevelSize& s1 = image.levels[level + 1];
        const float next = Grey8At(image, level + 1, s1.widthf * u - 0.5f, s1.heightf * v - 0.5f);
        value = value + (next - value) * fraction;
    }
    return value;
}

}  // namespace orbivane
