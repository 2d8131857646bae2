#include "editor/windows/preview_surface_windows.h"

#include <algorithm>
#include <vector>

#include "export/picture_encoders.h"
#include "procgen/wic_picture.h"

namespace orbivane::editor {

bool PreviewSurface::Prepare(int width, int height) {
    const int w = std::max(width, surface_.Width()), h = std::max(height, surface_.Height());
    if (w == surface_.Width() && h == surface_.Height() && !surface_.Empty()) return true;
    drawnWidth_ = drawnHeight_ = 0;
    if (!surface_.Resize(std::max(w, kViewMaxWidth), std::max(h, kViewMaxHeight))) return false;
    std::fill_n(surface_.Pixels(), static_cast<std::size_t>(surface_.Width()) * surface_.Height(), 0xFFFFFFFFu);
    return true;
}

SettingsThumbnail PreviewSurface::Thumbnail(const PreviewView& view) const {
    SettingsThumbnail thumbnail;
    const int side = std::min(view.width, view.height);
    if (side < 16 || surface_.Empty() || drawnWidth_ <= 0 || view.width <= 0) return thumbnail;
    // The surface holds the view at the screen's density: the square in its own pixels.
    const double scale = static_cast<double>(drawnWidth_) / view.width;
    const int left = static_cast<int>((view.width - side) / 2 * scale);
    const int top = static_cast<int>((view.height - side) / 2 * scale);
    const int extent = static_cast<int>(side * scale);
    if (extent <= 0 || left + extent > surface_.Width() || top + extent > surface_.Height()) return thumbnail;
    GdiFlush();
    std::vector<std::uint32_t> small(128 * 128);
    ResamplePixels(surface_.Pixels() + static_cast<std::ptrdiff_t>(top) * surface_.Width() + left, surface_.Width(),
                   extent, extent, small.data(), 128, 128, 128);
    std::vector<std::uint8_t> rgb(128 * 128 * 3);
    for (std::size_t i = 0; i < small.size(); ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(small[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(small[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(small[i]);
    }
    std::string error;
    if (!EncodeJpegPicture(rgb.data(), 128, 128, 80, thumbnail.bytes, error)) return SettingsThumbnail{};
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 128;
    return thumbnail;
}

bool LoadSettingsThumbnail(const std::string& path, int side, DibSurface& into) {
    PlanetSettings ignored{};
    SettingsThumbnail thumbnail;
    if (path.empty() || side <= 0 || ReadSettingsFile(path, ignored, true, true, &thumbnail).status != 0 ||
        !thumbnail.present)
        return false;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    if (thumbnail.raw) {
        width = thumbnail.width, height = thumbnail.height;
        const std::size_t count =
            static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height));
        if (count == 0 || thumbnail.bytes.size() < count * 3) return false;
        pixels.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(thumbnail.bytes[3 * i]) << 16 |
                        static_cast<std::uint32_t>(thumbnail.bytes[3 * i + 1]) << 8 | thumbnail.bytes[3 * i + 2];
    } else {
        std::string error;
        const bool decoded = DecodeWicPicture(
            thumbnail.bytes.data(), thumbnail.bytes.size(), WicRows::kGreyOrRgb,
            [&](std::int32_t y, const std::uint8_t* samples, std::int32_t rowWidth, int components) {
                if (y == 0) width = rowWidth;
                if (rowWidth != width || y != height) return false;
                for (std::int32_t x = 0; x < rowWidth; ++x) {
                    const std::uint8_t* p = samples + static_cast<std::ptrdiff_t>(x) * components;
                    const std::uint32_t r = p[0], g = components >= 3 ? p[1] : p[0], b = components >= 3 ? p[2] : p[0];
                    pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
                }
                ++height;
                return true;
            },
            nullptr, error);
        if (!decoded || width <= 0 || height <= 0) return false;
    }
    if (!into.Resize(side, side)) return false;
    ResamplePixels(pixels.data(), width, width, height, into.Pixels(), side, side, side);
    return true;
}

}  // namespace orbivane::editor
