/*
 * Names download files that no other run or call shares, and recognises the URLs the download code
 * accepts.
 */
#include <atomic>
#include <cctype>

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

bool IsHttpUrl(const std::string& url) {
    // Only the URL's side is lowered, so prefixes must be given in lower case; a URL shorter than
    // the prefix fails on the size check.
    const auto startsWith = [&](const char* prefix) {
        for (std::size_t i = 0; prefix[i] != 0; ++i)
            if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace orbivane
