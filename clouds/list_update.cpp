/*
 * Fetches a fresh cloud source list and swaps it in for the cached one. Paths and the server
 * setting are checked first, so a problem there ends the call before the download. The bytes pass
 * from a private download file through the decoder, and only a list that decodes is written over
 * the cached file. The caller's sources change last, so a failing return leaves them as they were.
 */
#include "clouds/list_update.h"

#include <cstdio>
#include <vector>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "clouds/cloud_server.h"
#include "settings/cache_files.h"

namespace orbivane {

int UpdateList(CloudSources& sources, const DownloadOptions& options, std::string& error) {
    const std::string target = CachePath("Orbivane URLs v3");
    if (target.empty()) return error = CacheFolderProblem(), kDownloadCannotCreate;
    const std::string fetched = PrivateDownloadPath("Orbivane URLs v3 download", "");
    if (fetched.empty()) return error = CacheFolderProblem(), kDownloadCannotCreate;
    const CloudServerSetting server = ReadCloudServerSetting();
    if (!server.problem.empty()) return error = server.problem, kDownloadUrlRefused;
    const std::string url = CloudServer(server, 2) + kCloudListPath;
    const int code = DownloadUrl(url, fetched, options, error);
    if (code != kDownloadOk) return code;
    std::vector<std::uint8_t> bytes;
    std::string readError;
    CloudSources read;
    // The read is bounded at 1u << 20 = 1,048,576 bytes. Decoding into a local keeps a partly
    // decoded list out of sources.
    if (!ReadFileBounded(fetched, 1u << 20, bytes, readError) || !DecodeCloudList(bytes.data(), bytes.size(), read)) {
        std::remove(fetched.c_str());
        return error = url + ": not a source list", kDownloadUrlRefused;
    }
    // In place of the list there, as WriteDefaultList writes it (a rename
    // onto an existing file fails on Windows).
    std::remove(fetched.c_str());
    if (!WriteFileAtomically(target, bytes.data(), bytes.size(), error, AtLink::kReplace))
        return kDownloadCannotCreate;  // the error names the list file
    sources = read;
    return kDownloadOk;
}

}  // namespace orbivane
