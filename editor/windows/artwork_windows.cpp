/*
 * Turns the embedded PNGs into pixels on demand. WindowsArtwork finds the entry for an id and
 * scale, has Decode run for its slot on first use, and from then on returns the same pixels. Slots
 * match the embedded list index for index.
 */
#include "editor/windows/artwork_windows.h"

#include <mutex>
#include <string>

#include "editor/windows/artwork_data_windows.h"
#include "procgen/wic_picture.h"

namespace orbivane::editor {
namespace {

struct Slot {
    std::once_flag once;
    ArtworkPixels pixels;
    bool decoded = false;
};

bool Decode(const EmbeddedArtwork& picture, ArtworkPixels& out) {
    const auto width = static_cast<std::size_t>(picture.width);
    std::vector<std::uint32_t> pixels(width * static_cast<std::size_t>(picture.height));
    std::int32_t rows = 0;
    const auto takeRow = [&](std::int32_t y, const std::uint8_t* samples, std::int32_t w, int components) {
        // Accepts rows only in order from the top, at the expected width and with four samples a
        // pixel, so the copy below stays inside the buffer.
        if (y != rows || y >= picture.height || w != picture.width || components != 4) return false;
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x, samples += 4)  // B, G, R, A
            row[x] = static_cast<std::uint32_t>(samples[0]) | static_cast<std::uint32_t>(samples[1]) << 8 |
                     static_cast<std::uint32_t>(samples[2]) << 16 | static_cast<std::uint32_t>(samples[3]) << 24;
        ++rows;
        return true;
    };
    std::string error;
    // The row count catches a picture that ended early; out is filled only after this check, so a
    // failure leaves it empty.
    if (!DecodeWicPicture(picture.png, picture.size, WicRows::kBgra, takeRow, nullptr, error) || rows != picture.height)
        return false;
    out.width = picture.width;
    out.height = picture.height;
    out.pixels = std::move(pixels);
    return true;
}

}  // namespace

const ArtworkPixels* WindowsArtwork(int id, int scale) {
    const int nearest = scale >= 2 ? 2 : 1;
    const std::span<const EmbeddedArtwork> pictures = EmbeddedArtworks();
    static std::vector<Slot> slots(pictures.size());  // never resized: the pictures stay where they are
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].id != id || pictures[i].scale != nearest) continue;
        Slot& slot = slots[i];
        // A decode that returns false still uses up the once flag, so it is not tried again.
        std::call_once(slot.once, [&] { slot.decoded = Decode(pictures[i], slot.pixels); });
        return slot.decoded ? &slot.pixels : nullptr;
    }
    return nullptr;
}

}  // namespace orbivane::editor
