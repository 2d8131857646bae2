// Fetching one URL into a local file over HTTP(S), for satellite images and the
// source list: bounded in time and size, the HTTP status checked, and the file
// renamed into place only when the transfer is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orbivane {

// Result codes of DownloadUrl.
constexpr int kDownloadOk = 0;
constexpr int kDownloadFailed = 99;        // connection, read, time-out, size or cancel
constexpr int kDownloadNoInternet = 98;    // no transfer handle could be made
constexpr int kDownloadUrlRefused = 97;    // a malformed URL, or the server answered with an error
constexpr int kDownloadCannotCreate = 95;  // the destination cannot be written

struct DownloadOptions {
    long connectSeconds = 10;
    long totalSeconds = 300;
    long stallSeconds = 30;                             // no byte for this long ends the transfer
    std::uint64_t mostBytes = std::uint64_t{64} << 20;  // a satellite picture is a few MB
    long mostRedirects = 5;
    // Asked once when the server wants a login (401); false gives up.
    std::function<bool(std::string& user, std::string& password)> credentials;
    // Bytes so far and the announced total (0 when unknown); false cancels.
    std::function<bool(std::uint64_t received, std::uint64_t expected)> progress;
};

// A download file of its own in the cache folder: `stem`, this process and
// a count, then `extension` ("Orbivane clouds 4711-3.gif"), so that runs side
// by side never share one. Empty when there is no usable cache folder.
std::string PrivateDownloadPath(const std::string& stem, const std::string& extension);

// Whether url starts with http:// or https:// (either case): the only URLs
// the downloads fetch.
bool IsHttpUrl(const std::string& url);

// Fetches url into path. The error text names the URL and says what went wrong.
int DownloadUrl(const std::string& url, const std::string& path, const DownloadOptions& options, std::string& error);

}  // namespace orbivane
