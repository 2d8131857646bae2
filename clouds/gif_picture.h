// A GIF picture as its palette indices and the green of each palette entry:
// what the cloud mask is made from. Decoded by libgd, or on Windows by the
// Windows Imaging Component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbivane {

struct PalettePicture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width x height, row by row
    std::uint8_t green[256] = {};       // entries the palette lacks are 0
    int Index(std::int32_t x, std::int32_t y) const {
        return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Decodes the first image of a GIF whose size was checked; false, with the
// reason, when it cannot be decoded as a palette picture.
bool DecodeGifPicture(const std::uint8_t* data, std::size_t size, PalettePicture& picture, std::string& error);

}  // namespace orbivane
