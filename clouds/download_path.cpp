#include <atomic>

#include "base/atomic_file.h"
#include "base/process_id.h"
#include "clouds/download.h"
#include "settings/cache_files.h"

namespace orbivane {

std::string PrivateDownloadPath(const std::string& stem, const std::string& extension) {
    static std::atomic<unsigned> count{0};
    const std::string path =
        CachePath(stem + " " + std::to_string(ProcessId()) + "-" + std::to_string(++count) + extension);
    if (!path.empty()) RemoveStaleFiles(FolderOf(path), stem + " ");  // a killed run's download
    return path;
}

}  // namespace orbivane
