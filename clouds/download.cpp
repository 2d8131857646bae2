/*
 * Downloads one URL through libcurl into a temporary file beside the destination and renames it
 * there once the checks have passed. DownloadUrl sets up the handle and gives libcurl a Transfer,
 * through which the write and progress callbacks reach the file and the options. The write
 * callback can only stop the transfer, so it leaves its reason in the Transfer; DownloadUrl then
 * weighs that, the HTTP status and the library's result in a fixed order to choose one code and
 * one message.
 */
#include "clouds/download.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "base/atomic_file.h"
#include "clouds/cloud_server.h"
#include "settings/cache_files.h"

namespace orbivane {

namespace {

// What the callbacks need during one attempt. Both pointers are borrowed from DownloadUrl's locals
// and arguments, so a Transfer must not outlive the attempt.
struct Transfer {
    TemporaryFile* file = nullptr;
    const DownloadOptions* options = nullptr;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

// libcurl takes a return other than the bytes it offered as a failed write. The size is checked
// before writing, so the file never passes mostBytes: with the default 67108864 and 67100000
// received, a block of 16384 would make 67116384 and is refused whole.
std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (t->received + bytes > t->options->mostBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer
    }
    if (!t->file->Write(data, bytes)) {
        t->writeFailed = true;
        return 0;
    }
    t->received += bytes;
    return bytes;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, so the option's
// true (go on) becomes 0 here.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(user);
    if (!t->options->progress) return 0;
    return t->options->progress(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total)) ? 0 : 1;
}

// What went wrong, in words a user can act on; the library's own text where it
// says more than its code.
// The host a URL names, as the transfer library reads it; the URL when it has none.
std::string HostOf(const std::string& url) {
    std::string host = url;
    if (CURLU* parsed = curl_url()) {
        char* part = nullptr;
        // part is allocated by libcurl and copied into host before it is freed; if parsing fails
        // it stays null, which curl_free accepts.
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr)
            host = part;
        curl_free(part);
        curl_url_cleanup(parsed);
    }
    return host;
}

std::string ConfigFileName() {
    const std::string path = ConfigFilePath();
    return path.empty() ? "the configuration file" : path;
}

// Why a transfer failed, as a sentence a user can act on, with the library's words after it.
std::string TransferFailure(CURL* c, CURLcode result, const char* message, const std::string& url,
                            const DownloadOptions& options) {
    const std::string detail = message[0] ? message : curl_easy_strerror(result);
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "could not reach " + HostOf(url) +
                   ": no such host; check the cloud server setting (ORBIVANE_CLOUD_SERVER or " + ConfigFileName() +
                   "), the cloud source list and the network (" + detail + ")";
        case CURLE_COULDNT_RESOLVE_PROXY: return "could not reach the proxy: no such host; check the proxy setting";
        case CURLE_COULDNT_CONNECT:
            return "could not reach " + HostOf(url) + ": nothing answers there, or the network is down (" + detail +
                   ")";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return "could not talk securely with " + HostOf(url) + ": its certificate or encryption was refused (" +
                   detail + ")";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY: return "the server's reply is not HTTP (" + detail + ")";
        case CURLE_OUT_OF_MEMORY:  // the library says this of a reply whose headers pass its 100 KB limit
            return "the reply could not be taken in (its headers are too large, or memory ran out)";
        // One code covers three limits, told apart by times in microseconds. No connect time means
        // no connection was made. With a total limit of 300 s, a stop at 45 s gives 45500000 <
        // 300000000 and so was a stall, while 299.8 s gives 300300000 and counts as the total
        // limit.
        case CURLE_OPERATION_TIMEDOUT: {
            curl_off_t connected = 0, total = 0;
            curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
            curl_easy_getinfo(c, CURLINFO_TOTAL_TIME_T, &total);
            if (connected == 0) return "no connection within " + std::to_string(options.connectSeconds) + " s";
            if (total + 500000 < static_cast<curl_off_t>(options.totalSeconds) * 1000000)
                return "the server sent nothing for " + std::to_string(options.stallSeconds) + " s";
            return "the transfer took longer than " + std::to_string(options.totalSeconds) + " s";
        }
        default: return detail;
    }
}

// The static runs curl_global_init once, on the first call, and keeps the outcome, so a failure is
// not tried again.
bool GlobalInit() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

}  // namespace

int DownloadUrl(const std::string& url, const std::string& path, const DownloadOptions& options, std::string& error) {
    // The comma operator sets error first and then returns the code; the other failure returns
    // below work the same way.
    if (!GlobalInit()) return error = url + ": the transfer library cannot start", kDownloadNoInternet;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return error = url + ": the transfer library cannot start", kDownloadNoInternet;
    std::string user, password;
    // The second pass is reached only by the continue after a 401, with user and password filled
    // in.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TemporaryFile file;
        if (!file.CreateBeside(path, error, AtLink::kReplace)) return kDownloadCannotCreate;
        Transfer transfer;
        transfer.file = &file;
        transfer.options = &options;
        char message[CURL_ERROR_SIZE] = "";
        CURL* c = curl.get();
        // Reset drops the options, among them the pointers to the earlier pass's transfer and
        // message, so everything is set anew on each pass.
        curl_easy_reset(c);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_USERAGENT, "Orbivane");
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.mostRedirects);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, options.totalSeconds);
        // Less than 1 byte a second over stallSeconds ends the transfer as a time-out, which
        // TransferFailure separates from the other two.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);  // an error page is not downloaded
        // This stops only a reply whose size is known beforehand; Receive counts the bytes of the
        // rest.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.mostBytes));
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
        curl_easy_setopt(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
        if (!user.empty()) {
            curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
        }
        const CURLcode result = curl_easy_perform(c);
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (result == CURLE_URL_MALFORMAT || (result == CURLE_UNSUPPORTED_PROTOCOL && !IsHttpUrl(url)))
            return error = url + ": not a URL that can be fetched (only http and https)", kDownloadUrlRefused;
        // Both stops in Receive arrive here as the same write error, so the flags are asked before
        // the general result.
        if (transfer.writeFailed) return error = path + ": cannot write the download", kDownloadCannotCreate;
        // The callback is reached only on the first pass; a declined login or a second 401 falls
        // through to the status check.
        if (status == 401 && attempt == 0 && options.credentials && options.credentials(user, password)) continue;
        if (status >= 400)  // before the size: an error page's announced size is not the picture's
            return error = url + ": the server answered " + std::to_string(status), kDownloadUrlRefused;
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
            return error = url + ": larger than " + std::to_string(options.mostBytes >> 20) + " MB", kDownloadFailed;
        if (result == CURLE_ABORTED_BY_CALLBACK) return error = url + ": cancelled", kDownloadFailed;
        if (result != CURLE_OK && result != CURLE_HTTP_RETURNED_ERROR)
            return error = url + ": " + TransferFailure(c, result, message, url, options), kDownloadFailed;
        // A 3xx reply that gives libcurl nothing to follow, such as 304, comes with CURLE_OK and
        // is caught here.
        if (status < 200 || status > 299)
            return error = url + ": the server answered " + std::to_string(status), kDownloadUrlRefused;
        return file.Commit(path, error) ? kDownloadOk : kDownloadCannotCreate;
    }
    return error = url + ": the login was refused", kDownloadUrlRefused;
}

}  // namespace orbivane
