/*
 * Writes one tile into the host's out buffer or the preview. Each entry point builds a target,
 * which knows the addresses and the colour under a pixel, and clips the tile to what may be
 * written. CommitPixels then walks that span and decides per row or pixel whether to copy
 * converted bytes or to blend and store a colour. Coordinates stay in image space throughout; each
 * address function subtracts the origin of its own buffer.
 */
#include "render/output/tile_commit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace orbivane {
namespace {

// rect is the whole tile, not the clipped span, because region.in starts at the tile's first
// pixel. Without a source buffer the pixel is opaque black.
Colour4 SourcePixel(const HostRegion& region, const SampleLayout& layout, const Rect32& rect, std::int32_t x,
                    std::int32_t y) {
    if (region.in == nullptr) return Colour4{0.0f, 0.0f, 0.0f, 1.0f};
    return ReadBufferPixel(
        region.in + static_cast<std::ptrdiff_t>(x - rect.left) * static_cast<std::ptrdiff_t>(layout.PixelBytes()) +
            static_cast<std::ptrdiff_t>(y - rect.top) * region.inRowBytes,
        layout);
}

// The weight runs from 0 to 1: byte 128 gives about 0.502, and byte 255 gives 1, which lets
// CommitPixels copy the pixel instead of blending it.
float MaskAt(const HostRegion& region, const Rect32& rect, std::int32_t x, std::int32_t y) {
    if (region.mask == nullptr) return 1.0f;
    return region.mask[static_cast<std::ptrdiff_t>(y - rect.top) * region.maskRowBytes + (x - rect.left)] *
           (1.0f / 255.0f);
}

// Rectangles that do not meet give left >= right or top >= bottom rather than a normalised empty
// one, so the caller must test for that.
Rect32 Intersection(const Rect32& a, const Rect32& b) {
    return Rect32{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                  std::min(a.right, b.right)};
}

// The pixels of span (image coordinates, inside the tile) into a target, row
// by row: the converted form where there is one and the mask selects the
// pixel wholly, else the pixel finished here and blended by the mask with
// what lies under it. A target copies converted pixels (Copy), gives a
// pixel's colour and what lies under it from the finished pixel (Finished) or
// from its converted form (Converted), and stores a colour (Store).
template <class Target>
void CommitPixels(const Target& target, const FinishedTile& tile, const HostRegion& region, const Rect32& span,
                  bool converted) {
    // Copy turns right - left into an unsigned length, so a negative width would become a huge
    // memcpy. An empty row range needs no test, as the loop below then does not run.
    if (span.left >= span.right) return;
    for (std::int32_t y = span.top; y < span.bottom; ++y) {
        // Without a mask every pixel is selected wholly, so the row's whole span goes in one copy.
        if (converted && region.mask == nullptr) {
            target.Copy(span.left, span.right, y);
            continue;
        }
        for (std::int32_t x = span.left; x < span.right; ++x) {
            const float mask = MaskAt(region, tile.imageRect, x, y);
            if (converted && !(mask < 1.0f)) {
                target.Copy(x, x + 1, y);
                continue;
            }
            if (!converted) PrefetchCellAhead<0>(tile.At(x, y), 16);  // written on another processor
            Colour4 under;
            // Kept cells are preferred to the converted form, whose samples are already rounded to
            // the layout. With no converted form the cells are the only source, so the sink must
            // have asked for them to be kept.
            const Colour4 colour =
                converted && !tile.pixelsKept ? target.Converted(x, y, under) : target.Finished(x, y, under);
            // Pixels of mask 0 are not skipped: they too are stored, from the blend with what lies
            // under them.
            target.Store(x, y, MaskBlend(colour, under, mask));
        }
    }
}

// The host's out buffer: the source pixel lies under each pixel.
struct HostTarget {
    const FinishedTile& tile;
    const HostRegion& region;
    const SampleLayout& layout;
    const OutputStyle& style;
    // Null when the tile has no converted rows; Copy, In and Converted may then not be called.
    const std::uint8_t* converted;
    // rowBytes is the packed row of the converted tile; the host's rows are stepped by
    // region.outRowBytes instead, which may differ.
    std::size_t pixelBytes, rowBytes;

    // The offsets are signed, so a negative outRowBytes steps upwards through memory.
    std::uint8_t* Out(std::int32_t x, std::int32_t y) const {
        return region.out + static_cast<std::ptrdiff_t>(y - tile.imageRect.top) * region.outRowBytes +
               static_cast<std::ptrdiff_t>(x - tile.imageRect.left) * static_cast<std::ptrdiff_t>(pixelBytes);
    }
    // For a tile 64 wide with 6-byte pixels, rowBytes is 384 and the pixel 2 right and 1 down from
    // the corner is at byte 396.
    const std::uint8_t* In(std::int32_t x, std::int32_t y) const {
        return converted + static_cast<std::size_t>(y - tile.imageRect.top) * rowBytes +
               static_cast<std::size_t>(x - tile.imageRect.left) * pixelBytes;
    }
    void Copy(std::int32_t left, std::int32_t right, std::int32_t y) const {
        std::memcpy(Out(left, y), In(left, y), static_cast<std::size_t>(right - left) * pixelBytes);
    }
    Colour4 Finished(std::int32_t x, std::int32_t y, Colour4& under) const {
        under = SourcePixel(region, layout, tile.imageRect, x, y);
        return OutputColour(tile.At(x, y), under, style);
    }
    // The samples already hold the mode's result, so they are only scaled back to 0..1 and
    // OutputColour is not run again.
    Colour4 Converted(std::int32_t x, std::int32_t y, Colour4& under) const {
        under = SourcePixel(region, layout, tile.imageRect, x, y);
        return ReadBufferPixel(In(x, y), layout);
    }
    void Store(std::int32_t x, std::int32_t y, const Colour4& colour) const {
        WriteBufferPixel(Out(x, y), colour, layout);
    }
};

// The preview's planes: the checkerboard lies under each pixel.
struct PreviewTarget {
    const FinishedTile& tile;
    const HostRegion& region;
    const SampleLayout& layout;
    const OutputStyle& style;
    const PreviewBuffer& preview;
    const std::uint8_t* converted;
    int planes;
    // Bytes from one plane to the next, in the tile's form and in the preview: 4096 for a 64 x 64
    // tile, 480000 for an 800 x 600 preview.
    std::size_t tilePlane, previewPlane;

    // The preview's first byte is image pixel (0, 0), so no tile origin is subtracted. x and y
    // must not be negative, which the clipping in CommitPreviewTile ensures.
    std::size_t Out(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(preview.width) + static_cast<std::size_t>(x);
    }
    std::size_t In(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y - tile.imageRect.top) * static_cast<std::size_t>(tile.Width()) +
               static_cast<std::size_t>(x - tile.imageRect.left);
    }
    void Copy(std::int32_t left, std::int32_t right, std::int32_t y) const {
        for (int p = 0; p < planes; ++p)
            std::memcpy(preview.pixels + Out(left, y) + p * previewPlane, converted + In(left, y) + p * tilePlane,
                        static_cast<std::size_t>(right - left));
    }
    Colour4 Finished(std::int32_t x, std::int32_t y, Colour4& under) const {
        // An empty colour stands in when the style does not read the source, just as in
        // ConvertPreviewRow, so both paths finish a pixel alike.
        const Colour4 source = style.ReadsSource() ? SourcePixel(region, layout, tile.imageRect, x, y) : Colour4{};
        under = CheckerboardAt(x, y);
        return OverGrey(OutputColour(tile.At(x, y), source, style), under);
    }
    // The bytes were composited over the checkerboard when converted, hence alpha 1; under is
    // still needed for the mask's blend.
    Colour4 Converted(std::int32_t x, std::int32_t y, Colour4& under) const {
        under = CheckerboardAt(x, y);
        const std::uint8_t* in = converted + In(x, y);
        const auto unit = [](std::uint8_t v) { return static_cast<float>(v) / 255.0f; };
        if (planes == 1) return {unit(in[0]), unit(in[0]), unit(in[0]), 1.0f};
        return {unit(in[0]), unit(in[tilePlane]), unit(in[2 * tilePlane]), 1.0f};
    }
    void Store(std::int32_t x, std::int32_t y, const Colour4& colour) const {
        StorePreviewBytes(preview.pixels + Out(x, y), previewPlane, planes, colour);
    }
};

}  // namespace

void CommitHostTile(const FinishedTile& tile, const std::uint8_t* converted, const HostRegion& region,
                    const SampleLayout& layout, const OutputStyle& style) {
    if (region.out == nullptr) return;
    const std::size_t pixelBytes = layout.PixelBytes();
    const HostTarget target{
        tile, region, layout, style, converted, pixelBytes, static_cast<std::size_t>(tile.Width()) * pixelBytes};
    // Only the part of the tile inside outRect is written, while addresses still count from the
    // tile's corner.
    CommitPixels(target, tile, region, Intersection(tile.imageRect, region.outRect), converted != nullptr);
}

void CommitPreviewTile(const FinishedTile& tile, const std::uint8_t* converted, const HostRegion& region,
                       const SampleLayout& layout, const OutputStyle& style, const PreviewBuffer& preview) {
    if (preview.pixels == nullptr) return;
    const PreviewTarget target{tile,
                               region,
                               layout,
                               style,
                               preview,
                               converted,
                               PreviewPlanes(preview),
                               static_cast<std::size_t>(tile.Width()) * static_cast<std::size_t>(tile.Height()),
                               static_cast<std::size_t>(preview.width) * static_cast<std::size_t>(preview.height)};
    // Rect32 takes top, left, bottom, right, so height comes before width. A tile with columns 64
    // to 128 on a preview 100 wide is written up to column 99.
    CommitPixels(target, tile, region, Intersection(tile.imageRect, Rect32{0, 0, preview.height, preview.width}),
                 converted != nullptr);
}

}  // namespace orbivane
