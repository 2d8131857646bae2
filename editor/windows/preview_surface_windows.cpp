/*
 * Holds the preview's pixels in a surface that grows but does not shrink, and turns pixels into
 * thumbnails or thumbnails into pixels. Prepare comes before the host draws, Drawn records how
 * much was drawn, and Thumbnail depends on both.
 */
#include "editor/windows/preview_surface_windows.h"

#include <algorithm>

#include "editor/windows/thumbnails_windows.h"

namespace orbivane::editor {

bool PreviewSurface::Prepare(int width, int height) {
    const int w = std::max(width, surface_.Width()), h = std::max(height, surface_.Height());
    if (w == surface_.Width() && h == surface_.Height() && !surface_.Empty()) return true;
    // Growing discards the old pixels, so nothing counts as drawn until the host reports again.
    drawnWidth_ = drawnHeight_ = 0;
    if (!surface_.Resize(std::max(w, kViewMaxWidth), std::max(h, kViewMaxHeight))) return false;
    std::fill_n(surface_.Pixels(), static_cast<std::size_t>(surface_.Width()) * surface_.Height(), 0xFFFFFFFFu);
    return true;
}

SettingsThumbnail PreviewSurface::Thumbnail(const PreviewView& view) const {
    if (surface_.Empty() || drawnWidth_ <= 0 || view.width <= 0) return SettingsThumbnail{};
    // The surface holds the view at the screen's density.
    GdiFlush();
    // The stride here is in bytes, four to a pixel.
    const BgraSurface pixels{reinterpret_cast<const std::uint8_t*>(surface_.Pixels()), surface_.Width(),
                             surface_.Height(), static_cast<std::ptrdiff_t>(surface_.Width()) * 4};
    // Device pixels per view pixel: 900 drawn for a view 600 wide gives 1.5.
    return CaptureThumbnailWindows(pixels, view, static_cast<double>(drawnWidth_) / view.width);
}

bool LoadSettingsThumbnail(const std::string& path, int side, DibSurface& into) {
    if (path.empty() || side <= 0) return false;
    const BgraPicture picture = ThumbnailOfWindows(path);
    // A file without a picture leaves the target as it was; a failed Resize leaves it empty.
    if (picture.Empty() || !into.Resize(side, side)) return false;
    ResamplePixels(reinterpret_cast<const std::uint32_t*>(picture.pixels.data()), picture.width, picture.width,
                   picture.height, into.Pixels(), side, side, side);
    return true;
}

}  // namespace orbivane::editor
