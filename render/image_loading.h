// Filling TiledImages from the module's built-in maps and from JPEG files; each
// load ends by rebuilding the image's pyramid.
#pragma once

#include <cstdint>

#include "base/status.h"

#include "procgen/tiled_image.h"
#include "render/render_context.h"

namespace orbivane {

constexpr int kMoonMapId = 151;
constexpr int kCraterPatchIds[4] = {146, 148, 149, 150};
constexpr std::int32_t kMoonMapSize = 512;
constexpr std::int32_t kCraterPatchSize = 384;

// Creates the image (1 plane: 8-bit grey, 2: 16-bit single, else 8-bit RGBA),
// copies the map in and builds the pyramid. Ok; MemoryFull when the image or
// its pyramid cannot be had, WorkingImages when the map does not exist or is
// short (the image is then not marked loaded).
Status LoadBuiltInMap(TiledImage& image, int id, std::int32_t width, std::int32_t height, int planes);

// Loads the moon map and the four crater patches into the context; the first failure.
Status LoadAllBuiltInMaps(RenderContext& context);

// LoadJpegFile results beyond the decoder's.
constexpr std::uint16_t kJpegNoSize = 4;    // the probe found no size
constexpr std::uint16_t kJpegTooLarge = 5;  // the image could not be created
constexpr std::uint16_t kFileOpenFailed = 99;
constexpr std::uint16_t kFileReadFailed = static_cast<std::uint16_t>(-19);

// Decodes a JPEG file into a new 8-bit RGBA image and builds its pyramid.
std::uint16_t LoadJpegFile(const char* path, TiledImage& image);

// Largest image a file may ask for, in pixels.
constexpr std::int64_t kMaxLoadPixels = std::int64_t{1} << 27;

}  // namespace orbivane
