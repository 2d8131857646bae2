/*
 * Puts a finished tile's shaded pixels into memory, either the host's output buffer or the
 * editor's preview. Both sinks take the same path: fetch the region for the tile's rectangle, stop
 * if that is refused, then run one loop over the rectangle. In each loop a cell's colour goes
 * through OutputColour and then the mask, with the checkerboard between them for the preview.
 * Region pointers start at the tile's first pixel, so their offsets are relative to the rectangle,
 * while preview offsets use image coordinates directly.
 */
#include "render/tile_output.h"

#include <algorithm>
#include <cmath>

#include "procgen/float_to_int.h"

namespace orbivane {
namespace {

// Right and bottom are exclusive: left 0 and right 4 admit x from 0 to 3, and an empty rectangle
// admits nothing.
bool Inside(const Rect32& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

Colour4 SourcePixel(const HostRegion& region, const SampleLayout& layout, const Rect32& rect, std::int32_t x,
                    std::int32_t y) {
    // Without a source the result is opaque black, so modes that read the source need no null
    // check of their own.
    if (region.in == nullptr) return Colour4{0.0f, 0.0f, 0.0f, 1.0f};
    return ReadBufferPixel(
        region.in + static_cast<std::ptrdiff_t>(x - rect.left) * static_cast<std::ptrdiff_t>(layout.PixelBytes()) +
            static_cast<std::ptrdiff_t>(y - rect.top) * region.inRowBytes,
        layout);
}

// Maps mask bytes 0..255 to 0..1. Byte 255 comes out as exactly 1.0f after rounding, so a fully
// selected pixel passes the `mask < 1.0f` test below as unmasked.
float MaskAt(const HostRegion& region, const Rect32& rect, std::int32_t x, std::int32_t y) {
    if (region.mask == nullptr) return 1.0f;
    return region.mask[static_cast<std::ptrdiff_t>(y - rect.top) * region.maskRowBytes + (x - rect.left)] *
           (1.0f / 255.0f);
}

Colour4 ShadedColour(const PixelCell& cell) {
    const float* c = &cell.v[kOutputColour];
    return Colour4{c[0], c[1], c[2], c[3]};
}

}  // namespace

void WriteTileToHost(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                     const OutputStyle& style) {
    const Rect32& rect = tile.imageRect;
    // With no output buffer nothing is written, and HostImageSink still reports Ok.
    if (region.out == nullptr) return;
    const std::size_t pixelBytes = layout.PixelBytes();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            // The tile may reach past the area the host lets us write, so this test comes before
            // any work on the pixel.
            if (!Inside(region.outRect, x, y)) continue;
            const PixelCell& cell = tile.At(x, y);
            PrefetchCellAhead<0>(cell, 16);  // written on another processor
            // The source pixel is read only where the mode or a partial mask needs it.
            const float mask = MaskAt(region, rect, x, y);
            const bool readSource = style.ReadsSource() || mask < 1.0f;
            const Colour4 source = readSource ? SourcePixel(region, layout, rect, x, y) : Colour4{};
            Colour4 colour = OutputColour(ShadedColour(cell), source, style, &cell.v[kOutputWords]);
            colour = MaskBlend(colour, source, mask);
            WriteBufferPixel(region.out +
                                 static_cast<std::ptrdiff_t>(x - rect.left) * static_cast<std::ptrdiff_t>(pixelBytes) +
                                 static_cast<std::ptrdiff_t>(y - rect.top) * region.outRowBytes,
                             colour, layout);
        }
    }
}

void WriteTileToPreview(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                        const OutputStyle& style, const PreviewBuffer& preview) {
    if (preview.pixels == nullptr) return;
    const Rect32& rect = tile.imageRect;
    // Bytes in one plane, which is also the step between planes: for 100 x 50, green starts at
    // 5000 and blue at 10000.
    const std::size_t plane = static_cast<std::size_t>(preview.width) * static_cast<std::size_t>(preview.height);
    // Clamping before the cast makes out-of-range colours saturate: 1.2 scales to 306 and is
    // stored as 255.
    const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(RoundHalfAway(v * 255.0f), 0.0f, 255.0f));
    };
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            const PixelCell& cell = tile.At(x, y);
            // The checkerboard replaces the source unless the mode reads it first.
            Colour4 source = style.ReadsSource() ? SourcePixel(region, layout, rect, x, y) : Colour4{};
            Colour4 colour = OutputColour(ShadedColour(cell), source, style, &cell.v[kOutputWords]);
            // Has to come before MaskBlend, which mixes the result with `source` as this call
            // leaves it.
            colour = OverCheckerboard(colour, x, y, source);
            colour = MaskBlend(colour, source, MaskAt(region, rect, x, y));
            // Must precede the address below, where a negative coordinate cast to size_t would
            // become a huge offset.
            if (x < 0 || y < 0 || x >= preview.width || y >= preview.height) continue;
            std::uint8_t* base = preview.pixels + static_cast<std::size_t>(x) +
                                 static_cast<std::size_t>(y) * static_cast<std::size_t>(preview.width);
            // A preview with fewer than three planes receives green alone, in its first plane.
            if (preview.planes < 3) {
                base[0] = byte(colour.g);
            } else {
                base[0] = byte(colour.r);
                base[plane] = byte(colour.g);
                base[2 * plane] = byte(colour.b);
            }
        }
    }
}

Status HostImageSink::TakeTile(const FinishedTile& tile) {
    HostRegion region;
    // The host's buffers are not valid after a refusal: neither this tile nor any later one is written.
    if (const Status result = source_.Fetch(tile.imageRect, region); !IsOk(result)) return result;
    WriteTileToHost(tile, region, layout_, style_);
    return Status::Ok;
}

Status PreviewSink::TakeTile(const FinishedTile& tile) {
    HostRegion region;
    // Needed although nothing goes to the host's output here: the source pixels and the mask come
    // from the region.
    if (const Status result = source_.Fetch(tile.imageRect, region); !IsOk(result)) return result;
    WriteTileToPreview(tile, region, layout_, style_, preview_);
    return Status::Ok;
}

}  // namespace orbivane
