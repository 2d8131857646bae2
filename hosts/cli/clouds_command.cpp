// orbivane clouds list: the satellite sources as the chooser offers them.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "clouds/cloud_source.h"
#include "clouds/list_update.h"
#include "hosts/cli/commands.h"
#include "settings/cache_files.h"

namespace orbivane::cli {

int CloudsList() {
    CloudSources sources;
    const std::time_t now = std::time(nullptr);
    CloudSource first;
    GetCloudSource(sources, 0, now, first);  // loads the cached list when there is one
    std::printf("list version %02d (%s)\n", sources.version, sources.listLoaded ? "list file" : "built in");
    for (int index = 0; index < kCloudSourceCount; ++index) {
        CloudSource source;
        if (GetCloudSource(sources, index, now, source) != kCloudSourceOk) {
            std::printf("%2d  (none)\n", index);
            continue;
        }
        char name[64];
        std::snprintf(name, sizeof name, "Orbivane cached clouds %02d", index);
        const std::string cache = TempPath(name);
        struct stat st {};
        const bool cached = !cache.empty() && stat(cache.c_str(), &st) == 0;
        std::printf("%2d  %-30s %s  %s\n", index, source.Name.c_str(), cached ? "cached" : "-", source.Url.c_str());
    }
    return 0;
}

int CloudsUpdateList() {
    CloudSources sources;
    DownloadOptions options;
    std::string error;
    if (UpdateList(sources, options, error) != kDownloadOk) return Fail(error);
    std::printf("list version %02d\n", sources.version);
    return 0;
}

}  // namespace orbivane::cli
