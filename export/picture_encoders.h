// The pages' pictures encoded in memory: palette pictures as GIF, RGB pictures
// as JPEG. libgd encodes them on Linux, the Windows Imaging Component on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbivane {

struct IndexedPicture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB, at most 256 entries
    int transparent = -1;                // the entry that lets the page show through, -1 for none
    std::vector<std::uint8_t> indices;   // width x height, row by row

    // The entry of an exact colour, added when it is missing; with all 256
    // taken, the nearest one.
    std::uint8_t Resolve(std::uint32_t rgb);
};

// False, with the reason, when the picture cannot be encoded.
bool EncodeGifPicture(const IndexedPicture& picture, std::vector<std::uint8_t>& encoded, std::string& error);
// width x height RGB samples, row by row, at quality 0..100.
bool EncodeJpegPicture(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, int quality,
                       std::vector<std::uint8_t>& encoded, std::string& error);

}  // namespace orbivane
