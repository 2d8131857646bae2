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

bool CloudImageAvailable(PlanetSettings& settings) {
    CloudImage& clouds = ModuleClouds();
    const std::int32_t wanted = settings.LoadedCloudIndex != -1 ? settings.LoadedCloudIndex : settings.DownloadedClouds;
    if (!clouds.loaded || settings.LoadedCloudIndex != wanted) {
        LoadCachedClouds(wanted, clouds);
        settings.LoadedCloudIndex = clouds.loaded ? wanted : -1;
    }
    return clouds.loaded;
}

CloudImageInput RealCloudsFor(PlanetSettings& settings) {
    if (settings.RealClouds == 0 || !CloudImageAvailable(settings)) return {};
    return CloudInputOf(ModuleClouds());
}

}  // namespace orbivane
