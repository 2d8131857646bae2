// The host's display-pixels service: an 8-bit grey or RGB pixel map (planar or
// interleaved, as its byte steps say) drawn with the source rectangle's top
// left at (destinationRow, destinationColumn) of the platform context, clipped
// to it. The context is, on Windows, a device context (an HDC: the pixels go
// through a BGR device-independent bitmap); elsewhere the plug-in window's
// hostapi::DisplaySurface. Only the part of the source rectangle inside the
// map's bounds is read.
#pragma once

#include <algorithm>
#include <cstdint>

#include "hostapi/filter_record.h"

namespace orbivane::host {

extern "C" hostapi::OSErr HostDisplayPixels(const hostapi::PSPixelMap* source, const hostapi::Rect32* sourceRect,
                                            std::int32_t destinationRow, std::int32_t destinationColumn,
                                            void* platformContext);

// What both platforms check: a map the service can read (8-bit grey or RGB,
// with pixels) and the part of the source rectangle inside its bounds (empty
// when none is). False for a map it cannot show.
inline bool ReadablePart(const hostapi::PSPixelMap* source, const hostapi::Rect32* sourceRect, hostapi::Rect32& part) {
    if (source == nullptr || sourceRect == nullptr || source->baseAddr == nullptr) return false;
    if (source->imageMode != hostapi::kModeGrayScale && source->imageMode != hostapi::kModeRGBColor) return false;
    part.top = std::max(sourceRect->top, source->bounds.top);
    part.left = std::max(sourceRect->left, source->bounds.left);
    part.bottom = std::min(sourceRect->bottom, source->bounds.bottom);
    part.right = std::min(sourceRect->right, source->bounds.right);
    if (part.bottom < part.top) part.bottom = part.top;
    if (part.right < part.left) part.right = part.left;
    return true;
}

// The red, green and blue of the map's pixel at (x, y), in its bounds' coordinates.
inline void PixelOf(const hostapi::PSPixelMap& map, std::int32_t x, std::int32_t y, std::uint8_t rgb[3]) {
    const auto* p = static_cast<const std::uint8_t*>(map.baseAddr) +
                    static_cast<std::ptrdiff_t>(y - map.bounds.top) * map.rowBytes +
                    static_cast<std::ptrdiff_t>(x - map.bounds.left) * map.colBytes;
    const bool grey = map.imageMode == hostapi::kModeGrayScale;
    rgb[0] = p[0];
    rgb[1] = grey ? p[0] : p[map.planeBytes];
    rgb[2] = grey ? p[0] : p[2 * static_cast<std::ptrdiff_t>(map.planeBytes)];
}

}  // namespace orbivane::host
