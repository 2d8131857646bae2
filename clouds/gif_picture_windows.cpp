// GIF pictures on Windows, through the Windows Imaging Component.
#include "clouds/gif_picture.h"
#include "procgen/wic_picture.h"

namespace orbivane {

bool DecodeGifPicture(const std::uint8_t* data, std::size_t size, PalettePicture& picture, std::string& error) {
    WicPalette palette;
    picture.indices.clear();
    // Rows are appended as they come, so they must arrive from y = 0 downwards; width is taken
    // from the first and height grows with each, ending at the last y + 1.
    const auto takeRow = [&](std::int32_t y, const std::uint8_t* samples, std::int32_t width, int) {
        if (y == 0) picture.width = width;
        picture.indices.insert(picture.indices.end(), samples, samples + width);
        picture.height = y + 1;
        return true;
    };
    std::string why;
    if (!DecodeWicPicture(data, size, WicRows::kPaletteIndices, takeRow, &palette, why)) {
        error = "the GIF picture could not be decoded (" + why + ")";
        return false;
    }
    // Green sits in bits 8 to 15: 0xFF336699 gives 0x66, or 102.
    for (int i = 0; i < 256; ++i) picture.green[i] = static_cast<std::uint8_t>((palette.colours[i] >> 8) & 0xFF);
    return true;
}

}  // namespace orbivane
