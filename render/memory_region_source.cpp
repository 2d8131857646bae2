/*
 * Hands out a rectangle of an in-memory image as pointers and row strides. Fetch shifts the
 * rectangle by the pan, then either points straight into the image or fills copy_ and points
 * there. In both cases input and output are the same memory. The next copying Fetch refills copy_,
 * so a copied region's pointers must not be kept beyond it.
 */
#include "render/memory_region_source.h"

#include <cstring>

namespace orbivane {

MemoryRegionSource::MemoryRegionSource(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                       std::int32_t pixelBytes, std::int32_t rowBytes, std::int32_t zoom,
                                       std::int32_t panX, std::int32_t panY)
    : pixels_(pixels),
      width_(width),
      height_(height),
      pixelBytes_(pixelBytes),
      rowBytes_(rowBytes),
      zoom_(zoom > 1 ? zoom : 1),
      panX_(panX),
      panY_(panY) {}

Status MemoryRegionSource::Fetch(const Rect32& rect, HostRegion& region) {
    region = HostRegion{};
    const std::int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // An empty or inverted rectangle is not an error: the region stays at its defaults.
    if (w <= 0 || h <= 0) return Status::Ok;
    // The view's offset in render pixels, as a host applies it.
    const std::int32_t dx = panX_ / zoom_, dy = panY_ / zoom_;
    const Rect32 r{rect.top + dy, rect.left + dx, rect.bottom + dy, rect.right + dx};
    // r counts reduced pixels, so its far edges are scaled by the zoom before they are compared
    // with the image size.
    const bool inside = r.left >= 0 && r.top >= 0 && r.right * zoom_ <= width_ && r.bottom * zoom_ <= height_;
    if (zoom_ == 1 && inside) {
        std::uint8_t* first = pixels_ + static_cast<std::ptrdiff_t>(r.top) * rowBytes_ +
                              static_cast<std::ptrdiff_t>(r.left) * pixelBytes_;
        region.in = first;
        region.inRowBytes = rowBytes_;
        region.out = first;
        region.outRowBytes = rowBytes_;
        region.outRect = rect;
        return Status::Ok;
    }
    const std::int32_t copyRow = w * pixelBytes_;
    // The fill matters: the loop skips pixels outside the image, and those stay 0.
    copy_.assign(static_cast<std::size_t>(copyRow) * static_cast<std::size_t>(h), 0);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // At zoom 2 with r.left 3, column x = 1 reads image column 8.
            const std::int32_t sx = (r.left + x) * zoom_, sy = (r.top + y) * zoom_;
            if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
            std::memcpy(
                copy_.data() + static_cast<std::ptrdiff_t>(y) * copyRow + x * pixelBytes_,
                pixels_ + static_cast<std::ptrdiff_t>(sy) * rowBytes_ + static_cast<std::ptrdiff_t>(sx) * pixelBytes_,
                static_cast<std::size_t>(pixelBytes_));
        }
    region.in = copy_.data();
    region.inRowBytes = copyRow;
    region.out = copy_.data();
    region.outRowBytes = copyRow;
    region.outRect = rect;
    return Status::Ok;
}

}  // namespace orbivane
