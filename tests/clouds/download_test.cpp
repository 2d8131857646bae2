/*
 * Downloads from a small HTTP server on the local machine and checks the return code, the file
 * left on disk and the wording of the error. One table runs from plain successes to redirects,
 * logins, oversized bodies, stalls and hosts that do not answer. The server runs until the end of
 * the test, and all rows write to the same path, so each sets that file up first.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clouds/download.h"
#include "tests/clouds/http_server.h"
#include "tests/support/slurp.h"

namespace orbivane {
namespace {

using testing::Server;
using testing::Slurp;

TEST(Download, StatusSizeRedirectsLoginsAndTimeOuts) {
    Server server;
    // Port 0 means that the server did not start or did not report its port, and then the rows
    // would prove nothing.
    ASSERT_GT(server.port(), 0);
    const std::string folder = ::testing::TempDir() + "orbivane_download_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/image.gif";
    struct Row {
        const char* what;
        std::string url;
        int code;
        std::string body;      // of the file after a success
        const char* mentions;  // in the error after a failure
        long totalSeconds = 300;
        bool login = false;
        long stallSeconds = 30;
    };
    std::string satellite;
    for (int i = 0; i < 100; ++i) satellite += "satellite";
    const Row rows[] = {
        {"plain", server.Url("/ok"), kDownloadOk, satellite, ""},
        {"no length", server.Url("/nolength"), kDownloadOk, "no length given", ""},
        {"redirect", server.Url("/redirect"), kDownloadOk, satellite, ""},
        {"login", server.Url("/login"), kDownloadOk, "welcome", "", 300, true},
        {"login refused", server.Url("/login"), kDownloadUrlRefused, "", "answered 401"},
        {"error page", server.Url("/missing"), kDownloadUrlRefused, "", "answered 404"},
        {"redirect loop", server.Url("/loop"), kDownloadFailed, "", "loop"},
        {"announced too large", server.Url("/huge"), kDownloadFailed, "", "larger than 1 MB"},
        {"grows too large", server.Url("/growing"), kDownloadFailed, "", "larger than 1 MB"},
        {"too slow", server.Url("/slow"), kDownloadFailed, "", "longer than 1 s", 1},
        {"stalled", server.Url("/drip"), kDownloadFailed, "", "sent nothing for 1 s", 300, false, 1},
        // Within the 5 s the row allows only if the error page's body is never read.
        {"slow error page", server.Url("/bigerror"), kDownloadUrlRefused, "", "answered 404", 5},
        {"reply not HTTP", server.Url("/nothttp"), kDownloadFailed, "", "reply is not HTTP"},
        {"giant header", server.Url("/bigheader"), kDownloadFailed, "", "headers are too large"},
        {"not http", "file:///etc/passwd", kDownloadUrlRefused, "", "not a URL"},
        {"nobody there", "http://127.0.0.1:1/x", kDownloadFailed, "", "could not reach 127.0.0.1: nothing answers"},
        // A name that never resolves (the reserved .invalid domain).
        {"no such host", "http://clouds.example.invalid/x.jpg", kDownloadFailed, "",
         "could not reach clouds.example.invalid: no such host"},
    };
    for (const Row& row : rows) {
        // A file with known content stands there beforehand, so a failed download that emptied or
        // half overwrote it would show.
        std::ofstream(path) << "previous";
        DownloadOptions options;
        // 1 << 20 is 1,048,576 bytes, the 1 MB named in the error for a body that is too large.
        options.mostBytes = 1 << 20;
        options.totalSeconds = row.totalSeconds;
        options.stallSeconds = row.stallSeconds;
        if (row.login) {
            // Without this callback the same address answers 401 and the download is refused, as
            // the row "login refused" shows.
            options.credentials = [](std::string& user, std::string& password) {
                user = "me";
                password = "secret";
                return true;
            };
        }
        std::string error;
        EXPECT_EQ(DownloadUrl(row.url, path, options, error), row.code) << row.what << ": " << error;
        if (row.code == kDownloadOk) {
            EXPECT_EQ(Slurp(path), row.body) << row.what;
        } else {
            EXPECT_EQ(Slurp(path), "previous") << row.what << ": the old file stays";
            EXPECT_NE(error.find(row.mentions), std::string::npos) << row.what << ": " << error;
        }
        // The one entry allowed is image.gif itself; a second would be a partial download left
        // behind.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
        EXPECT_EQ(entries, 1) << row.what << ": no temporary file is left";
    }
    // Cancelling from the progress callback.
    DownloadOptions cancelling;
    // The callback refuses at its first call. mostBytes is not set for this download, and the
    // error has to name the cancelling, not the size.
    cancelling.progress = [](std::uint64_t, std::uint64_t) { return false; };
    std::string error;
    EXPECT_EQ(DownloadUrl(server.Url("/growing"), path, cancelling, error), kDownloadFailed);
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orbivane
