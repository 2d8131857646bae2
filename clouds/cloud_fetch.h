// Getting a source's satellite picture into the cloud image: from the cloud
// cache, from its server, or from a file already on disk.
#pragma once

#include <ctime>
#include <string>

#include "clouds/cloud_image.h"
#include "clouds/cloud_source.h"
#include "clouds/download.h"

namespace orbivane {

// A download that arrived but is not a picture the conversion reads.
constexpr int kCloudPictureUnreadable = 96;

// Downloads the picture of source `index` (its URL expanded for `now`), converts
// it and writes the cache file. A download code, or kCloudPictureUnreadable; on
// any failure `clouds` and the cache file are left as they were.
int DownloadClouds(CloudSources& sources, int index, std::time_t now, const DownloadOptions& options,
                   CloudImage& clouds, std::string& error);

// With tryCacheFirst, the cache file when it reads (no network at all; `fromCache`
// set); otherwise, or when it does not, DownloadClouds.
int FetchClouds(CloudSources& sources, int index, bool tryCacheFirst, std::time_t now, const DownloadOptions& options,
                CloudImage& clouds, bool& fromCache, std::string& error);

// A picture file on disk through the conversion of source `index`, into the
// cache. kDownloadOk, kCloudPictureUnreadable, kDownloadCannotCreate, or
// kNoSuchCloudSource when the index has no source.
int ImportClouds(const std::string& path, CloudSources& sources, int index, CloudImage& clouds, std::string& error);

}  // namespace orbivane
