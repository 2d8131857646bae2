/*
 * Tests the host's rectangles, plane counts and buffer sizes by arithmetic alone, without touching
 * a pixel. Sides are taken as 64-bit differences, because the span of two 32-bit edges can exceed
 * 32 bits. RegionHoldsTile builds on BufferHolds, which is also usable for a single buffer.
 */
#include "frame/host_checks.h"

#include <algorithm>
#include <limits>

#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "parallel/worker_pool.h"

namespace orbivane {
namespace {

constexpr std::int64_t kMost32 = std::numeric_limits<std::int32_t>::max();

std::int64_t Width(const Rect32& r) { return std::int64_t{r.right} - r.left; }
std::int64_t Height(const Rect32& r) { return std::int64_t{r.bottom} - r.top; }
std::int64_t Tiles(std::int64_t length) { return (length + kRenderTileSize - 1) / kRenderTileSize; }

}  // namespace

// A width of 512 gives 1032 + 128 * 516 = 67080 bytes.
std::int64_t BufferSpaceFor(std::int64_t width) { return 1032 + 128 * (width + 4); }

bool FilterRectUsable(const Rect32& filter) {
    // Each side leaves room for the step of a tile past its last pixel.
    const std::int64_t longest = kMost32 - kRenderTileSize;
    const std::int64_t w = Width(filter), h = Height(filter);
    // Bounding the sides first keeps the products below within 64 bits.
    if (w < 0 || h < 0 || w > longest || h > longest) return false;
    return BufferSpaceFor(w) <= kMost32 && Tiles(w) * Tiles(h) <= kMost32;
}

bool TransparencySampleUsable() {
    if (!HasEditableTransparency()) return true;
    const std::int16_t sample = CurrentFilterRecord->inLayerPlanes;
    const std::int16_t colours = IsGreyPixel() ? 1 : 3;
    // With RGB and 4 planes only sample 3 passes: 0 to 2 are colours and 4 is past the pixel.
    return sample >= colours && sample < CurrentFilterRecord->planes;
}

bool MapSetPlanesUsable(MapSet set) {
    OutputMode modes[kOutputModeCount];
    const int count = MapSetModes(set, modes);
    int planes = 0;
    for (int k = 0; k < count; ++k) planes += MapColourPlanes(TraitsOf(modes[k])) + (HasEditableTransparency() ? 1 : 0);
    return count > 0 && CurrentFilterRecord->planes == planes;
}

bool BufferHolds(const Rect32& rect, std::int32_t rowBytes, std::int64_t columns, std::int64_t rows,
                 std::int64_t pixelBytes) {
    // An empty area needs no memory, so it passes whatever the rectangle or row size.
    if (columns <= 0 || rows <= 0) return true;
    return columns <= Width(rect) && rows <= Height(rect) && columns * pixelBytes <= rowBytes;
}

bool RegionHoldsTile(const Rect32& tile, const HostRegion& region, std::int64_t pixelBytes) {
    const std::int64_t w = Width(tile), h = Height(tile);
    if (region.in != nullptr && !BufferHolds(GetInRect(), region.inRowBytes, w, h, pixelBytes)) return false;
    if (region.mask != nullptr) {
        // A mask the module did not ask for comes without a rectangle of its own.
        const Rect32 any{0, 0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
        const bool asked = CurrentFilterRecord->haveMask != 0;
        if (!BufferHolds(asked ? GetMaskRect() : any, region.maskRowBytes, w, h, 1)) return false;
    }
    if (region.out == nullptr) return true;
    // The sinks write the tile's pixels inside the output rectangle, each where
    // it lies from the tile's first pixel.
    const Rect32& o = region.outRect;
    const std::int64_t right = std::min(tile.right, o.right), bottom = std::min(tile.bottom, o.bottom);
    if (right <= std::max(tile.left, o.left) || bottom <= std::max(tile.top, o.top)) return true;
    // Columns count from the tile's left edge, not the overlap's. For a tile from 0 to 64, an
    // output rectangle from 0 to 40 must hold 40 columns; one from 10 to 64 is refused, as 64
    // columns exceed its 54.
    return BufferHolds(o, region.outRowBytes, right - tile.left, bottom - tile.top, pixelBytes);
}

}  // namespace orbivane
