#include "procgen/grey8_pyramid.h"

#include <cstring>

namespace orbivane {

void MakeGrey8Pyramid(const TiledImage& image, Grey8Pyramid& pyramid) {
    pyramid.ready = false;
    if (image.format != kGrey8 || image.wrap != kClamp || image.tiles.empty()) return;
    if (image.coarsestLevel < 0 || image.coarsestLevel >= kMaxLevels) return;
    std::size_t bytes = 0;
    for (int level = 0; level <= image.coarsestLevel; ++level) {
        const LevelSize& s = image.levels[level];
        if (s.width <= 0 || s.height <= 0 || s.width > kImageTileSize || s.height > kImageTileSize) return;
        const auto index = static_cast<std::size_t>(image.firstTile[level]);
        if (index >= image.tiles.size()) return;
        const ImageTile& tile = image.tiles[index];
        if (!tile.pixels || tile.width != s.width || tile.height != s.height) return;
        bytes += static_cast<std::size_t>(s.width + 2 * kGrey8BorderColumns) *
                 static_cast<std::size_t>(s.height + 2 * kGrey8BorderRows);
    }
    pyramid.storage.resize(bytes);
    std::uint8_t* next = pyramid.storage.data();
    for (int level = 0; level <= image.coarsestLevel; ++level) {
        const LevelSize& s = image.levels[level];
        const std::uint8_t* source = image.tiles[static_cast<std::size_t>(image.firstTile[level])].pixels.get();
        const std::int32_t stride = s.width + 2 * kGrey8BorderColumns;
        const std::int32_t rows = s.height + 2 * kGrey8BorderRows;
        for (std::int32_t y = 0; y < rows; ++y) {
            const std::int32_t sy = std::clamp(y - kGrey8BorderRows, 0, s.maxY);
            const std::uint8_t* in = source + static_cast<std::size_t>(sy) * static_cast<std::size_t>(s.width);
            std::uint8_t* out = next + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
            std::memset(out, in[0], kGrey8BorderColumns);
            std::memcpy(out + kGrey8BorderColumns, in, static_cast<std::size_t>(s.width));
            std::memset(out + kGrey8BorderColumns + s.width, in[s.maxX], kGrey8BorderColumns);
        }
        Grey8Pyramid::Level& l = pyramid.levels[level];
        l.pixels = next + kGrey8BorderRows * stride + kGrey8BorderColumns;
        l.stride = stride;
        l.maxX = s.maxX;
        l.maxY = s.maxY;
        l.widthf = s.widthf;
        l.heightf = s.heightf;
        next += static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows);
    }
    pyramid.coarsestLevel = image.coarsestLevel;
    pyramid.kernel = image.kernel ? image.kernel : &SharedFilterKernel();
    pyramid.ready = true;
}

}  // namespace orbivane
