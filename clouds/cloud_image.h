// The real-clouds image: a satellite picture turned into an 8-bit grey cloud
// mask with its pyramid, where the Earth's disk lies in it, and which source
// it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "clouds/cloud_source.h"
#include "procgen/cloud_image_input.h"
#include "procgen/tiled_image.h"

namespace orbivane {

struct CloudImage {
    TiledImage image;                // 8-bit grey, pyramid built
    float bounds[4] = {};            // disk left, right, top, bottom in pixels
    float normalisedBounds[4] = {};  // left and right over the width, top and bottom over the height
    std::int32_t sourceIndex = -1;
    bool loaded = false;
};

// Largest satellite picture taken: a side and the pixels in all (satellite
// pictures are a few thousand pixels a side; a small file declaring far more
// would cost hundreds of megabytes and slow every render that samples it).
constexpr std::int64_t kMostCloudSide = 8192;
constexpr std::int64_t kMaxCloudPixels = std::int64_t{1} << 25;

// A GIF picture into the cloud mask: the green of each pixel's palette entry
// through the source's levels, then the clean-ups its flags ask for. False, with
// the reason, when the data is not a GIF libgd reads or the picture is too large;
// `clouds` is then unchanged.
bool ConvertGifClouds(const std::uint8_t* data, std::size_t size, const CloudSource& source, CloudImage& clouds,
                      std::string& error);
// A JPEG picture into the cloud mask: its grey through the source's levels,
// in one decode. keepGoing, when set, is asked all along; false ends the
// conversion ("cancelled"). Progressive pictures of more than a hundred scans
// are refused.
bool ConvertJpegClouds(const std::uint8_t* data, std::size_t size, const CloudSource& source, CloudImage& clouds,
                       std::string& error, const std::function<bool()>& keepGoing = {});
// By the data's own signature: GIF, JPEG, or an error naming neither. A GIF's
// work is bounded by the size limits; keepGoing is asked during a JPEG's.
bool ConvertCloudPicture(const std::uint8_t* data, std::size_t size, const CloudSource& source, CloudImage& clouds,
                         std::string& error, const std::function<bool()>& keepGoing = {});

// What a render needs of a loaded image; no image when none is loaded.
CloudImageInput CloudInputOf(const CloudImage& clouds);

// Whether a disk's bounds (left, right, top, bottom in pixels) are numbers
// the sampler's arithmetic can take: finite and within a million pixels of
// the picture (a satellite picture is a few thousand pixels a side).
bool DiskBoundsPlausible(const float bounds[4]);
constexpr float kMostDiskBound = 1048576.0f;

// Whether the GIF's first image is complete: every data sub-block present up
// to its terminator (libgd decodes a cut-off picture as if the rest were empty).
bool GifImageComplete(const std::uint8_t* data, std::size_t size);

}  // namespace orbivane
