/*
 * Brings a satellite picture into a cloud image and the cache, whichever way it arrives. A fetch
 * may be answered from the cache; otherwise the picture is downloaded to a private file,
 * converted, cached and the file removed. An import joins at the conversion step with a file
 * already on disk. The conversion works on a local image that replaces the caller's after the
 * cache has been written, so a failure on the way leaves the caller's image alone.
 */
#include "clouds/cloud_fetch.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/bounded_read.h"
#include "clouds/cloud_cache.h"
#include "clouds/cloud_server.h"
#include "settings/cache_files.h"

namespace orbivane {
namespace {

// The picture in a file through the source's conversion, then into the cache.
int ConvertAndCache(const std::string& path, const std::string& label, const DownloadOptions& options,
                    std::chrono::steady_clock::time_point deadline, const CloudSource& source, int index,
                    CloudImage& clouds, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBounded(path, static_cast<std::size_t>(options.mostBytes), bytes, error))
        return kCloudPictureUnreadable;
    // The conversion shares the download's time and its cancel: the progress
    // callback is asked (as a transfer of all its bytes) ten times a second.
    auto nextAsk = std::chrono::steady_clock::now();
    // The converter reports a stop as a plain failure; these two flags tell a stop by time or by
    // the user from a bad picture.
    bool overTime = false, cancelled = false;
    const std::function<bool()> keepGoing = [&] {
        const auto now = std::chrono::steady_clock::now();
        // The assignment inside the negation records the reason and returns false in one step. The
        // deadline is tested on every call, ahead of the ten-per-second limit on the callback.
        if (now > deadline) return !(overTime = true);
        if (!options.progress || now < nextAsk) return true;
        nextAsk = now + std::chrono::milliseconds(100);
        return !(cancelled = !options.progress(bytes.size(), bytes.size()));
    };
    CloudImage made;
    std::string why;
    if (!ConvertCloudPicture(bytes.data(), bytes.size(), source, made, why, keepGoing)) {
        // A stop counts as a failed download, not as an unreadable picture, and the converter's
        // own text is replaced by the reason recorded in the flags.
        if (overTime || cancelled) {
            error = label + (cancelled ? ": cancelled"
                                       : ": the conversion ran past the time limit of " +
                                             std::to_string(options.totalSeconds) + " s");
            return kDownloadFailed;
        }
        error = label + ": " + why;
        return kCloudPictureUnreadable;
    }
    // The index must be set before saving, because the cache path is made from the image's
    // `sourceIndex`.
    made.sourceIndex = index;
    if (!SaveCachedClouds(made, error)) return kDownloadCannotCreate;
    clouds = std::move(made);
    return kDownloadOk;
}

}  // namespace

int DownloadClouds(CloudSources& sources, int index, std::time_t now, const DownloadOptions& options,
                   CloudImage& clouds, std::string& error) {
    CloudSource source;
    if (GetCloudSource(sources, index, now, source) != kCloudSourceOk) {
        error = "there is no satellite source " + std::to_string(index);
        return kDownloadUrlRefused;
    }
    // A server setting with a problem ends the call before a file name is made or anything is
    // transferred.
    if (const CloudServerSetting server = ReadCloudServerSetting(); !server.problem.empty()) {
        error = server.problem;
        return kDownloadUrlRefused;
    }
    std::string extension;
    // The extension only names the temporary file and may stay empty; the conversion goes by the
    // picture's first bytes.
    if (source.Url.find(".gif") != std::string::npos)
        extension = ".gif";
    else if (source.Url.find(".jpg") != std::string::npos || source.Url.find(".jpeg") != std::string::npos)
        extension = ".jpg";
    // A file of this download's own: two fetches side by side never read each other's picture.
    const std::string destination = PrivateDownloadPath("Orbivane clouds", extension);
    if (destination.empty()) {
        error = CacheFolderProblem();
        return kDownloadCannotCreate;
    }
    // Taken before the transfer starts, so the conversion gets what is left: with a limit of 60 s
    // and a download of 45 s, 15 s remain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.totalSeconds);
    const int code = DownloadUrl(source.Url, destination, options, error);
    if (code != kDownloadOk) return code;
    // The result is held until the temporary file is removed, so the file goes whether or not the
    // conversion worked.
    const int converted = ConvertAndCache(destination, source.Url, options, deadline, source, index, clouds, error);
    std::remove(destination.c_str());
    return converted;
}

int FetchClouds(CloudSources& sources, int index, bool tryCacheFirst, std::time_t now, const DownloadOptions& options,
                CloudImage& clouds, bool& fromCache, std::string& error) {
    fromCache = false;
    if (tryCacheFirst) {
        // Loading clears the `loaded` flag of its target on failure, so the cache is read into a
        // local image and the caller's stays usable if the download fails as well.
        CloudImage cached;
        if (LoadCachedClouds(index, cached)) {
            clouds = std::move(cached);
            fromCache = true;
            return kDownloadOk;
        }
    }
    return DownloadClouds(sources, index, now, options, clouds, error);
}

int ImportClouds(const std::string& path, CloudSources& sources, int index, CloudImage& clouds, std::string& error) {
    CloudSource source;
    if (GetCloudSource(sources, index, std::time(nullptr), source) != kCloudSourceOk) {
        error = "there is no satellite source " + std::to_string(index);
        return kNoSuchCloudSource;
    }
    const DownloadOptions options;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.totalSeconds);
    // The file is read under the same byte and time limits as a download with default options, and
    // it is left on disk because it belongs to the caller.
    return ConvertAndCache(path, path, options, deadline, source, index, clouds, error);
}

}  // namespace orbivane
