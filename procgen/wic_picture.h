// Windows only: pictures in memory through the Windows Imaging Component:
// decoded row by row as 8-bit grey, RGB, palette indices or BGRA; encoded as GIF
// from palette indices or as JPEG from RGB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbivane {

enum class WicRows {
    kGreyOrRgb,       // grey pictures as 1 sample a pixel, the rest as RGB (3)
    kPaletteIndices,  // 1 index a pixel, with the palette
    kBgra,            // B, G, R, A (4) as the picture holds them: its colours are not multiplied by its alpha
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

// A GIF of one frame: width x height palette indices (row by row) into the
// palette's count entries. The transparent entry (-1 for none) is declared
// where the system's encoder writes the frame's control extension (Windows
// does; Wine's encoder does not, and the entry is then an ordinary colour).
// False, with the reason, when the picture cannot be encoded.
bool EncodeWicGif(const std::uint8_t* indices, std::int32_t width, std::int32_t height, const WicPalette& palette,
                  int transparent, std::vector<std::uint8_t>& encoded, std::string& error);
// A JPEG of width x height RGB samples (row by row) at quality 0..100.
bool EncodeWicJpeg(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, int quality,
                   std::vector<std::uint8_t>& encoded, std::string& error);

}  // namespace orbivane
