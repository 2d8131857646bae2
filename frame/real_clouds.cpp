#include "frame/real_clouds.h"

#include "clouds/cloud_cache.h"
#include "clouds/cloud_image.h"

namespace orbivane {
namespace {

CloudImage& ModuleClouds() {
    static CloudImage clouds;
    return clouds;
}

}  // namespace

CloudImageInput RealCloudsFor(PlanetSettings& settings) {
    if (settings.RealClouds == 0) return {};
    CloudImage& clouds = ModuleClouds();
    const std::int32_t wanted = settings.LoadedCloudIndex != -1 ? settings.LoadedCloudIndex : settings.DownloadedClouds;
    if (!clouds.loaded || settings.LoadedCloudIndex != wanted) {
        LoadCachedClouds(wanted, clouds);
        settings.LoadedCloudIndex = clouds.loaded ? wanted : -1;
    }
    return CloudInputOf(clouds);
}

}  // namespace orbivane
