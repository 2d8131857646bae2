/*
 * Builds a padded copy of every level of the grey images that suit it, so that filter windows near
 * an edge can be read without clamping each tap. A first pass over the images adds up their bytes,
 * the shared storage is sized once, and a second pass copies the levels and fills in each pyramid.
 * The pyramids keep raw pointers into that storage, so it must outlive them and must not be
 * resized while they are in use.
 */
#include "procgen/grey8_pyramid.h"

#include <cstdlib>
#include <cstring>

namespace orbivane {
namespace {

bool KernelFitsInt32(const FilterKernelTable& kernel) {
    // The largest sum of absolute weights over the phases, for rows and columns alike. A sum of
    // 2048 gives 255 x 2048 x 2048 = 1069547520, which fits; the largest sum that passes is 2901.
    std::int64_t most = 0;
    for (const auto& phase : kernel.weights2048) {
        std::int64_t sum = 0;
        for (const std::int32_t w : phase) sum += std::llabs(w);
        most = std::max(most, sum);
    }
    return 255 * most * most < (std::int64_t{1} << 31);
}

// The bytes of image's bordered levels; 0 when the image does not suit.
std::size_t BorderedBytes(const TiledImage& image) {
    // CopyBordered repeats none of these checks, so an image may reach it only after a nonzero
    // result here. Zero can't be mistaken for a size: even a 1 x 1 level takes 17 x 9 = 153 bytes.
    if (image.format != kGrey8 || image.wrap != kClamp || image.tiles.empty()) return 0;
    if (image.coarsestLevel < 0 || image.coarsestLevel >= kMaxLevels) return 0;
    std::size_t bytes = 0;
    for (int level = 0; level <= image.coarsestLevel; ++level) {
        const LevelSize& s = image.levels[level];
        if (s.width <= 0 || s.height <= 0 || s.width > kImageTileSize || s.height > kImageTileSize) return 0;
        // A negative tile number becomes a huge unsigned one and fails the range test below.
        const auto index = static_cast<std::size_t>(image.firstTile[level]);
        if (index >= image.tiles.size()) return 0;
        const ImageTile& tile = image.tiles[index];
        if (!tile.pixels || tile.width != s.width || tile.height != s.height) return 0;
        bytes += static_cast<std::size_t>(s.width + 2 * kGrey8BorderColumns) *
                 static_cast<std::size_t>(s.height + 2 * kGrey8BorderRows);
    }
    return bytes;
}

// Copies image's levels with their borders to storage + at; returns the end.
std::size_t CopyBordered(const TiledImage& image, std::vector<std::uint8_t>& storage, std::size_t at,
                         Grey8Pyramid& pyramid) {
    for (int level = 0; level <= image.coarsestLevel; ++level) {
        const LevelSize& s = image.levels[level];
        const std::uint8_t* source = image.tiles[static_cast<std::size_t>(image.firstTile[level])].pixels.get();
        const std::int32_t stride = s.width + 2 * kGrey8BorderColumns;
        const std::int32_t rows = s.height + 2 * kGrey8BorderRows;
        std::uint8_t* next = storage.data() + at;
        for (std::int32_t y = 0; y < rows; ++y) {
            // Rows above the picture repeat its first row and rows below repeat its last: y = 0 to
            // 4 all read source row 0.
            const std::int32_t sy = std::clamp(y - kGrey8BorderRows, 0, s.maxY);
            const std::uint8_t* in = source + static_cast<std::size_t>(sy) * static_cast<std::size_t>(s.width);
            std::uint8_t* out = next + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
            std::memset(out, in[0], kGrey8BorderColumns);
            std::memcpy(out + kGrey8BorderColumns, in, static_cast<std::size_t>(s.width));
            std::memset(out + kGrey8BorderColumns + s.width, in[s.maxX], kGrey8BorderColumns);
        }
        Grey8Pyramid::Level& l = pyramid.levels[level];
        // Skips the top border rows and the left border of the first real row: a level 16 wide has
        // a stride of 32, so its pixel (0, 0) lies 4 x 32 + 8 = 136 bytes in.
        const std::size_t origin = at + static_cast<std::size_t>(kGrey8BorderRows * stride + kGrey8BorderColumns);
        l.pixels = storage.data() + origin;
        l.offset = static_cast<std::int32_t>(origin);
        l.stride = stride;
        l.maxX = s.maxX;
        l.maxY = s.maxY;
        l.widthf = s.widthf;
        l.heightf = s.heightf;
        at += static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows);
    }
    pyramid.coarsestLevel = image.coarsestLevel;
    pyramid.kernel = image.kernel ? image.kernel : &SharedFilterKernel();
    pyramid.kernelFitsInt32 = KernelFitsInt32(*pyramid.kernel);
    for (int phase = 0; phase < kFilterPhases; ++phase) {
        const std::int32_t* w = pyramid.kernel->weights2048[phase];
        for (int tap = 0; tap < kFilterTaps; ++tap) pyramid.weightsByTap[tap][phase] = w[tap];
        const auto pair = [](std::int32_t low, std::int32_t high) {
            // The low half is masked because a negative weight's sign bits would otherwise
            // overwrite the high half: low -1 and high 2 give 0x0002FFFF.
            return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                                             (static_cast<std::uint32_t>(high) << 16));
        };
        pyramid.weightPairs[0][phase] = pair(w[4], w[2]);
        pyramid.weightPairs[1][phase] = pair(w[3], w[1]);
        pyramid.weightPairs[2][phase] = pair(w[0], 0);
    }
    pyramid.ready = true;
    return at;
}

}  // namespace

void MakeGrey8Pyramids(const TiledImage* images, int count, Grey8Pyramid* pyramids,
                       std::vector<std::uint8_t>& storage) {
    std::size_t total = kGrey8StoragePadding;
    for (int i = 0; i < count; ++i) {
        pyramids[i].ready = false;
        total += BorderedBytes(images[i]);
    }
    // Offsets are 32-bit.
    if (total > (std::size_t{1} << 30)) return;
    // May move the storage, which leaves pyramids made from it by an earlier call with dangling
    // pointers.
    storage.assign(total, 0);
    std::size_t at = 0;
    for (int i = 0; i < count; ++i)
        if (BorderedBytes(images[i]) != 0) at = CopyBordered(images[i], storage, at, pyramids[i]);
}

}  // namespace orbivane
