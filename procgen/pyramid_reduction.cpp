/*
 * Fills part of one image pyramid level from the level beneath it. ReduceLevelJob, the one entry
 * point, checks the level, clips the rectangle and picks a routine by pixel format; all but the
 * signed format share one weight table. The routines read level l and write level l + 1, so
 * rectangles of one level can be done in any order, but the pixels they read in level l must be
 * final first. Source positions outside the level are clamped to its edge.
 */
#include "procgen/pyramid_reduction.h"

#include <algorithm>

namespace orbivane {
namespace {

// Row j, column i weighs source pixel (2x - 2 + i, 2y - 2 + j) for output pixel (x, y), so the
// four weights of 256 fall on the 2 x 2 block the pixel covers. Output x = 5 reads columns 8 to
// 13, centred on 10 and 11.
constexpr std::int32_t kWeights[6][6] = {
    {0, 1, 4, 4, 1, 0},       {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
    {4, 64, 256, 256, 64, 4}, {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0},
};
// The rows add up to 10, 162, 648, 648, 162 and 10. The divisor must follow any change to the
// table, or flat areas would drift: 200 * 1640 / 1640 stays 200.
constexpr std::int32_t kWeightSum = 1640;

// Evaluated at compile time, so a table that is not its own mirror image stops the build instead
// of giving one-tile grey levels different values from wider ones.
constexpr bool KernelIsSymmetric() {
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            if (kWeights[j][i] != kWeights[5 - j][i] || kWeights[j][i] != kWeights[j][5 - i]) return false;
    return true;
}
static_assert(KernelIsSymmetric(), "the grey rows pair rows and columns as mirror images");

inline std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Integer formats: sums in integers, divided and truncated, limited to the maximum.
void ReduceIntegers(TiledImage& image, int level, const Rect32& r, int channels, std::int64_t maximum) {
    const LevelSize& s = image.levels[level];
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::int32_t rows[6];
        // At the top edge y = 0 asks for rows -2 to 3 and gets 0, 0, 0, 1, 2, 3: the edge row
        // takes over the weights of the absent rows, and the divisor stays right.
        for (int j = 0; j < 6; ++j) rows[j] = Clamp(2 * y - 2 + j, 0, s.maxY);
        for (std::int32_t x = r.left; x < r.right; ++x) {
            std::int32_t cols[6];
            for (int i = 0; i < 6; ++i) cols[i] = Clamp(2 * x - 2 + i, 0, s.maxX);
            std::int64_t sums[4] = {0, 0, 0, 0};
            for (int j = 0; j < 6; ++j) {
                for (int i = 0; i < 6; ++i) {
                    const std::int32_t w = kWeights[j][i];
                    if (w == 0) continue;
                    std::int32_t c[4];
                    GetPixel(image, cols[i], rows[j], level, c);
                    for (int k = 0; k < channels; ++k) sums[k] += static_cast<std::int64_t>(c[k]) * w;
                }
            }
            std::int32_t out[4] = {0, 0, 0, 0};
            for (int k = 0; k < channels; ++k) {
                // The division drops the remainder, so a mean of 199.9 becomes 199. A maximum of 0
                // means no limit; with 32768, a mean of 40000 is stored as 32768.
                std::int64_t v = sums[k] / kWeightSum;
                if (maximum > 0 && v > maximum) v = maximum;
                out[k] = static_cast<std::int32_t>(v);
            }
            PutPixel(image, x, y, level + 1, out[0], out[1], out[2], out[3]);
        }
    }
}

// 8-bit grey: the same sums. Where a level is one tile across, each output
// row takes its six source rows once: the kernel is symmetric, so the rows
// are paired (first with last, second with fifth, third with fourth) and each
// source column's pairs weighted for the three column weights once, then every
// output pixel adds the six columns it spans. Integer sums, so the order
// changes nothing.
void ReduceGrey8Rows(TiledImage& image, int level, const Rect32& r) {
    const LevelSize& s = image.levels[level];
    // Room for kImageTileSize + 2 output pixels, since n of them need 2n + 4 source columns: two
    // each, plus two more on either side. This rests on the rectangle being clipped to a level no
    // wider than a tile.
    constexpr int kColumns = 2 * kImageTileSize + 8;
    std::int32_t outer[kColumns], middle[kColumns], inner[kColumns];  // the column weights 0 and 5, 1 and 4, 2 and 3
    const std::int32_t firstColumn = 2 * r.left - 2;
    const int columns = 2 * (r.right - r.left) + 4;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* rows[6];
        // The address of column 0 serves the whole row only because the level is one tile across.
        for (int j = 0; j < 6; ++j) rows[j] = PixelAddress(image, 0, Clamp(2 * y - 2 + j, 0, s.maxY), level);
        const auto column = [&](int i, std::int32_t c) {
            const std::int32_t a = rows[0][c] + rows[5][c], b = rows[1][c] + rows[4][c], d = rows[2][c] + rows[3][c];
            outer[i] = a * kWeights[0][0] + b * kWeights[1][0] + d * kWeights[2][0];
            middle[i] = a * kWeights[0][1] + b * kWeights[1][1] + d * kWeights[2][1];
            inner[i] = a * kWeights[0][2] + b * kWeights[1][2] + d * kWeights[2][2];
        };
        // The columns inside the level, then those beyond its edges, which repeat the edge.
        const int from = std::clamp(-firstColumn, 0, columns), to = std::clamp(s.maxX + 1 - firstColumn, from, columns);
        // With r.left = 0, r.right = 4 and maxX = 7, firstColumn is -2 and columns is 12, so from
        // = 2 and to = 10: entries 0 and 1 repeat column 0, entries 10 and 11 repeat column 7.
        for (int i = from; i < to; ++i) column(i, firstColumn + i);
        for (int i = 0; i < from; ++i) column(i, 0);
        for (int i = to; i < columns; ++i) column(i, s.maxX);
        std::uint8_t* out = PixelAddress(image, r.left, y, level + 1);
        // Here x counts from r.left, so entry 2x is the first column of the pixel's window.
        // Neighbouring windows share four of their six columns, which is the work the three arrays
        // save.
        for (std::int32_t x = 0; x < r.right - r.left; ++x) {
            const int i = 2 * x;
            const std::int32_t sum =
                outer[i] + middle[i + 1] + inner[i + 2] + inner[i + 3] + middle[i + 4] + outer[i + 5];
            const std::int32_t v = sum / kWeightSum;
            out[x] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
        }
    }
}

// 8-bit grey: the same sums, reading the six source rows straight from the
// tiles whenever the six columns lie inside one tile.
void ReduceGrey8(TiledImage& image, int level, const Rect32& r) {
    const LevelSize& s = image.levels[level];
    if (s.width <= kImageTileSize) return ReduceGrey8Rows(image, level, r);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::int32_t rows[6];
        for (int j = 0; j < 6; ++j) rows[j] = Clamp(2 * y - 2 + j, 0, s.maxY);
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const std::int32_t first = 2 * x - 2;
            std::int32_t sum = 0;
            // The mask gives the position within 512 columns, and 506 + 5 = 511 is the last that
            // fits. A window starting at 506 is read through one pointer per row; one starting at
            // 508 would cross into the next tile and is fetched pixel by pixel, as are windows
            // over an edge.
            if (first >= 0 && first + 5 <= s.maxX && (first & 511) <= 506) {
                for (int j = 0; j < 6; ++j) {
                    const std::uint8_t* p = PixelAddress(image, first, rows[j], level);
                    const std::int32_t* w = kWeights[j];
                    sum += p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] * w[3] + p[4] * w[4] + p[5] * w[5];
                }
            } else {
                for (int j = 0; j < 6; ++j)
                    for (int i = 0; i < 6; ++i)
                        sum += *PixelAddress(image, Clamp(first + i, 0, s.maxX), rows[j], level) * kWeights[j][i];
            }
            std::int32_t v = sum / kWeightSum;
            if (v > 255) v = 255;
            PutPixel(image, x, y, level + 1, v, 0, 0, 0);
        }
    }
}

// Limited to 65535 above but not below, so negative means pass through. Float rounding depends on
// the order of additions, so reordering the loops can change the last bits.
void ReduceFloats(TiledImage& image, int level, const Rect32& r, int channels) {
    const LevelSize& s = image.levels[level];
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) {
            float sums[4] = {0, 0, 0, 0};
            for (int j = 0; j < 6; ++j) {
                for (int i = 0; i < 6; ++i) {
                    const std::int32_t w = kWeights[j][i];
                    // Skipping is not just quicker: an infinite corner pixel times 0 would be NaN
                    // and spoil the sum.
                    if (w == 0) continue;
                    float c[4];
                    GetPixelF(image, Clamp(2 * x - 2 + i, 0, s.maxX), Clamp(2 * y - 2 + j, 0, s.maxY), level, c);
                    for (int k = 0; k < channels; ++k) sums[k] += c[k] * static_cast<float>(w);
                }
            }
            float out[4] = {0, 0, 0, 0};
            for (int k = 0; k < channels; ++k) out[k] = std::min(sums[k] / static_cast<float>(kWeightSum), 65535.0f);
            PutPixelF(image, x, y, level + 1, out);
        }
    }
}

// Three signed 16-bit channels: the mean of the 2 x 2 block below the pixel.
void ReduceSigned(TiledImage& image, int level, const Rect32& r) {
    const LevelSize& s = image.levels[level];
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) {
            std::int32_t sums[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    std::int32_t c[4];
                    // In a level one pixel high both rows clamp to row 0, so each pixel counts
                    // twice and dividing by 4 still gives the mean.
                    GetPixel(image, Clamp(2 * x + i, 0, s.maxX), Clamp(2 * y + j, 0, s.maxY), level, c);
                    for (int k = 0; k < 3; ++k) sums[k] += c[k];
                }
            }
            // Division rounds toward zero, so sums of 7 and -7 give 1 and -1; a right shift would
            // turn -7 into -2.
            PutPixel(image, x, y, level + 1, sums[0] / 4, sums[1] / 4, sums[2] / 4, 0);
        }
    }
}

}  // namespace

void ReduceLevelJob(TiledImage& image, int level, const Rect32& rectangle) {
    if (IsEmpty(image) || level < 0 || level + 1 > image.coarsestLevel) return;
    const LevelSize& next = image.levels[level + 1];
    Rect32 r = rectangle;
    // The grey routines write or read through raw pointers and rely on this clipping. Right and
    // bottom are exclusive, so a rectangle wholly outside ends up empty and returns.
    r.top = std::max(r.top, 0);
    r.left = std::max(r.left, 0);
    r.right = std::min(r.right, next.width);
    r.bottom = std::min(r.bottom, next.height);
    if (r.top >= r.bottom || r.left >= r.right) return;
    // A format without a case leaves level + 1 untouched.
    switch (image.format) {
        case kGrey8: ReduceGrey8(image, level, r); break;
        case kGrey16:
        case kSingle16: ReduceIntegers(image, level, r, 1, 0); break;
        case kRgba8: ReduceIntegers(image, level, r, 4, 255); break;
        case kRgba16: ReduceIntegers(image, level, r, 4, 32768); break;
        case kFloat32: ReduceFloats(image, level, r, 1); break;
        case kRgbaFloat: ReduceFloats(image, level, r, 4); break;
        case kSigned16x3: ReduceSigned(image, level, r); break;
    }
}

}  // namespace orbivane
