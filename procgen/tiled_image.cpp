/*
 * Builds, frees and accesses tiled image pyramids. CreateImage works out the level sizes, copies
 * the format's properties into the image, numbers the tiles of all levels in one array and
 * allocates them zeroed. The pixel functions then find a pixel through PixelAddress and convert it
 * according to the format. Reads clamp coordinates to the level, whereas writes outside it are
 * dropped. An empty tile array is the one sign of an unusable image, and both failure and freeing
 * lead to it.
 */
#include "procgen/tiled_image.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orbivane {
namespace {

// Rounds odd sizes from 3 up to even. Size 1 must stay 1, or the halving in ComputeLevelSizes
// would never reach its end.
std::int32_t EvenUp(std::int32_t n) { return (n >= 3 && (n & 1)) ? n + 1 : n; }

// What CreateImage copies into the image for a format. toUnit and fromUnit are reciprocals: stored
// value times toUnit is the normalised value.
struct FormatInfo {
    std::int32_t bytesPerPixel, channels, bytesPerChannel;
    float toUnit, fromUnit;
};

// Returns false for values that name no format, such as 6 or 8, and CreateImage then refuses them.
// 16-bit formats take 32768, not 65535, as 1.0.
bool Describe(PixelFormat format, FormatInfo& info) {
    switch (format) {
        case kGrey8: info = {1, 1, 1, 1.0f / 255.0f, 255.0f}; return true;
        case kGrey16: info = {2, 1, 2, 1.0f / 32768.0f, 32768.0f}; return true;
        case kSingle16: info = {2, 1, 2, 1.0f / 32768.0f, 32768.0f}; return true;
        case kRgba8: info = {4, 4, 1, 1.0f / 255.0f, 255.0f}; return true;
        case kRgba16: info = {8, 4, 2, 1.0f / 32768.0f, 32768.0f}; return true;
        case kFloat32: info = {4, 1, 4, 1.0f, 1.0f}; return true;
        case kSigned16x3: info = {6, 3, 2, 1.0f / 32768.0f, 32768.0f}; return true;
        case kRgbaFloat: info = {16, 4, 4, 1.0f, 1.0f}; return true;
    }
    return false;
}

inline std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Pixels live in plain byte arrays, so these helpers use memcpy to avoid alignment and aliasing
// trouble. Values are in the machine's own byte order.
inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
inline float LoadF(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreF(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

}  // namespace

// Each level is half the one before, rounded up and then made even: a width of 10 gives 10, 6, 4,
// 2, 1. The shorter side waits at 1 until the longer one gets there. Both sizes must be positive,
// since the inverses divide by them.
int ComputeLevelSizes(std::int32_t width, std::int32_t height, LevelSize (&levels)[kMaxLevels]) {
    // Entries past the last level stay zero, so the tile count in CreateImage gets nothing from
    // them.
    std::memset(levels, 0, sizeof levels);
    int count = 0;
    std::int32_t w = width;
    std::int32_t h = height;
    for (int l = 0; l < kMaxLevels; ++l) {
        LevelSize& s = levels[l];
        s.width = w;
        s.height = h;
        s.maxX = w - 1;
        s.maxY = h - 1;
        s.maxXf = static_cast<float>(w - 1);
        s.maxYf = static_cast<float>(h - 1);
        s.widthf = static_cast<float>(w);
        s.heightf = static_cast<float>(h);
        s.invWidth = 1.0f / s.widthf;
        s.invHeight = 1.0f / s.heightf;
        count = l + 1;
        if (w <= 1 && h <= 1) break;
        w = EvenUp((w + 1) / 2);
        h = EvenUp((h + 1) / 2);
    }
    return count;
}

bool IsEmpty(const TiledImage& image) { return image.tiles.empty(); }

// The old tiles go first, so every failure leaves an empty image. The owned flag is left alone, so
// an image from CreateAllocatedImage can be created again and still be deleted by FreeImage.
bool CreateImage(TiledImage& image, std::int32_t width, std::int32_t height, PixelFormat format, WrapMode wrap) {
    image.tiles.clear();
    image.tiles.shrink_to_fit();
    image.pyramidBuilt = false;
    image.loaded = false;
    FormatInfo info{};
    if (width <= 0 || height <= 0 || !Describe(format, info)) return false;
    const int levelCount = ComputeLevelSizes(width, height, image.levels);
    image.coarsestLevel = levelCount - 1;
    image.format = format;
    image.wrap = wrap;
    image.bytesPerPixel = info.bytesPerPixel;
    image.channels = info.channels;
    image.bytesPerChannel = info.bytesPerChannel;
    image.toUnit = info.toUnit;
    image.fromUnit = info.fromUnit;
    // The image only points at the shared kernel table and never frees it.
    image.kernel = &SharedFilterKernel();
    image.aspectWidthOverHeight = static_cast<float>(width) / static_cast<float>(height);
    image.aspectHeightOverWidth = static_cast<float>(height) / static_cast<float>(width);
    image.halfPixelU = 0.5f / static_cast<float>(width);
    image.halfPixelV = 0.5f / static_cast<float>(height);

    // Tiles of all levels sit in one array, level after level and row by row. A 1000 x 600 image
    // has 2 x 2 tiles on level 0, so level 1 (500 x 300) starts at tile 4. PixelAddress relies on
    // this numbering and on shifts by 9, so it must change together with kImageTileSize.
    std::size_t tileCount = 0;
    for (int l = 0; l < kMaxLevels; ++l) {
        const LevelSize& s = image.levels[l];
        image.firstTile[l] = static_cast<std::int32_t>(tileCount);
        image.tilesPerRow[l] = (s.width + kImageTileSize - 1) / kImageTileSize;
        const std::int32_t rows = (s.height + kImageTileSize - 1) / kImageTileSize;
        tileCount += static_cast<std::size_t>(image.tilesPerRow[l]) * static_cast<std::size_t>(rows);
    }
    try {
        image.tiles.resize(tileCount);
        for (int l = 0; l < levelCount; ++l) {
            const LevelSize& s = image.levels[l];
            const std::int32_t rows = (s.height + kImageTileSize - 1) / kImageTileSize;
            for (std::int32_t r = 0; r < rows; ++r) {
                for (std::int32_t c = 0; c < image.tilesPerRow[l]; ++c) {
                    ImageTile& tile =
                        image.tiles[static_cast<std::size_t>(image.firstTile[l] + r * image.tilesPerRow[l] + c)];
                    tile.top = r * kImageTileSize;
                    tile.left = c * kImageTileSize;
                    // Tiles at the right and bottom edges are cut to the level: for 1000 x 600 the
                    // last one is 488 x 88. PixelAddress uses this width as the row stride.
                    tile.width = std::min(kImageTileSize, s.width - tile.left);
                    tile.height = std::min(kImageTileSize, s.height - tile.top);
                    const std::size_t bytes = static_cast<std::size_t>(tile.width) *
                                              static_cast<std::size_t>(tile.height) *
                                              static_cast<std::size_t>(info.bytesPerPixel);
                    // The trailing parentheses zero the buffer, so a new image reads as 0 in every
                    // channel.
                    tile.pixels.reset(new std::uint8_t[bytes]());
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Some tiles may already have buffers; clearing the array releases them and leaves the
        // image empty.
        image.tiles.clear();
        image.tiles.shrink_to_fit();
        return false;
    }
    return true;
}

// Any plane count other than 1 or 2, including 0 and 3, gives kRgba8.
bool CreateImageWithPlanes(TiledImage& image, std::int32_t width, std::int32_t height, int planes, WrapMode wrap) {
    const PixelFormat format = planes == 1 ? kGrey8 : (planes == 2 ? kSingle16 : kRgba8);
    return CreateImage(image, width, height, format, wrap);
}

// The caller owns the result and gives it back through FreeImage. The record is deleted here if
// its tiles can't be created.
TiledImage* CreateAllocatedImage(std::int32_t width, std::int32_t height, PixelFormat format, WrapMode wrap) {
    TiledImage* image = new (std::nothrow) TiledImage();
    if (image == nullptr) return nullptr;
    if (!CreateImage(*image, width, height, format, wrap)) {
        delete image;
        return nullptr;
    }
    image->owned = true;
    return image;
}

// Null is ignored. A record that CreateAllocatedImage made is gone afterwards, so its pointer must
// not be used again; any other record stays and can be passed to CreateImage. Its level sizes
// remain, so test IsEmpty rather than the size.
void FreeImage(TiledImage* image) {
    if (image == nullptr) return;
    image->tiles.clear();
    image->tiles.shrink_to_fit();
    image->pyramidBuilt = false;
    image->loaded = false;
    if (image->owned) delete image;
}

// Coordinates outside the level read the nearest edge pixel, whatever the image's wrap mode is.
void GetPixel(const TiledImage& image, std::int32_t x, std::int32_t y, int level, std::int32_t c[4]) {
    // Zeroing first covers the early return and the channels that a format lacks.
    c[0] = c[1] = c[2] = c[3] = 0;
    if (image.tiles.empty() || level < 0 || level > image.coarsestLevel) return;
    const LevelSize& s = image.levels[level];
    const std::uint8_t* p = PixelAddress(image, Clamp(x, 0, s.maxX), Clamp(y, 0, s.maxY), level);
    switch (image.format) {
        case kGrey8: c[0] = p[0]; break;
        case kGrey16:
        case kSingle16: c[0] = Load16(p); break;
        // The channels are taken from the word by shifts, so red is the top byte on any byte
        // order: 0xFF800000 gives 255, 128, 0, 0.
        case kRgba8: {
            const std::uint32_t w = Load32(p);
            c[0] = static_cast<std::int32_t>(w >> 24);
            c[1] = static_cast<std::int32_t>((w >> 16) & 255);
            c[2] = static_cast<std::int32_t>((w >> 8) & 255);
            c[3] = static_cast<std::int32_t>(w & 255);
            break;
        }
        case kRgba16:
            for (int i = 0; i < 4; ++i) c[i] = Load16(p + 2 * i);
            break;
        // The cast drops the fraction, so 0.75 reads as 0; GetPixelF keeps it.
        case kFloat32: c[0] = static_cast<std::int32_t>(LoadF(p)); break;
        case kSigned16x3:
            // The cast to a signed type restores the sign: stored 0xFFFF reads as -1.
            for (int i = 0; i < 3; ++i) c[i] = static_cast<std::int16_t>(Load16(p + 2 * i));
            break;
        case kRgbaFloat:
            for (int i = 0; i < 4; ++i) c[i] = static_cast<std::int32_t>(LoadF(p + 4 * i));
            break;
    }
}

// Float formats are read directly, because going through GetPixel would truncate them. Integer
// formats reuse GetPixel and its clamping.
void GetPixelF(const TiledImage& image, std::int32_t x, std::int32_t y, int level, float c[4]) {
    if (image.format == kRgbaFloat || image.format == kFloat32) {
        c[0] = c[1] = c[2] = c[3] = 0.0f;
        if (image.tiles.empty() || level < 0 || level > image.coarsestLevel) return;
        const LevelSize& s = image.levels[level];
        const std::uint8_t* p = PixelAddress(image, Clamp(x, 0, s.maxX), Clamp(y, 0, s.maxY), level);
        const int n = image.format == kRgbaFloat ? 4 : 1;
        for (int i = 0; i < n; ++i) c[i] = LoadF(p + 4 * i);
        return;
    }
    std::int32_t v[4];
    GetPixel(image, x, y, level, v);
    for (int i = 0; i < 4; ++i) c[i] = static_cast<float>(v[i]);
}

void GetPixelNormalised(const TiledImage& image, std::int32_t x, std::int32_t y, int level, float c[4]) {
    GetPixelF(image, x, y, level, c);
    if (image.channels == 1) {
        c[1] = c[2] = c[0];
        // The loop below multiplies this by toUnit, which makes alpha 1.
        c[3] = image.fromUnit;
    }
    for (int i = 0; i < 4; ++i) c[i] *= image.toUnit;
}

// A position outside the level is dropped rather than clamped, since clamping would overwrite edge
// pixels. Values aren't clamped to the format either: integer formats keep the low bits, so 256
// stored in kGrey8 becomes 0.
void PutPixel(TiledImage& image, std::int32_t x, std::int32_t y, int level, std::int32_t c0, std::int32_t c1,
              std::int32_t c2, std::int32_t c3) {
    if (image.tiles.empty() || level < 0 || level > image.coarsestLevel) return;
    const LevelSize& s = image.levels[level];
    if (x < 0 || y < 0 || x > s.maxX || y > s.maxY) return;
    std::uint8_t* p = PixelAddress(image, x, y, level);
    switch (image.format) {
        case kGrey8: p[0] = static_cast<std::uint8_t>(c0); break;
        case kGrey16:
        case kSingle16: Store16(p, static_cast<std::uint16_t>(c0)); break;
        // The masks keep an oversized channel from spilling into its neighbour within the word.
        case kRgba8:
            Store32(p, (static_cast<std::uint32_t>(c0 & 255) << 24) | (static_cast<std::uint32_t>(c1 & 255) << 16) |
                           (static_cast<std::uint32_t>(c2 & 255) << 8) | static_cast<std::uint32_t>(c3 & 255));
            break;
        case kRgba16:
            Store16(p, static_cast<std::uint16_t>(c0));
            Store16(p + 2, static_cast<std::uint16_t>(c1));
            Store16(p + 4, static_cast<std::uint16_t>(c2));
            Store16(p + 6, static_cast<std::uint16_t>(c3));
            break;
        case kFloat32: StoreF(p, static_cast<float>(c0)); break;
        // Negative values survive the unsigned cast: -1 is stored as 0xFFFF, and GetPixel returns
        // -1 again.
        case kSigned16x3:
            Store16(p, static_cast<std::uint16_t>(c0));
            Store16(p + 2, static_cast<std::uint16_t>(c1));
            Store16(p + 4, static_cast<std::uint16_t>(c2));
            break;
        case kRgbaFloat:
            StoreF(p, static_cast<float>(c0));
            StoreF(p + 4, static_cast<float>(c1));
            StoreF(p + 8, static_cast<float>(c2));
            StoreF(p + 12, static_cast<float>(c3));
            break;
    }
}

// Integer formats are truncated toward zero and passed to PutPixel. That path reads all four
// entries of c even for one channel, so c must hold four valid floats.
void PutPixelF(TiledImage& image, std::int32_t x, std::int32_t y, int level, const float c[4]) {
    if (image.format != kRgbaFloat && image.format != kFloat32) {
        PutPixel(image, x, y, level, static_cast<std::int32_t>(c[0]), static_cast<std::int32_t>(c[1]),
                 static_cast<std::int32_t>(c[2]), static_cast<std::int32_t>(c[3]));
        return;
    }
    if (image.tiles.empty() || level < 0 || level > image.coarsestLevel) return;
    const LevelSize& s = image.levels[level];
    if (x < 0 || y < 0 || x > s.maxX || y > s.maxY) return;
    std::uint8_t* p = PixelAddress(image, x, y, level);
    const int n = image.format == kRgbaFloat ? 4 : 1;
    for (int i = 0; i < n; ++i) StoreF(p + 4 * i, c[i]);
}

// Float RGBA is stored without scaling and may lie outside 0..1. For the two integer formats the
// caller clamps first, as ResampleImage does.
void PutPixelNormalised(TiledImage& image, std::int32_t x, std::int32_t y, int level, const float c[4]) {
    if (image.format == kRgbaFloat) {
        PutPixelF(image, x, y, level, c);
        return;
    }
    if (image.format != kRgba8 && image.format != kRgba16) return;
    // Truncation, not rounding: 0.5 becomes 127 in kRgba8 (from 127.5) and 16384 in kRgba16.
    const float k = image.fromUnit;
    PutPixel(image, x, y, level, static_cast<std::int32_t>(c[0] * k), static_cast<std::int32_t>(c[1] * k),
             static_cast<std::int32_t>(c[2] * k), static_cast<std::int32_t>(c[3] * k));
}

}  // namespace orbivane
