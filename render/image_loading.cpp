/*
 * Fills tiled images from two sources, raw built-in map bytes and JPEG files, and ends both paths
 * the same way: create the image, write the pixels, build the pyramid, and only then set loaded.
 * LoadAllBuiltInMaps runs the built-in path for the moon map and the crater patches of one
 * context, stopping at the first failure. A map that is already loaded at the requested size is
 * kept, so repeating the set-up is cheap.
 */
#include "render/image_loading.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "procgen/build_pyramid.h"
#include "procgen/built_in_map_data.h"
#include "procgen/jpeg_codec.h"

namespace orbivane {

Status LoadBuiltInMap(TiledImage& image, int id, std::int32_t width, std::int32_t height, int planes) {
    // The maps are constant: one loaded by an earlier set-up of this context
    // (same size, its pyramid built) holds exactly what loading it again gives.
    if (image.loaded && image.pyramidBuilt && image.levels[0].width == width && image.levels[0].height == height)
        return Status::Ok;
    // Cleared before the image is recreated, so a failure at a later step cannot leave a
    // half-filled image marked as loaded.
    image.loaded = false;
    if (!CreateImageWithPlanes(image, width, height, planes, kClamp)) return Status::MemoryFull;
    std::size_t size = 0;
    const std::uint8_t* data = BuiltInMapData(id, &size);
    if (data == nullptr) return Status::WorkingImages;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (image.format == kGrey8) {
        // Checked once here, since the row copies below read up to data[pixels - 1] without
        // further tests.
        if (size < pixels) return Status::WorkingImages;
        // A row's bytes straight into each tile it crosses.
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width;) {
                // The run ends at the tile's right edge or the row's end, whichever is nearer,
                // because bytes are contiguous only within a tile's row.
                const std::int32_t run = std::min(width - x, kImageTileSize - x % kImageTileSize);
                std::memcpy(PixelAddress(image, x, y, 0), data + static_cast<std::size_t>(y) * width + x,
                            static_cast<std::size_t>(run));
                x += run;
            }
        }
    } else if (image.format == kRgba8) {
        // Colour maps are packed as three bytes per pixel; the fourth channel is written as 255.
        if (size < 3 * pixels) return Status::WorkingImages;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t* p = data + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                    static_cast<std::size_t>(x));
                PutPixel(image, x, y, 0, p[0], p[1], p[2], 255);
            }
        }
    }
    if (const Status built = BuildPyramid(image, 0); !IsOk(built)) return built;
    image.loaded = true;
    return Status::Ok;
}

Status LoadAllBuiltInMaps(RenderContext& context) {
    // A failure leaves the maps after it untouched, and a retry passes quickly over those already
    // loaded.
    if (const Status moon = LoadBuiltInMap(context.moonMap, kMoonMapId, kMoonMapSize, kMoonMapSize, 1); !IsOk(moon))
        return moon;
    for (int i = 0; i < 4; ++i) {
        const Status patch =
            LoadBuiltInMap(context.craterPatches[i], kCraterPatchIds[i], kCraterPatchSize, kCraterPatchSize, 1);
        if (!IsOk(patch)) return patch;
    }
    return Status::Ok;
}

std::uint16_t LoadJpegFile(const char* path, TiledImage& image) {
    const JpegProbe probe = ProbeJpegSize(path);
    if (probe.width == 0 || probe.height == 0) return kJpegNoSize;
    // An absurd frame size is refused before anything is allocated.
    if (static_cast<std::int64_t>(probe.width) * probe.height > kMaxLoadPixels) return kJpegTooLarge;
    if (!CreateImage(image, probe.width, probe.height, kRgba8, kClamp)) return kJpegTooLarge;
    // The pixel limit above keeps this at or below 2^29 bytes.
    const std::size_t capacity = 4u * static_cast<std::size_t>(probe.width) * static_cast<std::size_t>(probe.height);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[capacity]);
    if (!buffer) return kJpegTooLarge;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return kFileOpenFailed;
    // The decoder is given the count actually read, not the buffer's capacity.
    const std::size_t length = std::fread(buffer.get(), 1, capacity, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return kFileReadFailed;
    const std::uint16_t status = DecodeJpeg(image, Rect32{0, 0, probe.height, probe.width}, buffer.get(), length);
    if (status != kJpegOk) return status;
    // A pyramid that cannot be built is reported with the same code as an image that cannot be
    // created.
    if (!IsOk(BuildPyramid(image, 0))) return kJpegTooLarge;
    image.loaded = true;
    return kJpegOk;
}

}  // namespace orbivane
