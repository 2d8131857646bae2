/*
 * Turns finished tiles into bytes, either in the host's pixel format or as 8-bit preview planes,
 * by one of two routes. On the direct route TakeTile fetches the host's buffers, then each pixel
 * is coloured, masked and stored in one go. On the split route the Convert functions fill a
 * samples vector without touching the host, and TakeTile later copies those bytes, going back to
 * the source where a mask selects a pixel in part. The tile's finishedOnWorker flag picks the
 * route, and both are meant to show the same picture, so a change to one needs its match in the
 * other. The top row has to be converted first, because it sizes samples.
 */
#include "render/output/tile_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "procgen/float_to_int.h"
#include "render/output/host_samples.h"

namespace orbivane {
namespace {

// Right and bottom are exclusive: a rect with left 0 and right 16 holds x from 0 to 15, so
// neighbouring rects share no pixel.
bool Inside(const Rect32& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// x and y are image coordinates while region.in points at the tile's first pixel, so the rect's
// corner is subtracted first. The offsets are signed, which lets a negative row stride walk up
// through memory.
Colour4 SourcePixel(const HostRegion& region, const SampleLayout& layout, const Rect32& rect, std::int32_t x,
                    std::int32_t y) {
    if (region.in == nullptr) return Colour4{0.0f, 0.0f, 0.0f, 1.0f};
    return ReadBufferPixel(
        region.in + static_cast<std::ptrdiff_t>(x - rect.left) * static_cast<std::ptrdiff_t>(layout.PixelBytes()) +
            static_cast<std::ptrdiff_t>(y - rect.top) * region.inRowBytes,
        layout);
}

float MaskAt(const HostRegion& region, const Rect32& rect, std::int32_t x, std::int32_t y) {
    if (region.mask == nullptr) return 1.0f;
    // Byte 255 comes out as exactly 1.0f in float arithmetic, and the tests for mask < 1.0f rely
    // on that to tell whole selection from partial; 254 gives about 0.996.
    return region.mask[static_cast<std::ptrdiff_t>(y - rect.top) * region.maskRowBytes + (x - rect.left)] *
           (1.0f / 255.0f);
}

// One pixel of the tile through OutputColour and the mask into region.out.
inline void WriteHostPixel(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                           const OutputStyle& style, std::int32_t x, std::int32_t y) {
    const Rect32& rect = tile.imageRect;
    const OutputCell& cell = tile.At(x, y);
    // The source pixel is read only where the mode or a partial mask needs it.
    const float mask = MaskAt(region, rect, x, y);
    const bool readSource = style.ReadsSource() || mask < 1.0f;
    const Colour4 source = readSource ? SourcePixel(region, layout, rect, x, y) : Colour4{};
    Colour4 colour = OutputColour(cell, source, style);
    colour = MaskBlend(colour, source, mask);
    // The offset counts from the tile's corner, not from outRect's, since outRect limits where
    // writing is allowed and does not move the buffer's start. No bounds are tested here, so the
    // caller must have checked outRect.
    WriteBufferPixel(region.out +
                         static_cast<std::ptrdiff_t>(x - rect.left) * static_cast<std::ptrdiff_t>(layout.PixelBytes()) +
                         static_cast<std::ptrdiff_t>(y - rect.top) * region.outRowBytes,
                     colour, layout);
}

}  // namespace

void WriteTileToHost(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                     const OutputStyle& style) {
    const Rect32& rect = tile.imageRect;
    if (region.out == nullptr) return;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            // outRect may cover just part of the tile; pixels beyond it are skipped one by one,
            // whereas CopyTileToHost clips the whole row up front.
            if (!Inside(region.outRect, x, y)) continue;
            PrefetchCellAhead<0>(tile.At(x, y), 16);  // written on another processor
            WriteHostPixel(tile, region, layout, style, x, y);
        }
    }
}

// Rows are packed without padding, so row y starts at (y - rect.top) * rowBytes whatever stride
// the host uses. CopyTileToHost computes the same offsets when it reads them back.
void ConvertRowForHost(const FinishedTile& tile, std::int32_t y, const SampleLayout& layout, const OutputStyle& style,
                       std::vector<std::uint8_t>& samples) {
    const Rect32& rect = tile.imageRect;
    const std::size_t pixelBytes = layout.PixelBytes();
    const std::size_t rowBytes = static_cast<std::size_t>(rect.right - rect.left) * pixelBytes;
    // Later rows write into storage sized here, so the top row must be done before them. A tile 64
    // wide and 32 high at 4 bytes a pixel needs 256 bytes a row and 8192 in all.
    if (y == rect.top) samples.resize(rowBytes * static_cast<std::size_t>(rect.bottom - rect.top));
    std::uint8_t* out = samples.data() + static_cast<std::size_t>(y - rect.top) * rowBytes;
    // The row routine gets a pointer to the first cell and a count, so it relies on a row's cells
    // lying next to each other. Styles with mapOutside set take the pixel loop below instead.
    if (HostSampleRowApplies(layout, style) && !style.mapOutside) {
        HostSampleRow(&tile.At(rect.left, y), rect.right - rect.left, layout, style, out);
        return;
    }
    for (std::int32_t x = rect.left; x < rect.right; ++x, out += pixelBytes) {
        const OutputCell& cell = tile.At(x, y);
        // The empty colour stands in for the source, which is why callers have to rule out styles
        // that read it.
        WriteBufferPixel(out, OutputColour(cell, Colour4{}, style), layout);
    }
}

bool ConvertTileForHost(const FinishedTile& tile, const SampleLayout& layout, const OutputStyle& style,
                        std::vector<std::uint8_t>& samples) {
    // Leaves before samples is touched, so a false result means the vector still holds whatever it
    // held.
    if (style.ReadsSource()) return false;
    for (std::int32_t y = tile.imageRect.top; y < tile.imageRect.bottom; ++y)
        ConvertRowForHost(tile, y, layout, style, samples);
    return true;
}

// samples must have been made from this tile with the same layout, since its row and pixel sizes
// are worked out again here and not stored with it.
void CopyTileToHost(const FinishedTile& tile, const std::vector<std::uint8_t>& samples, const HostRegion& region,
                    const SampleLayout& layout, const OutputStyle& style) {
    const Rect32& rect = tile.imageRect;
    if (region.out == nullptr) return;
    const std::size_t pixelBytes = layout.PixelBytes();
    const std::size_t rowBytes = static_cast<std::size_t>(rect.right - rect.left) * pixelBytes;
    const Rect32& o = region.outRect;
    // Clips to the overlap once per tile: with the tile at 64 to 128 and outRect at 100 to 200,
    // columns 100 to 127 are copied, 28 pixels a row.
    const std::int32_t left = std::max(rect.left, o.left), right = std::min(rect.right, o.right);
    // With no overlap, right - left could be negative and would turn into a huge size in the
    // memcpy below.
    if (left >= right) return;
    for (std::int32_t y = std::max(rect.top, o.top); y < std::min(rect.bottom, o.bottom); ++y) {
        const std::uint8_t* in = samples.data() + static_cast<std::size_t>(y - rect.top) * rowBytes +
                                 static_cast<std::size_t>(left - rect.left) * pixelBytes;
        // Both pointers skip the same clipped pixels on the left, but this one steps by the host's
        // row stride and the other by the packed row size.
        std::uint8_t* out = region.out + static_cast<std::ptrdiff_t>(y - rect.top) * region.outRowBytes +
                            static_cast<std::ptrdiff_t>(left - rect.left) * static_cast<std::ptrdiff_t>(pixelBytes);
        if (region.mask == nullptr) {
            std::memcpy(out, in, static_cast<std::size_t>(right - left) * pixelBytes);
            continue;
        }
        // A wholly selected pixel is what the worker wrote; a partly selected
        // one blends with the source, which only this thread can read (from
        // the worker's sample when the tile's pixels were not kept: a source
        // that said it gives no mask and gave one).
        for (std::int32_t x = left; x < right; ++x, in += pixelBytes, out += pixelBytes) {
            const float mask = MaskAt(region, rect, x, y);
            if (!(mask < 1.0f)) {
                std::memcpy(out, in, pixelBytes);
            } else if (tile.pixelsKept) {
                // The kept cells still hold the unrounded values, so the pixel is coloured afresh
                // and blended before it is rounded to the host's format.
                WriteHostPixel(tile, region, layout, style, x, y);
            } else {
                // Here the colour is decoded from the stored sample, blended and stored again, so
                // it goes through the format's rounding twice.
                const Colour4 source = SourcePixel(region, layout, rect, x, y);
                WriteBufferPixel(out, MaskBlend(ReadBufferPixel(in, layout), source, mask), layout);
            }
        }
    }
}

namespace {

// Clamping comes before the cast because converting an out-of-range float to a byte is undefined
// in C++. For example 0.5 gives 127.5 and rounds to 128, while 1.2 gives 306 and is held at 255.
std::uint8_t PreviewByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(RoundHalfAway(v * 255.0f), 0.0f, 255.0f));
}

// The preview's planes: one for grey, three otherwise.
int PreviewPlanes(const PreviewBuffer& preview) { return preview.planes < 3 ? 1 : 3; }

// One pixel of the tile as the preview shows it: through OutputColour, over
// the checkerboard unless the mode reads the source, and through the mask.
Colour4 PreviewPixel(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                     const OutputStyle& style, std::int32_t x, std::int32_t y) {
    const OutputCell& cell = tile.At(x, y);
    Colour4 source = style.ReadsSource() ? SourcePixel(region, layout, tile.imageRect, x, y) : Colour4{};
    Colour4 colour = OutputColour(cell, source, style);
    // source is passed by reference as the background, and MaskBlend then blends with whatever
    // this call leaves in it, so the two steps must stay in this order.
    colour = OverCheckerboard(colour, x, y, source);
    return MaskBlend(colour, source, MaskAt(region, tile.imageRect, x, y));
}

// Preview pixels share the image's coordinates, with the origin at 0, 0. The tests for negative
// values matter because StorePreviewPixel converts x and y to unsigned, where -1 would become an
// enormous offset.
bool InPreview(const PreviewBuffer& preview, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < preview.width && y < preview.height;
}

// The colour's bytes at base in planes `plane` bytes apart: green alone, or
// red, green and blue.
void StorePreviewBytes(std::uint8_t* base, std::size_t plane, int planes, const Colour4& colour) {
    if (planes == 1) {
        // Green stands for grey here just as in WriteBufferPixel, so both outputs show the same
        // channel.
        base[0] = PreviewByte(colour.g);
    } else {
        base[0] = PreviewByte(colour.r);
        base[plane] = PreviewByte(colour.g);
        base[2 * plane] = PreviewByte(colour.b);
    }
}

// Pixel (x, y) of the preview, which must lie inside it.
void StorePreviewPixel(const PreviewBuffer& preview, std::int32_t x, std::int32_t y, const Colour4& colour) {
    // In a 200 x 100 preview a plane is 20000 bytes, so pixel (5, 2) has its red at 405, green at
    // 20405 and blue at 40405.
    const std::size_t plane = static_cast<std::size_t>(preview.width) * static_cast<std::size_t>(preview.height);
    StorePreviewBytes(preview.pixels + static_cast<std::size_t>(x) +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(preview.width),
                      plane, PreviewPlanes(preview), colour);
}

}  // namespace

void WriteTileToPreview(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                        const OutputStyle& style, const PreviewBuffer& preview) {
    if (preview.pixels == nullptr) return;
    const Rect32& rect = tile.imageRect;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y)
        for (std::int32_t x = rect.left; x < rect.right; ++x)
            if (InPreview(preview, x, y))
                StorePreviewPixel(preview, x, y, PreviewPixel(tile, region, layout, style, x, y));
}

// samples is laid out as whole planes of the tile's own size, so a row is scattered over the
// planes at the same offset in each. A 64 x 32 tile in three planes takes 3 * 2048 = 6144 bytes.
void ConvertRowForPreview(const FinishedTile& tile, std::int32_t y, const OutputStyle& style,
                          const PreviewBuffer& preview, std::vector<std::uint8_t>& samples) {
    const Rect32& rect = tile.imageRect;
    const std::size_t width = static_cast<std::size_t>(rect.right - rect.left);
    const std::size_t plane = width * static_cast<std::size_t>(rect.bottom - rect.top);
    const int planes = PreviewPlanes(preview);
    if (y == rect.top) samples.resize(plane * static_cast<std::size_t>(planes));
    std::uint8_t* out = samples.data() + static_cast<std::size_t>(y - rect.top) * width;
    for (std::int32_t x = rect.left; x < rect.right; ++x, ++out) {
        const OutputCell& cell = tile.At(x, y);
        // OverCheckerboard needs somewhere to put the square's colour, but no mask is applied
        // here, so the value is dropped.
        Colour4 background;
        // x and y are image coordinates, not tile ones, which keeps the squares aligned across
        // tile borders.
        StorePreviewBytes(out, plane, planes, OverCheckerboard(OutputColour(cell, Colour4{}, style), x, y, background));
    }
}

bool ConvertTileForPreview(const FinishedTile& tile, const OutputStyle& style, const PreviewBuffer& preview,
                           std::vector<std::uint8_t>& samples) {
    if (style.ReadsSource()) return false;
    for (std::int32_t y = tile.imageRect.top; y < tile.imageRect.bottom; ++y)
        ConvertRowForPreview(tile, y, style, preview, samples);
    return true;
}

void CopyTileToPreview(const FinishedTile& tile, const std::vector<std::uint8_t>& samples, const HostRegion& region,
                       const SampleLayout& layout, const OutputStyle& style, const PreviewBuffer& preview) {
    if (preview.pixels == nullptr) return;
    const Rect32& rect = tile.imageRect;
    const std::size_t width = static_cast<std::size_t>(rect.right - rect.left);
    const std::size_t plane = width * static_cast<std::size_t>(rect.bottom - rect.top);
    // Two plane sizes are in play: plane steps through the tile's samples and previewPlane through
    // the preview image. Mixing them up would put green and blue in the wrong place.
    const std::size_t previewPlane = static_cast<std::size_t>(preview.width) * static_cast<std::size_t>(preview.height);
    // A tile from 190 to 254 over a preview 200 wide keeps columns 190 to 199, so 10 bytes are
    // copied per row and plane.
    const std::int32_t left = std::max(rect.left, 0), right = std::min(rect.right, preview.width);
    if (left >= right) return;
    for (std::int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, preview.height); ++y) {
        const std::size_t in =
            static_cast<std::size_t>(y - rect.top) * width + static_cast<std::size_t>(left - rect.left);
        const std::size_t out =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(preview.width) + static_cast<std::size_t>(left);
        if (region.mask == nullptr) {
            for (int p = 0; p < PreviewPlanes(preview); ++p)
                std::memcpy(preview.pixels + out + p * previewPlane, samples.data() + in + p * plane,
                            static_cast<std::size_t>(right - left));
            continue;
        }
        // As for the host image: a partly selected pixel blends with the source
        // here (a source that said it gives no mask and gave one shows the
        // worker's bytes, the tile's pixels being gone).
        for (std::int32_t x = left; x < right; ++x) {
            const std::size_t i = in + static_cast<std::size_t>(x - left), o = out + static_cast<std::size_t>(x - left);
            // Colouring the pixel again needs the tile's cells, so both conditions must hold;
            // otherwise the finished bytes are copied below.
            if (MaskAt(region, rect, x, y) < 1.0f && tile.pixelsKept) {
                StorePreviewPixel(preview, x, y, PreviewPixel(tile, region, layout, style, x, y));
                continue;
            }
            for (int p = 0; p < PreviewPlanes(preview); ++p)
                preview.pixels[o + p * previewPlane] = samples[i + p * plane];
        }
    }
}

Status HostImageSink::TakeTile(const FinishedTile& tile) {
    HostRegion region;
    // The host's buffers are not valid after a refusal: neither this tile nor any later one is written.
    if (const Status result = source_.Fetch(tile.imageRect, region); !IsOk(result)) return result;
    // Both branches use the region fetched above: even finished samples need its out pointer, its
    // outRect and perhaps its mask.
    if (tile.finishedOnWorker)
        CopyTileToHost(tile, tile.cells->samples, region, layout_, style_);
    else
        WriteTileToHost(tile, region, layout_, style_);
    return Status::Ok;
}

// Uses the layout and style and leaves source_ alone, so the conversion does not depend on a
// fetched region.
bool HostImageSink::FinishOnWorker(const FinishedTile& tile, std::vector<std::uint8_t>& samples) const {
    return ConvertTileForHost(tile, layout_, style_, samples);
}

// A mask could call for a blend from the tile's cells after its rows are finished, so a source
// that may give one rules this out, as does a style that reads the source.
bool HostImageSink::FinishesRows() const { return !style_.ReadsSource() && !source_.MayGiveMask(); }

void HostImageSink::FinishRow(const FinishedTile& tile, std::int32_t y, std::vector<std::uint8_t>& samples) const {
    ConvertRowForHost(tile, y, layout_, style_, samples);
}

Status PreviewSink::TakeTile(const FinishedTile& tile) {
    HostRegion region;
    // The preview needs the fetch too, for source pixels and the mask; on an error it returns
    // before the preview is changed.
    if (const Status result = source_.Fetch(tile.imageRect, region); !IsOk(result)) return result;
    if (tile.finishedOnWorker)
        CopyTileToPreview(tile, tile.cells->samples, region, layout_, style_, preview_);
    else
        WriteTileToPreview(tile, region, layout_, style_, preview_);
    return Status::Ok;
}

bool PreviewSink::FinishOnWorker(const FinishedTile& tile, std::vector<std::uint8_t>& samples) const {
    // Without a preview buffer the conversion would be wasted work, so it is declined before
    // samples is sized.
    return preview_.pixels != nullptr && ConvertTileForPreview(tile, style_, preview_, samples);
}

bool PreviewSink::FinishesRows() const {
    // The null test matches the one in FinishOnWorker, so neither way of finishing is offered when
    // there is nothing to draw into.
    return preview_.pixels != nullptr && !style_.ReadsSource() && !source_.MayGiveMask();
}

void PreviewSink::FinishRow(const FinishedTile& tile, std::int32_t y, std::vector<std::uint8_t>& samples) const {
    ConvertRowForPreview(tile, y, style_, preview_, samples);
}

}  // namespace orbivane
