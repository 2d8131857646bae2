/*
 * Turns the thumbnail of a settings file into BGRA pixels for drawing, and goes the other way from
 * the preview's pixels to a JPEG thumbnail. Decoding has two paths: raw RGB rows are checked and
 * converted at once, while encoded bytes go through a row callback that grows the picture.
 * ThumbnailOfWindows only reads the file and hands over to that decoder. The functions share no
 * state, and failure shows only as an empty picture or a thumbnail not marked present.
 */
#include "editor/windows/thumbnails_windows.h"

#include <algorithm>
#include <cmath>

#include "editor/square_thumbnail.h"
#include "export/picture_encoders.h"
#include "procgen/wic_picture.h"

namespace orbivane::editor {
namespace {

constexpr int kThumbnailQuality = 80;
constexpr int kSmallestView = 16;

// The arguments come in RGB order but are stored as B, G, R; swapping them here would exchange red
// and blue in both decoding paths.
void PutPixel(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = 255;
}

}  // namespace

BgraPicture DecodeThumbnailWindows(const SettingsThumbnail& thumbnail) {
    BgraPicture picture;
    if (!thumbnail.present || thumbnail.bytes.empty()) return picture;
    if (thumbnail.raw) {
        const int w = thumbnail.width, h = thumbnail.height;
        // The sides are bounded before they are multiplied, and the bytes must cover every pixel
        // the loop reads: 128 x 128 needs 49152.
        if (w <= 0 || h <= 0 || w > kLargestThumbnailSide || h > kLargestThumbnailSide ||
            thumbnail.bytes.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3)
            return picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (std::size_t i = 0, n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h); i < n; ++i)
            PutPixel(&picture.pixels[i * 4], thumbnail.bytes[i * 3], thumbnail.bytes[i * 3 + 1],
                     thumbnail.bytes[i * 3 + 2]);
        return picture;
    }
    // The rows come one by one: the picture grows with them, and one too wide or
    // too tall is dropped before it takes much memory.
    bool tooLarge = false;
    std::string error;
    const bool decoded = DecodeWicPicture(
        thumbnail.bytes.data(), thumbnail.bytes.size(), WicRows::kGreyOrRgb,
        [&](std::int32_t y, const std::uint8_t* samples, std::int32_t width, int components) {
            // y counts from 0, so row 1024 would be the 1025th and is refused.
            if (width > kLargestThumbnailSide || y >= kLargestThumbnailSide) {
                tooLarge = true;
                return false;
            }
            picture.width = width;
            picture.height = y + 1;
            picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(y + 1) * 4);
            // Taken after the resize, which may move the pixels; a pointer kept from an earlier
            // row could dangle.
            std::uint8_t* out = &picture.pixels[static_cast<std::size_t>(width) * static_cast<std::size_t>(y) * 4];
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t* s = samples + x * components;
                if (components == 1)
                    PutPixel(out + x * 4, s[0], s[0], s[0]);
                else
                    PutPixel(out + x * 4, s[0], s[1], s[2]);
            }
            return true;
        },
        nullptr, error);
    // Rows may already be in picture when decoding stops, so a fresh empty one is returned instead
    // of a part.
    if (!decoded || tooLarge) return BgraPicture{};
    return picture;
}

BgraPicture ThumbnailOfWindows(const std::string& path) {
    PlanetSettings ignored{};
    SettingsThumbnail thumbnail;
    if (ReadSettingsFile(path, ignored, true, true, &thumbnail).status != kFileOk || !thumbnail.present) return {};
    return DecodeThumbnailWindows(thumbnail);
}

SettingsThumbnail CaptureThumbnailWindows(const BgraSurface& surface, const PreviewView& view, double scale) {
    SettingsThumbnail thumbnail;
    const int side = std::min(view.width, view.height);
    // Written as !(scale > 0) so that NaN is refused as well.
    if (side < kSmallestView || surface.pixels == nullptr || !(scale > 0)) return thumbnail;
    // The square in the surface's own pixels.
    const int x = static_cast<int>(std::lround((view.width - side) / 2 * scale));
    const int y = static_cast<int>(std::lround((view.height - side) / 2 * scale));
    const int deviceSide = static_cast<int>(std::lround(side * scale));
    if (deviceSide <= 0 || x + deviceSide > surface.width || y + deviceSide > surface.height ||
        surface.stride < static_cast<std::ptrdiff_t>(surface.width) * 4)
        return thumbnail;
    const std::vector<std::uint8_t> rgb =
        ScaleBgraSquareToRgb(surface.pixels, surface.stride, x, y, deviceSide, kMaxThumbnailSide);
    std::string error;
    if (rgb.empty() ||
        !EncodeJpegPicture(rgb.data(), kMaxThumbnailSide, kMaxThumbnailSide, kThumbnailQuality, thumbnail.bytes, error))
        return SettingsThumbnail{};
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = kMaxThumbnailSide;
    return thumbnail;
}

}  // namespace orbivane::editor
