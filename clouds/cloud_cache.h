// The cloud cache: one file per source in the cache folder ("Orbivane cached
// clouds NN"), holding the cloud image with every pyramid level so that a
// render can use it without the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "clouds/cloud_image.h"

namespace orbivane {

constexpr std::uint32_t kCloudCacheMagic = 0xFEDCABB0u;
constexpr std::int32_t kCloudCacheVersion = 1;

// Where the cache file of a source index lives; empty without a usable folder.
std::string CachedCloudsPath(int index);

// The file's bytes for a loaded image (empty when none is loaded).
std::vector<std::uint8_t> EncodeCachedClouds(const CloudImage& clouds);
// A cache file's bytes into `clouds`; false (and `clouds` unchanged) for a wrong
// magic word, a size it cannot hold, or a length that does not match the sizes.
bool DecodeCachedClouds(const std::uint8_t* data, std::size_t size, CloudImage& clouds);

// Writes the cache file of clouds.sourceIndex whole, or leaves the old one.
bool SaveCachedClouds(const CloudImage& clouds, std::string& error);
// Reads the cache file of a source index. On any failure the image is left
// unloaded (loaded cleared) and false returned.
bool LoadCachedClouds(int index, CloudImage& clouds);

}  // namespace orbivane
