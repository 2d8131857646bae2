// Every internal picture: a pyramid of up to 20 levels, each cut into tiles of
// 512 x 512 pixels, in one of several pixel formats. 16-bit data uses 0..32768.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "procgen/filter_kernel.h"

namespace orbivane {

enum PixelFormat : std::int32_t {
    kGrey8 = 0,       // 1 byte
    kGrey16 = 1,      // 16-bit grey, 0..32768
    kSingle16 = 2,    // 16-bit single channel, not filtered
    kRgba8 = 3,       // one 32-bit word, red in the most significant byte
    kRgba16 = 4,      // four 16-bit channels, 0..32768
    kFloat32 = 5,     // one float, not filtered
    kSigned16x3 = 7,  // three signed 16-bit channels, not filtered
    kRgbaFloat = 9,   // four floats
};

enum WrapMode : std::int32_t {
    kClamp = 0,
    kWrapBoth = 1,
    kWrapHorizontal = 2,  // wrap across, clamp up and down
};

constexpr int kMaxLevels = 20;
constexpr int kImageTileSize = 512;

struct LevelSize {
    std::int32_t width, height;
    std::int32_t maxX, maxY;  // width - 1, height - 1
    float maxXf, maxYf;
    float widthf, heightf;
    float invWidth, invHeight;
};

struct ImageTile {
    std::unique_ptr<std::uint8_t[]> pixels;  // width x height x bytes per pixel
    std::int32_t top, left;                  // multiples of 512
    std::int32_t width, height;              // at most 512
};

struct TiledImage {
    LevelSize levels[kMaxLevels]{};
    std::int32_t coarsestLevel = 0;
    std::int32_t firstTile[kMaxLevels]{};
    std::int32_t tilesPerRow[kMaxLevels]{};
    std::int32_t bytesPerPixel = 0;
    std::int32_t channels = 0;
    std::int32_t bytesPerChannel = 0;
    PixelFormat format = kGrey8;
    std::vector<ImageTile> tiles;
    WrapMode wrap = kClamp;
    const FilterKernelTable* kernel = nullptr;
    float toUnit = 1.0f;
    float fromUnit = 1.0f;
    float aspectWidthOverHeight = 0.0f, aspectHeightOverWidth = 0.0f;
    float halfPixelU = 0.0f, halfPixelV = 0.0f;
    bool owned = false;         // made by CreateAllocatedImage; FreeImage deletes it
    bool pyramidBuilt = false;  // coarser levels reflect level 0
    bool loaded = false;        // filled from a map, a file or a download
};

// Sizes of the pyramid levels of a w x h image; returns the level count (the
// coarsest level + 1). Later entries are 0 x 0.
int ComputeLevelSizes(std::int32_t width, std::int32_t height, LevelSize (&levels)[kMaxLevels]);

// Frees what was there, then allocates every tile of every level. False when a
// size is not positive or an allocation fails (the image is then empty).
bool CreateImage(TiledImage& image, std::int32_t width, std::int32_t height, PixelFormat format, WrapMode wrap);
// Plane count form: 1 plane -> 8-bit grey, 2 -> 16-bit single, else 8-bit RGBA.
bool CreateImageWithPlanes(TiledImage& image, std::int32_t width, std::int32_t height, int planes, WrapMode wrap);
// Allocates the record as well; nullptr on failure.
TiledImage* CreateAllocatedImage(std::int32_t width, std::int32_t height, PixelFormat format, WrapMode wrap);
// Frees the tiles; deletes the record when CreateAllocatedImage made it.
void FreeImage(TiledImage* image);

bool IsEmpty(const TiledImage& image);

// Address of pixel (x, y) of a level; x and y must lie inside the level.
inline std::uint8_t* PixelAddress(const TiledImage& image, std::int32_t x, std::int32_t y, int level) {
    const ImageTile& tile =
        image.tiles[static_cast<std::size_t>(image.firstTile[level] + (y >> 9) * image.tilesPerRow[level] + (x >> 9))];
    return tile.pixels.get() +
           static_cast<std::size_t>((y & 511) * tile.width + (x & 511)) * static_cast<std::size_t>(image.bytesPerPixel);
}

// Channels of a pixel in stored units (x, y clamped to the level); zeros for an
// empty image. Single-channel formats fill c[0] only.
void GetPixel(const TiledImage& image, std::int32_t x, std::int32_t y, int level, std::int32_t c[4]);
// The same as floats in stored units, for every format (format 9 included).
void GetPixelF(const TiledImage& image, std::int32_t x, std::int32_t y, int level, float c[4]);
// Normalised: stored units times the to-unit scale; grey gives (v, v, v, 1).
void GetPixelNormalised(const TiledImage& image, std::int32_t x, std::int32_t y, int level, float c[4]);

// Writes when (x, y) lies inside the level; single-channel formats take c0.
void PutPixel(TiledImage& image, std::int32_t x, std::int32_t y, int level, std::int32_t c0, std::int32_t c1,
              std::int32_t c2, std::int32_t c3);
// Float form in stored units, for the float formats (5 takes c[0], 9 all four).
void PutPixelF(TiledImage& image, std::int32_t x, std::int32_t y, int level, const float c[4]);
// Normalised 0..1 channels times the from-unit scale, truncated (formats 3, 4),
// or stored as they are (format 9); other formats are left alone.
void PutPixelNormalised(TiledImage& image, std::int32_t x, std::int32_t y, int level, const float c[4]);

}  // namespace orbivane
