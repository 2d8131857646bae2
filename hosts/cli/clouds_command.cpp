// orbivane clouds: the satellite sources as the chooser offers them, and
// their pictures fetched or imported into the cloud cache.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>

#include "clouds/cloud_cache.h"
#include "clouds/cloud_fetch.h"
#include "clouds/cloud_server.h"
#include "clouds/cloud_source.h"
#include "clouds/list_update.h"
#include "hosts/cli/commands.h"
#include "settings/cache_files.h"

namespace orbivane::cli {

int CloudsList() {
    CloudSources sources;
    // One moment serves every source in the listing, so all the URLs are worked out for the same
    // time.
    const std::time_t now = std::time(nullptr);
    CloudSource first;
    // The version and the list's origin printed next are read from sources, so this call has to
    // come first; its result and the source it fills in are not used.
    GetCloudSource(sources, 0, now, first);  // loads the cached list when there is one
    std::printf("list version %02d (%s)\n", sources.version, sources.listLoaded ? "list file" : "built in");
    const CloudServerSetting server = ReadCloudServerSetting();
    if (!server.problem.empty())
        std::printf("cloud server: %s\n", Printable(server.problem).c_str());
    else if (!server.url.empty())
        std::printf("cloud server: %s (from %s)\n", Printable(server.url).c_str(), Printable(server.origin).c_str());
    // A source that cannot be got still takes a row, so the numbers shown stay the indexes that
    // the other commands take.
    for (int index = 0; index < kCloudSourceCount; ++index) {
        CloudSource source;
        if (GetCloudSource(sources, index, now, source) != kCloudSourceOk) {
            std::printf("%2d  (none)\n", index);
            continue;
        }
        const std::string cache = CachedCloudsPath(index);
        struct stat st {};
        // An empty path counts as not cached. The test asks only whether the file exists; its
        // contents are not read here.
        const bool cached = !cache.empty() && stat(cache.c_str(), &st) == 0;
        std::printf("%2d  %-30s %s  %s\n", index, Printable(source.Name).c_str(), cached ? "cached" : "-",
                    Printable(source.Url).c_str());
    }
    return 0;
}

namespace {

// A password from the terminal with echo off, or a line of standard input
// when there is no terminal.
std::string AskPassword(const std::string& user) {
    std::string password;
    // The terminal is opened by name, so the prompt and the answer work even when standard input
    // or output is redirected.
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (tty == nullptr) {
        std::getline(std::cin, password);
        return password;
    }
    std::fprintf(tty, "password for %s: ", user.c_str());
    // The prompt has no newline, so it must be flushed to be seen before the read waits; C also
    // requires a flush when a stream turns from writing to reading.
    std::fflush(tty);
    termios saved{};
    // When the terminal's attributes cannot be read, the password is still asked for, and nothing
    // is changed or restored.
    const bool canHide = tcgetattr(fileno(tty), &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH throws away what was typed before echo went off, so earlier keystrokes do not
        // become part of the password.
        tcsetattr(fileno(tty), TCSAFLUSH, &hidden);
    }
    char line[512];
    if (std::fgets(line, sizeof line, tty) != nullptr) password = line;
    if (canHide) tcsetattr(fileno(tty), TCSAFLUSH, &saved);
    // With echo off the user's Enter does not move the cursor, so the line is ended here.
    std::fprintf(tty, "\n");
    std::fclose(tty);
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    return password;
}

// A callback is set only where it has a use: credentials when a user was named, progress when
// standard error is a terminal and --quiet is off. The password is asked for when the credentials
// callback runs, not here, so a download that never calls it shows no prompt.
DownloadOptions CommandLineDownload(const CloudsArgs& a) {
    DownloadOptions options;
    if (!a.user.empty())
        options.credentials = [user = a.user](std::string& name, std::string& password) {
            name = user;
            password = AskPassword(user);
            return true;
        };
    if (!a.quiet && isatty(STDERR_FILENO))
        options.progress = [](std::uint64_t received, std::uint64_t expected) {
            // An expected size of 0 would divide by zero, so only the amount received is shown
            // then. For example, 512000 of 2048000 bytes prints " 25% of 2000K".
            if (expected > 0)
                std::fprintf(stderr, "\r%3d%% of %lluK", static_cast<int>(received * 100 / expected),
                             static_cast<unsigned long long>(expected / 1024));
            else
                std::fprintf(stderr, "\r%lluK", static_cast<unsigned long long>(received / 1024));
            return true;
        };
    return options;
}

// Reads the first image level without a check, so call it only after a fetch or import has
// succeeded.
void ReportImage(const CloudImage& clouds, const char* how) {
    std::printf("clouds %02d %s: %d x %d pixels, disk %g..%g x %g..%g\n", clouds.sourceIndex, how,
                clouds.image.levels[0].width, clouds.image.levels[0].height, static_cast<double>(clouds.bounds[0]),
                static_cast<double>(clouds.bounds[1]), static_cast<double>(clouds.bounds[2]),
                static_cast<double>(clouds.bounds[3]));
}

}  // namespace

int CloudsFetch(const CloudsArgs& a) {
    CloudSources sources;
    CloudImage clouds;
    bool fromCache = false;
    std::string error;
    const int code =
        FetchClouds(sources, a.index, a.tryCache, std::time(nullptr), CommandLineDownload(a), clouds, fromCache, error);
    // Progress lines end without a newline, so this closes them before the error or the report,
    // under the same condition that turned progress on.
    if (!a.quiet && isatty(STDERR_FILENO)) std::fprintf(stderr, "\n");
    if (code != kDownloadOk) return Fail(error + " (code " + std::to_string(code) + ")");
    ReportImage(clouds, fromCache ? "from the cache" : "downloaded and cached");
    return 0;
}

int CloudsImport(const CloudsArgs& a) {
    CloudSources sources;
    CloudImage clouds;
    std::string error;
    // An import reports through the download result codes too, so success is kDownloadOk although
    // no download options are passed.
    if (ImportClouds(a.file, sources, a.index, clouds, error) != kDownloadOk) return Fail(error);
    ReportImage(clouds, "imported and cached");
    return 0;
}

int CloudsUpdateList(const CloudsArgs& a) {
    CloudSources sources;
    const DownloadOptions options = CommandLineDownload(a);
    std::string error;
    if (UpdateList(sources, options, error) != kDownloadOk) return Fail(error);
    // The version is read after the update has succeeded, from the same sources object that
    // UpdateList was given.
    std::printf("list version %02d\n", sources.version);
    return 0;
}

}  // namespace orbivane::cli
