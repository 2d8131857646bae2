/*
 * Redraws one image into a rectangle of another by sampling the source's pyramid at a level that
 * suits the change in width. CopyOrResampleImage first tries a plain tile copy and falls back to
 * ResampleImage, which writes level 0 of the destination only.
 */
#include "procgen/resample.h"
#include "procgen/exact_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "procgen/image_sampler.h"

namespace orbivane {

void ResampleImage(const TiledImage& source, TiledImage& destination, const Rect32& sourceRect,
                   const Rect32& destinationRect, float bias) {
    const std::int32_t dw = destinationRect.right - destinationRect.left;
    const std::int32_t dh = destinationRect.bottom - destinationRect.top;
    const std::int32_t sw = sourceRect.right - sourceRect.left;
    if (dw <= 0 || dh <= 0 || sw <= 0 || IsEmpty(source) || IsEmpty(destination)) return;
    // A source width of 2048 onto 256 gives log2(8) = 3; with bias 0.5, t = 2.5, so level 2 and
    // fraction 0.5. Heights play no part.
    float t = static_cast<float>(exact::Log2(static_cast<double>(sw) / dw)) - bias;
    // Written as a negated test so that NaN also becomes 0, as does enlargement, where the
    // logarithm is negative.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > static_cast<float>(source.coarsestLevel)) t = static_cast<float>(source.coarsestLevel);
    const int level = static_cast<int>(t);
    const float fraction = t - static_cast<float>(level);
    const bool isFloat = destination.format == kRgbaFloat || destination.format == kFloat32;
    for (std::int32_t r = 0; r < dh; ++r) {
        // Samples sit at pixel centres and span the whole source, whatever sourceRect holds: four
        // columns give u = 0.125, 0.375, 0.625 and 0.875.
        const float v = (static_cast<float>(r) + 0.5f) / static_cast<float>(dh);
        for (std::int32_t c = 0; c < dw; ++c) {
            const float u = (static_cast<float>(c) + 0.5f) / static_cast<float>(dw);
            float s[4];
            SampleFiltered(source, level, fraction, u, v, s);
            if (isFloat) {
                // Float destinations keep the filter's slight overshoot.
                PutPixelF(destination, destinationRect.left + c, destinationRect.top + r, 0, s);
            } else {
                for (float& channel : s) channel = std::clamp(channel, 0.0f, 1.0f);
                PutPixelNormalised(destination, destinationRect.left + c, destinationRect.top + r, 0, s);
            }
        }
    }
}

void CopyOrResampleImage(const TiledImage& source, TiledImage& destination) {
    if (IsEmpty(source) || IsEmpty(destination)) return;
    const LevelSize& a = source.levels[0];
    const LevelSize& b = destination.levels[0];
    if (a.width == b.width && a.height == b.height && source.format == destination.format &&
        source.tiles.size() == destination.tiles.size()) {
        for (std::size_t i = 0; i < source.tiles.size(); ++i) {
            const ImageTile& from = source.tiles[i];
            // A source tile without pixels is skipped, so the destination tile keeps what it held.
            if (!from.pixels) continue;
            std::memcpy(destination.tiles[i].pixels.get(), from.pixels.get(),
                        static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height) *
                            static_cast<std::size_t>(source.bytesPerPixel));
        }
        // The tiles were copied as they stand, so the flag must go with them.
        destination.pyramidBuilt = source.pyramidBuilt;
        return;
    }
    // Equal widths in different formats give t = -0.5, raised to 0, so level 0 is sampled.
    ResampleImage(source, destination, Rect32{0, 0, a.height, a.width}, Rect32{0, 0, b.height, b.width}, 0.5f);
}

}  // namespace orbivane
