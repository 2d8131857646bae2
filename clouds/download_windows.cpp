// Fetching one URL on Windows, through WinINet: http and https only, the
// status checked, bounded in time and size, never a dialog, nothing cached,
// and the file renamed into place only when the transfer is complete.
#include <windows.h>
#include <wininet.h>

#include <cctype>

#include "base/atomic_file.h"
#include "base/wide_path.h"
#include "clouds/download.h"

namespace orbivane {
namespace {

// Owns one WinINet handle and closes it; copying is barred because two owners would close it
// twice.
class Internet {
public:
    explicit Internet(HINTERNET h) : h_(h) {}
    ~Internet() {
        if (h_) InternetCloseHandle(h_);
    }
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};

// Asks for a reply header as a number; 0 stands for a header that is missing or not readable as
// one, so callers treat 0 as unknown.
DWORD QueryNumber(HINTERNET request, DWORD what) {
    DWORD value = 0, size = sizeof value;
    return HttpQueryInfoW(request, what | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr) ? value : 0;
}

// Why the connection failed, in words a user can act on, with the system's.
std::string ConnectionFailure(DWORD code, const std::string& url, const DownloadOptions& options) {
    switch (code) {
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return "could not reach the server: no such host; check the cloud server setting "
                   "(ORBIVANE_CLOUD_SERVER), the cloud source list and the network";
        case ERROR_INTERNET_CANNOT_CONNECT:
            return "could not reach the server: nothing answers there, or the network is down";
        case ERROR_INTERNET_TIMEOUT: return "no answer within " + std::to_string(options.connectSeconds) + " s";
        case ERROR_INTERNET_INVALID_URL:
        case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return "not a URL that can be fetched (only http and https)";
        case ERROR_INTERNET_SEC_CERT_CN_INVALID:
        case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
        case ERROR_INTERNET_INVALID_CA:
        case ERROR_INTERNET_SEC_CERT_ERRORS:
            return "could not talk securely with the server: its certificate was refused";
        default: (void)url; return SystemErrorText(code) + " (WinINet error " + std::to_string(code) + ")";
    }
}

}  // namespace

// Works as a chain of early returns: open the request, ask for a login if needed, check status and
// announced size, and only then create the file and copy blocks into it. The handles are locals,
// so each return closes them. Commit comes last, so an incomplete download never takes the place
// of path.
int DownloadUrl(const std::string& url, const std::string& path, const DownloadOptions& options, std::string& error) {
    if (!IsHttpUrl(url))
        return error = url + ": not a URL that can be fetched (only http and https)", kDownloadUrlRefused;
    Internet session(InternetOpenW(L"Orbivane", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return error = url + ": the transfer library cannot start", kDownloadNoInternet;
    // WinINet takes milliseconds: 10 s becomes 10000. The limits are set on the session before the
    // request is opened, because the request takes them over from it.
    DWORD connectMs = static_cast<DWORD>(options.connectSeconds * 1000);
    DWORD stallMs = static_cast<DWORD>(options.stallSeconds * 1000);
    InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
    InternetSetOptionW(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &stallMs, sizeof stallMs);
    InternetSetOptionW(session.get(), INTERNET_OPTION_SEND_TIMEOUT, &stallMs, sizeof stallMs);
    // NO_UI makes a refused login come back as a 401 instead of a dialog, and RELOAD asks the
    // server rather than the cache.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                        INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_KEEP_CONNECTION;
    // The clock starts before the request, so connecting and the login count towards totalSeconds.
    const ULONGLONG started = GetTickCount64();
    // Declared after session, so it is closed before it.
    Internet request(InternetOpenUrlW(session.get(), WidePath(url).c_str(), L"User-Agent: Orbivane\r\n",
                                      static_cast<DWORD>(-1), flags, 0));
    if (!request) return error = url + ": " + ConnectionFailure(GetLastError(), url, options), kDownloadFailed;
    DWORD status = QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE);
    if (status == 401 && options.credentials) {
        std::string user, password;
        if (!options.credentials(user, password)) return error = url + ": the server answered 401", kDownloadUrlRefused;
        const std::wstring wideUser = WidePath(user), widePassword = WidePath(password);
        // The login is set on the open request with its length in characters, not bytes, and
        // HttpSendRequestW then sends that same request again.
        InternetSetOptionW(request.get(), INTERNET_OPTION_USERNAME, const_cast<wchar_t*>(wideUser.c_str()),
                           static_cast<DWORD>(wideUser.size()));
        InternetSetOptionW(request.get(), INTERNET_OPTION_PASSWORD, const_cast<wchar_t*>(widePassword.c_str()),
                           static_cast<DWORD>(widePassword.size()));
        if (!HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0))
            return error = url + ": " + ConnectionFailure(GetLastError(), url, options), kDownloadFailed;
        status = QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE);
        if (status == 401) return error = url + ": the login was refused", kDownloadUrlRefused;
    }
    if (status < 200 || status > 299)
        return error = url + ": the server answered " + std::to_string(status), kDownloadUrlRefused;
    // Without a Content-Length this is 0, which passes the size check, is reported to progress as
    // unknown, and turns off the completeness check at the end.
    const std::uint64_t expected = QueryNumber(request.get(), HTTP_QUERY_CONTENT_LENGTH);
    if (expected > options.mostBytes)
        return error = url + ": larger than " + std::to_string(options.mostBytes >> 20) + " MB", kDownloadFailed;

    TemporaryFile file;
    if (!file.CreateBeside(path, error, AtLink::kReplace)) return kDownloadCannotCreate;
    std::uint64_t received = 0;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.get(), buffer, sizeof buffer, &got)) {
            const DWORD code = GetLastError();
            if (code == ERROR_INTERNET_TIMEOUT)
                return error = url + ": the server sent nothing for " + std::to_string(options.stallSeconds) + " s",
                       kDownloadFailed;
            return error = url + ": " + ConnectionFailure(code, url, options), kDownloadFailed;
        }
        // A successful read of no bytes marks the end of the reply.
        if (got == 0) break;
        // The announced size can be absent, so the running count is checked too, before the block
        // is written.
        if (received + got > options.mostBytes)
            return error = url + ": larger than " + std::to_string(options.mostBytes >> 20) + " MB", kDownloadFailed;
        if (!file.Write(buffer, got)) return error = path + ": cannot write the download", kDownloadCannotCreate;
        received += got;
        if (options.progress && !options.progress(received, expected))
            return error = url + ": cancelled", kDownloadFailed;
        // Checked after each block, so a read that waits is bounded by the receive time-out
        // instead: with 300 s, the first block finishing past 300000 ms ends the transfer.
        if (GetTickCount64() - started > static_cast<ULONGLONG>(options.totalSeconds) * 1000)
            return error = url + ": the transfer took longer than " + std::to_string(options.totalSeconds) + " s",
                   kDownloadFailed;
    }
    // A connection that closes early can look like a normal end; 1000 bytes announced and 800
    // received is refused here.
    if (expected != 0 && received != expected)
        return error = url + ": the transfer ended early (" + std::to_string(received) + " of " +
                       std::to_string(expected) + " bytes)",
               kDownloadFailed;
    return file.Commit(path, error) ? kDownloadOk : kDownloadCannotCreate;
}

}  // namespace orbivane
