// Windows only: settings files' thumbnails in the Win32 editor: decoded for
// showing (the Open dialog, the dot preview), and taken from the preview.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/preview_geometry.h"
#include "settings/settings_file.h"

namespace orbivane::editor {

// A picture as the system draws it: 32-bit BGRA rows, top down, width * 4
// bytes apart, alpha 255 (a BITMAPINFO with a negative height shows it).
struct BgraPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// The largest side a thumbnail is decoded at; a picture larger either way is
// refused (settings files carry 128 x 128).
constexpr int kLargestThumbnailSide = 1024;

// A thumbnail as a settings file carries it (JPEG through the Windows Imaging
// Component, or the old raw RGB rows); empty when it has none or it does not
// decode.
BgraPicture DecodeThumbnailWindows(const SettingsThumbnail& thumbnail);
// The thumbnail of the settings file at path (UTF-8); empty when it is not a
// settings file, has none, or it does not decode.
BgraPicture ThumbnailOfWindows(const std::string& path);

// The preview's pixels as the Win32 view keeps them (a DIB section's bits,
// say): BGRA rows, top down, stride bytes apart, width x height device pixels.
struct BgraSurface {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
};

// The thumbnail settings files carry: the largest centred square of the
// preview's view (view pixels; the surface holds the view from its top-left
// at scale device pixels per view pixel), 128 x 128, JPEG at quality 80; none
// when the view is under 16 pixels either way or the square does not lie
// inside the surface.
SettingsThumbnail CaptureThumbnailWindows(const BgraSurface& surface, const PreviewView& view, double scale = 1.0);

}  // namespace orbivane::editor
