// Windows only: decoding a picture in memory with the Windows Imaging
// Component, row by row, as 8-bit grey, RGB, or palette indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orbivane {

enum class WicRows {
    kGreyOrRgb,       // grey pictures as 1 sample a pixel, the rest as RGB (3)
    kPaletteIndices,  // 1 index a pixel, with the palette
};

struct WicPalette {
    int count = 0;
    std::uint32_t colours[256] = {};  // 0xAARRGGBB
};

// Decodes the first frame; onRow(y, samples, width, components) gets every row
// in turn and returns false to stop. False, with the reason, when the data
// cannot be decoded (the rows handed on so far stand).
using WicRowFunction =
    std::function<bool(std::int32_t y, const std::uint8_t* samples, std::int32_t width, int components)>;
bool DecodeWicPicture(const std::uint8_t* data, std::size_t size, WicRows want, const WicRowFunction& onRow,
                      WicPalette* palette, std::string& error);

}  // namespace orbivane
