// The module's cloud image: the cached satellite picture that renders with
// "real clouds" use, loaded from the cloud cache when a render first needs it.
#pragma once

#include <string>

#include "clouds/download.h"
#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

// The image for the settings' chosen source (LoadedCloudIndex when one is
// loaded, else DownloadedClouds), read from the cache when RealClouds is set
// and that source is not loaded yet; no image when RealClouds is clear or the
// cache has none. Sets LoadedCloudIndex to what is loaded.
CloudImageInput RealCloudsFor(PlanetSettings& settings);

// Whether the chosen source's image is loaded or loads from the cache.
bool CloudImageAvailable(PlanetSettings& settings);

// The editor's cloud chooser: source `index`'s picture into the cloud cache
// (the cached one first with tryCache), downloaded and converted here.
// kDownloadOk, or a download code with the reason in error.
int FetchCloudsIntoCache(int index, bool tryCache, const DownloadOptions& options, std::string& error);
// A picture on disk converted as source `index`'s into the cloud cache.
int ImportCloudsIntoCache(int index, const std::string& path, std::string& error);
// Source `index` of the list in use (the cached list file, else the compiled-in
// table) as the chooser shows it: its name, and whether there is one there;
// `listVersion` the list's version. The number of sources the list can hold.
int DescribeCloudSource(int index, std::string& name, bool& available, int& listVersion);
// The cached source list replaced by the maker's current one: kDownloadOk, or
// a download code with the reason in error (the list stays as it was).
int UpdateCloudList(const DownloadOptions& options, std::string& error);

}  // namespace orbivane
