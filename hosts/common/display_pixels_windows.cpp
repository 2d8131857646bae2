// Windows: the platform context is a device context. The visible part (the
// source's part inside the map's bounds, cut to the context's clip box) is
// converted to a top-down 24-bit BGR bitmap and drawn one to one.
#include <windows.h>

#include <new>
#include <vector>

#include "hosts/common/display_pixels.h"

namespace orbivane::host {

using namespace hostapi;

// Turns the visible source pixels into a temporary bitmap and hands it to GDI in one call. The
// part is cut to the bounds and the clip box before anything is allocated, so a large map with a
// small visible part costs only that part. An empty part is a success with nothing drawn; a bad
// map or context, lack of memory and a failed draw each give an error.
extern "C" OSErr HostDisplayPixels(const PSPixelMap* source, const Rect32* sourceRect, std::int32_t destinationRow,
                                   std::int32_t destinationColumn, void* platformContext) {
    const auto dc = static_cast<HDC>(platformContext);
    Rect32 part{};
    if (!ReadablePart(source, sourceRect, part) || dc == nullptr) return kFilterBadParameters;
    const DWORD type = GetObjectType(dc);
    if (type != OBJ_DC && type != OBJ_MEMDC) return kFilterBadParameters;
    const std::int32_t rowShift = destinationRow - sourceRect->top;
    const std::int32_t columnShift = destinationColumn - sourceRect->left;
    RECT clip{};
    const int region = GetClipBox(dc, &clip);
    if (region == NULLREGION) return kNoErr;
    if (region != ERROR) {
        // The clip box is in destination coordinates, so the shifts are taken off to compare it
        // with the source: clip.top 20 with rowShift 5 keeps source rows from 15 on.
        part.top = std::max(part.top, static_cast<std::int32_t>(clip.top) - rowShift);
        part.bottom = std::min(part.bottom, static_cast<std::int32_t>(clip.bottom) - rowShift);
        part.left = std::max(part.left, static_cast<std::int32_t>(clip.left) - columnShift);
        part.right = std::min(part.right, static_cast<std::int32_t>(clip.right) - columnShift);
    }
    const std::int32_t width = part.right - part.left, height = part.bottom - part.top;
    if (width <= 0 || height <= 0) return kNoErr;
    // Rows of a device-independent bitmap are padded to a multiple of four bytes: width 5 needs 15
    // bytes and gets 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> bits;
    try {
        bits.resize(stride * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        // The caller is a plug-in holding a C function pointer, so the exception becomes a result
        // code here.
        return kMemFullErr;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* out = bits.data() + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < width; ++x, out += 3) {
            std::uint8_t rgb[3];
            PixelOf(*source, part.left + x, part.top + y, rgb);
            out[0] = rgb[2], out[1] = rgb[1], out[2] = rgb[0];
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int drawn = StretchDIBits(dc, part.left + columnShift, part.top + rowShift, width, height, 0, 0, width,
                                    height, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    return drawn == 0 || drawn == static_cast<int>(GDI_ERROR) ? kFilterBadParameters : kNoErr;
}

}  // namespace orbivane::host
