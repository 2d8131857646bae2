/*
 * Flattens a loaded cloud image and its pyramid into one block of bytes, restores it from such a
 * block, and keeps the block in a file chosen by source index. Saving encodes first and then
 * writes; loading reads under a size limit and hands the bytes to the decoder, which builds a
 * separate image and moves it to the caller at the end. Encoder and decoder share the header
 * layout and the order of levels, rows and pixels, so a change to one needs the same change in the
 * other.
 */
#include "clouds/cloud_cache.h"

#include <cmath>
#include <cstdio>

#include "base/bounded_read.h"

#include "base/atomic_file.h"
#include "procgen/filter_kernel.h"
#include "settings/cache_files.h"
#include "settings/settings_file.h"

namespace orbivane {
namespace {

// Nine 4-byte words: magic, version, width, height, four disk bounds and the source index. The
// decoder's fixed offsets (8, 12, 16 to 28, 32) follow from this order.
constexpr std::size_t kHeaderBytes = 9 * 4;

// Bytes of every pyramid level of a w x h grey image, or 0 when it cannot be one.
std::size_t PyramidBytes(std::int32_t width, std::int32_t height) {
    // The product is taken in 64 bits, and the 0 returned here doubles as the decoder's sign that
    // the stored sizes are unusable.
    if (width <= 0 || height <= 0 || width > kMostCloudSide || height > kMostCloudSide ||
        std::int64_t{width} * height > kMaxCloudPixels)
        return 0;
    LevelSize levels[kMaxLevels];
    const int count = ComputeLevelSizes(width, height, levels);
    std::size_t total = 0;
    for (int l = 0; l < count; ++l)
        total += static_cast<std::size_t>(levels[l].width) * static_cast<std::size_t>(levels[l].height);
    return total;
}

}  // namespace

std::string CachedCloudsPath(int index) {
    char name[48];
    std::snprintf(name, sizeof name, "Orbivane cached clouds %02d", index);
    return CachePath(name);
}

std::vector<std::uint8_t> EncodeCachedClouds(const CloudImage& clouds) {
    std::vector<std::uint8_t> out;
    if (!clouds.loaded || IsEmpty(clouds.image)) return out;
    const TiledImage& image = clouds.image;
    out.reserve(kHeaderBytes + PyramidBytes(image.levels[0].width, image.levels[0].height));
    AppendWord(out, static_cast<std::int32_t>(kCloudCacheMagic));
    AppendWord(out, kCloudCacheVersion);
    AppendWord(out, image.levels[0].width);
    AppendWord(out, image.levels[0].height);
    // Bounds are stored as whole pixels: 12.6 comes back as 13, so a cached image can differ by up
    // to half a pixel from the one it was made from.
    for (float bound : clouds.bounds) AppendWord(out, static_cast<std::int32_t>(std::lround(bound)));
    AppendWord(out, clouds.sourceIndex);
    for (int l = 0; l <= image.coarsestLevel; ++l)
        for (std::int32_t y = 0; y < image.levels[l].height; ++y)
            for (std::int32_t x = 0; x < image.levels[l].width; ++x) out.push_back(*PixelAddress(image, x, y, l));
    return out;
}

bool DecodeCachedClouds(const std::uint8_t* data, std::size_t size, CloudImage& clouds) {
    if (size < kHeaderBytes || static_cast<std::uint32_t>(WordAt(data)) != kCloudCacheMagic) return false;
    const std::int32_t width = WordAt(data + 8), height = WordAt(data + 12);
    const std::size_t pixels = PyramidBytes(width, height);
    // The first check guarantees at least a header, so the subtraction cannot wrap. The exact
    // match is what keeps the copy loop below from reading past the block.
    if (pixels == 0 || size - kHeaderBytes != pixels) return false;
    CloudImage made;
    // Bounds far off the picture would overflow the sampler's arithmetic.
    for (int i = 0; i < 4; ++i) made.bounds[i] = static_cast<float>(WordAt(data + 16 + 4 * i));
    if (!DiskBoundsPlausible(made.bounds)) return false;
    if (!CreateImage(made.image, width, height, kGrey8, kClamp)) return false;
    const std::uint8_t* p = data + kHeaderBytes;
    for (int l = 0; l <= made.image.coarsestLevel; ++l)
        for (std::int32_t y = 0; y < made.image.levels[l].height; ++y)
            for (std::int32_t x = 0; x < made.image.levels[l].width; ++x) *PixelAddress(made.image, x, y, l) = *p++;
    // The kernel is a pointer to a shared object and is therefore set again here, not read. The
    // levels came with the file, so the pyramid is marked as built without building it.
    made.image.kernel = &SharedFilterKernel();
    made.image.pyramidBuilt = true;
    made.image.loaded = true;
    // The fractions are derived again from the stored pixels: on a width of 800, bounds 100 and
    // 700 give 0.125 and 0.875.
    made.normalisedBounds[0] = made.bounds[0] / static_cast<float>(width);
    made.normalisedBounds[1] = made.bounds[1] / static_cast<float>(width);
    made.normalisedBounds[2] = made.bounds[2] / static_cast<float>(height);
    made.normalisedBounds[3] = made.bounds[3] / static_cast<float>(height);
    made.sourceIndex = WordAt(data + 32);
    made.loaded = true;
    clouds = std::move(made);
    return true;
}

bool SaveCachedClouds(const CloudImage& clouds, std::string& error) {
    const std::vector<std::uint8_t> bytes = EncodeCachedClouds(clouds);
    if (bytes.empty()) {
        error = "no cloud image to cache";
        return false;
    }
    const std::string path = CachedCloudsPath(clouds.sourceIndex);
    if (path.empty()) {
        error = CacheFolderProblem();
        return false;
    }
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error, AtLink::kReplace);  // a private file
}

bool LoadCachedClouds(int index, CloudImage& clouds) {
    // Cleared before anything can fail, so every early return leaves the image unloaded.
    clouds.loaded = false;
    const std::string path = CachedCloudsPath(index);
    if (path.empty()) return false;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The read limit is the header plus the pyramid of a picture with the longest allowed side and
    // the other side that the pixel limit then leaves.
    if (!ReadFileBounded(path,
                         kHeaderBytes + PyramidBytes(static_cast<std::int32_t>(kMostCloudSide),
                                                     static_cast<std::int32_t>(kMaxCloudPixels / kMostCloudSide)),
                         bytes, error))
        return false;
    return DecodeCachedClouds(bytes.data(), bytes.size(), clouds);
}

}  // namespace orbivane
