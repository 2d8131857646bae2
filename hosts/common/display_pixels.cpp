// Linux: the platform context is the plug-in window's DisplaySurface.
#include "hosts/common/display_pixels.h"

#include "hostapi/display_surface.h"

namespace orbivane::host {

using namespace hostapi;

// Paints straight into the surface's 32-bit pixels. ReadablePart rejects an unreadable map and
// bounds the source, the loop limits are then cut to the surface, and PixelOf fetches each colour.
// When nothing is left to draw, the loops do not run and the answer is still kNoErr.
extern "C" OSErr HostDisplayPixels(const PSPixelMap* source, const Rect32* sourceRect, std::int32_t destinationRow,
                                   std::int32_t destinationColumn, void* platformContext) {
    auto* surface = static_cast<DisplaySurface*>(platformContext);
    Rect32 part{};
    if (!ReadablePart(source, sourceRect, part) || surface == nullptr || surface->pixels == nullptr)
        return kFilterBadParameters;
    // The source rectangle's corner lands on the destination; its part inside the bounds is drawn.
    const std::int32_t rowShift = destinationRow - sourceRect->top;
    const std::int32_t columnShift = destinationColumn - sourceRect->left;
    // The surface's edges are taken back into source coordinates. A destination row of -5 for a
    // source top of 0 gives rowShift -5, so drawing starts at source row 5, on surface row 0.
    const std::int32_t top = std::max(part.top, -rowShift), bottom = std::min(part.bottom, surface->height - rowShift);
    const std::int32_t left = std::max(part.left, -columnShift);
    const std::int32_t right = std::min(part.right, surface->width - columnShift);
    for (std::int32_t y = top; y < bottom; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(surface->pixels) +
                                                     static_cast<std::ptrdiff_t>(y + rowShift) * surface->rowBytes);
        for (std::int32_t x = left; x < right; ++x) {
            std::uint8_t rgb[3];
            PixelOf(*source, x, y, rgb);
            out[x + columnShift] = 0xFF000000u | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
        }
    }
    return kNoErr;
}

}  // namespace orbivane::host
