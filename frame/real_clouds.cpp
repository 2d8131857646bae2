/*
 * Keeps one cloud picture for the whole module and connects rendering and the editor's chooser to
 * the cloud cache. Renders use the kept picture, loaded on demand, whereas fetching and importing
 * work on a temporary image and leave their result in the cache. LoadedCloudIndex in the settings
 * records the loaded source, with -1 for none.
 */
#include "frame/real_clouds.h"

#include <ctime>

#include "clouds/cloud_cache.h"
#include "clouds/cloud_fetch.h"
#include "clouds/cloud_image.h"
#include "clouds/list_update.h"

namespace orbivane {
namespace {

CloudImage& ModuleClouds() {
    static CloudImage clouds;
    return clouds;
}

}  // namespace

bool CloudImageAvailable(PlanetSettings& settings) {
    CloudImage& clouds = ModuleClouds();
    // With LoadedCloudIndex at -1 and DownloadedClouds at 2, source 2 is wanted, and the mismatch
    // below forces a load even when a picture is already held. A load that yields no picture sets
    // -1, so the next call goes by DownloadedClouds again.
    const std::int32_t wanted = settings.LoadedCloudIndex != -1 ? settings.LoadedCloudIndex : settings.DownloadedClouds;
    if (!clouds.loaded || settings.LoadedCloudIndex != wanted) {
        LoadCachedClouds(wanted, clouds);
        settings.LoadedCloudIndex = clouds.loaded ? wanted : -1;
    }
    return clouds.loaded;
}

int FetchCloudsIntoCache(int index, bool tryCache, const DownloadOptions& options, std::string& error) {
    CloudSources sources;
    CloudImage clouds;  // the next render loads the cached picture
    bool fromCache = false;
    return FetchClouds(sources, index, tryCache, std::time(nullptr), options, clouds, fromCache, error);
}

int ImportCloudsIntoCache(int index, const std::string& path, std::string& error) {
    CloudSources sources;
    CloudImage clouds;  // the next render loads the cached picture
    return ImportClouds(path, sources, index, clouds, error);
}

int DescribeCloudSource(int index, std::string& name, bool& available, int& listVersion) {
    CloudSources sources;  // read afresh: an update of the list shows at once
    CloudSource source;
    // The name is filled on success alone, but the list version and the count are given even when
    // the index has no source.
    available = GetCloudSource(sources, index, std::time(nullptr), source) == kCloudSourceOk;
    name = available ? source.Name : std::string();
    listVersion = sources.version;
    return kCloudSourceCount;
}

int UpdateCloudList(const DownloadOptions& options, std::string& error) {
    CloudSources sources;
    return UpdateList(sources, options, error);
}

CloudImageInput RealCloudsFor(PlanetSettings& settings) {
    // RealClouds is tested first, so a render without real clouds never reaches the cache.
    if (settings.RealClouds == 0 || !CloudImageAvailable(settings)) return {};
    return CloudInputOf(ModuleClouds());
}

}  // namespace orbivane
