/*
 * Runs cloud picture downloads and the cloud list update against a small HTTP server started
 * inside the test, and checks return codes, error sentences and what is left in the cache folder.
 * Each test builds a root folder named with the process id, points the working folders into it,
 * writes the files to be served and then starts the server on them. Downloads go in through a
 * CloudSources table and are judged both by the CloudImage they fill and by the files on disk. The
 * working folders must be set before a cache or configuration path is asked for, and they are
 * forgotten again before the root is deleted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "base/atomic_file.h"
#include "clouds/cloud_cache.h"
#include "clouds/cloud_fetch.h"
#include "clouds/cloud_server.h"
#include "clouds/list_update.h"
#include "settings/cache_files.h"
#include "tests/clouds/http_server.h"
#include "tests/clouds/satellite_pictures.h"
#include "tests/support/slurp.h"
#include "tests/support/working_folders.h"

namespace orbivane {
namespace {

using testing::SatelliteGif;
using testing::SatelliteJpeg;
using testing::SatelliteScene;
using testing::Server;
using testing::Slurp;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// server is asked for it.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bare names in a set, because directory iteration has no fixed order. Comparing whole sets also
// catches a stray extra file, which looking for the expected names would miss.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The disk runs from 30 to 90 across and 20 to 80 down, so its middle is (60, 50), the point whose
// brightness the first test reads.
CloudSource Entry(const std::string& url) {
    CloudSource s;
    s.Valid = true;
    s.Url = url;
    s.Name = "test";
    s.DiskLeft = 30, s.DiskRight = 90, s.DiskTop = 20, s.DiskBottom = 80;
    return s;
}

// Two good downloads fill the cache first; the failures that follow are then measured against that
// state, so the order of the parts matters.
TEST(CloudFetch, PicturesReachTheCacheAndEveryFailureKeepsIt) {
    const std::string root = ::testing::TempDir() + "orbivane_fetch_" + std::to_string(getpid());
    const std::string www = root + "/www", cache = root + "/cache";
    std::filesystem::create_directories(www);
    std::filesystem::create_directories(cache);
    orbivane::testing::UseWorkingFolders(cache);
    const auto jpeg = SatelliteJpeg(SatelliteScene{});
    WriteBytes(www + "/sat.gif", SatelliteGif(SatelliteScene{}));
    WriteBytes(www + "/sat.jpg", jpeg);
    // It begins with the GIF signature but ends after 12 bytes with no picture data, so the
    // transfer succeeds and it is the decoding that has to fail.
    WriteBytes(www + "/broken.gif", std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0, 0});
    WriteBytes(www + "/half.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    Server server(www);
    ASSERT_GT(server.port(), 0);

    CloudSources sources;
    sources.listLoaded = true;
    sources.entries[0] = Entry(server.Url("/files/sat.gif"));
    sources.entries[1] = Entry(server.Url("/files/sat.jpg"));
    DownloadOptions options;
    // A cap of 1,048,576 bytes: the good pictures have to fit under it, and the size cap row below
    // relies on it being exceeded.
    options.mostBytes = 1 << 20;
    const std::time_t now = std::time(nullptr);
    for (int index : {0, 1}) {
        CloudImage clouds;
        std::string error;
        ASSERT_EQ(DownloadClouds(sources, index, now, options, clouds, error), kDownloadOk) << error;
        EXPECT_TRUE(clouds.loaded);
        EXPECT_EQ(clouds.sourceIndex, index);
        // The middle of the disk should be close to full brightness; the tolerance of 2 leaves
        // room for JPEG, which does not keep samples exactly.
        EXPECT_NEAR(*PixelAddress(clouds.image, 60, 50, 0), 255, 2);
    }
    // The bytes and the file names after the good downloads are the reference that each failing
    // row is compared with.
    const std::string cached = Slurp(CachedCloudsPath(0));
    ASSERT_FALSE(cached.empty());
    const std::set<std::string> files = FilesIn(FolderOf(CachedCloudsPath(0)));
    EXPECT_EQ(files, (std::set<std::string>{"Orbivane cached clouds 00", "Orbivane cached clouds 01"}));

    struct Row {
        const char* what;
        std::string url;
        int code;
        bool login = false;
        // Long enough not to matter in the other rows; the stalled server row sets 1 so that the
        // time limit ends it quickly.
        long totalSeconds = 300;
    } rows[] = {
        {"not found", server.Url("/missing"), kDownloadUrlRefused},
        {"a login wanted", server.Url("/login"), kDownloadUrlRefused},
        {"a login given, then a page that is no picture", server.Url("/login"), kCloudPictureUnreadable, true},
        {"a body cut short of its length", server.Url("/short"), kDownloadFailed},
        {"over the size cap", server.Url("/huge"), kDownloadFailed},
        {"a redirect loop", server.Url("/loop"), kDownloadFailed},
        {"a stalled server", server.Url("/slow"), kDownloadFailed, false, 1},
        {"a GIF libgd rejects", server.Url("/files/broken.gif"), kCloudPictureUnreadable},
        {"a truncated JPEG", server.Url("/files/half.jpg"), kCloudPictureUnreadable},
        {"nobody listening", "http://127.0.0.1:1/sat.gif", kDownloadFailed},
    };
    for (const Row& r : rows) {
        // Only source 0 is redirected, and its cache file already holds a good picture, so a
        // failure that overwrote or removed it would show.
        sources.entries[0] = Entry(r.url);
        DownloadOptions o = options;
        o.totalSeconds = r.totalSeconds;
        // The same address is tried with and without credentials. Without them the code is a
        // refusal; with them the request gets past the login and fails later, on a page that does
        // not decode.
        if (r.login)
            o.credentials = [](std::string& user, std::string& password) {
                user = "me", password = "secret";
                return true;
            };
        CloudImage clouds;
        std::string error;
        EXPECT_EQ(DownloadClouds(sources, 0, now, o, clouds, error), r.code) << r.what << ": " << error;
        // The error has to quote the start of the address. 22 characters cover the scheme, host
        // and port; in the last row, with its one-digit port, they reach as far as "/sat".
        EXPECT_NE(error.find(r.url.substr(0, 22)), std::string::npos) << r.what << ": " << error;
        EXPECT_FALSE(clouds.loaded) << r.what;
        EXPECT_EQ(Slurp(CachedCloudsPath(0)), cached) << r.what << ": the cached picture stays";
        EXPECT_EQ(FilesIn(FolderOf(CachedCloudsPath(0))), files) << r.what << ": no partial file is left";
    }

    // "Try cache first" with a cache file goes nowhere near the network.
    CloudImage clouds;
    bool fromCache = false;
    std::string error;
    // Source 0 still has the last row's address, where nobody listens, so success here can only
    // come from the cache file.
    EXPECT_EQ(FetchClouds(sources, 0, true, now, options, clouds, fromCache, error), kDownloadOk) << error;
    EXPECT_TRUE(fromCache && clouds.loaded);
    // With the cache not tried first, the download runs and fails. The same CloudImage is passed
    // again, still loaded from the call above, which is what the check on it below depends on.
    EXPECT_EQ(FetchClouds(sources, 0, false, now, options, clouds, fromCache, error), kDownloadFailed);
    EXPECT_FALSE(fromCache);
    EXPECT_TRUE(clouds.loaded) << "a failed download keeps the image there was";
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(root);
}

// Two fetches side by side, round after round: each source's cache holds its
// own picture (they once shared one download file and crossed).
TEST(CloudFetch, FetchesSideBySideKeepTheirOwnPictures) {
    const std::string root = ::testing::TempDir() + "orbivane_fetch_pair_" + std::to_string(getpid());
    const std::string www = root + "/www", cache = root + "/cache";
    std::filesystem::create_directories(www);
    std::filesystem::create_directories(cache);
    orbivane::testing::UseWorkingFolders(cache);
    SatelliteScene wide;
    // The width is the mark that tells the two pictures apart, so it must differ from
    // SatelliteScene's default width.
    wide.width = 200;
    WriteBytes(www + "/narrow.gif", SatelliteGif(SatelliteScene{}));
    WriteBytes(www + "/wide.gif", SatelliteGif(wide));
    Server server(www);
    ASSERT_GT(server.port(), 0);
    CloudSources sources;
    sources.listLoaded = true;
    sources.entries[0] = Entry(server.Url("/files/narrow.gif"));
    sources.entries[1] = Entry(server.Url("/files/wide.gif"));
    const std::time_t now = std::time(nullptr);
    // A mix-up depends on how the threads happen to interleave, so one clean round would prove
    // little; the rounds repeat over the same two cache files.
    for (int round = 0; round < 25; ++round) {
        int codes[2] = {-1, -1};
        std::string errors[2];
        // Each thread fills its own CloudImage and its own element of codes and errors, so these
        // need no lock.
        std::thread second([&] {
            CloudImage clouds;
            codes[1] = DownloadClouds(sources, 1, now, DownloadOptions{}, clouds, errors[1]);
        });
        CloudImage clouds;
        codes[0] = DownloadClouds(sources, 0, now, DownloadOptions{}, clouds, errors[0]);
        // Joined before the assertions: they read what the thread wrote, and a failed ASSERT
        // returns from the test, where destroying a thread not yet joined would end the process.
        second.join();
        ASSERT_EQ(codes[0], kDownloadOk) << round << ": " << errors[0];
        ASSERT_EQ(codes[1], kDownloadOk) << round << ": " << errors[1];
        // Read back from the cache files, since it is the files, not the images in memory, that
        // could have been swapped.
        CloudImage narrow, broad;
        ASSERT_TRUE(LoadCachedClouds(0, narrow) && LoadCachedClouds(1, broad)) << round;
        ASSERT_EQ(narrow.image.levels[0].width, SatelliteScene{}.width) << round;
        ASSERT_EQ(broad.image.levels[0].width, 200) << round;
    }
    EXPECT_EQ(FilesIn(FolderOf(CachedCloudsPath(0))),
              (std::set<std::string>{"Orbivane cached clouds 00", "Orbivane cached clouds 01"}))
        << "no download file is left";
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(root);
}

// A mirror named by ORBIVANE_CLOUD_SERVER or the configuration file stands in
// for the compiled-in servers (the sources' pictures and the list update); a
// setting that is no server address, or a host that does not resolve, is a
// sentence naming where to look.
TEST(CloudServerSetting, AMirrorStandsInForTheCompiledServers) {
    const std::string root = ::testing::TempDir() + "orbivane_mirror_" + std::to_string(getpid());
    const std::string www = root + "/www";
    std::filesystem::create_directories(www);
    std::filesystem::create_directories(root + "/config/orbivane");
    orbivane::testing::UseWorkingFolders(root);
    SatelliteScene scene;
    // The disc spans 137 to 337 across and 132 to 332 down. Source 0 is the compiled-in one in
    // this test, not an Entry with its much smaller disk.
    scene.width = 480, scene.height = 470, scene.discX = 237, scene.discY = 232, scene.discDiameter = 200;
    WriteBytes(www + "/latest_westirhem.gif", SatelliteGif(scene));  // source 0's picture
    CloudSources published;
    published.listLoaded = true;
    // The version is how the loop below tells the served list from the compiled-in one, so it must
    // differ from kCompiledCloudListVersion.
    published.version = 7;
    published.entries[4] = Entry("https://elsewhere.example/x.gif");
    WriteBytes(www + "/orbivane-data-v3.dat", EncodeCloudList(published));
    Server server(www);
    ASSERT_GT(server.port(), 0);
    const std::string config = ConfigFilePath();
    // Asserted, not just expected, because the loop deletes and rewrites this file: the test must
    // stop here if the path lies outside its own root.
    ASSERT_EQ(config, root + "/config/orbivane/orbivane.conf");
    const std::time_t now = std::time(nullptr);

    struct Row {
        const char* what;
        const char* variable;  // nullptr: unset
        std::string configText;
        int code;
        std::string mentions;
    } rows[] = {
        {"the variable", "", "", kDownloadOk, ""},
        {"the configuration file", nullptr, "# a mirror\n cloud-server = " + server.Url("/files/") + " \n", kDownloadOk,
         ""},
        {"the variable over the file", "", "cloud-server = ftp://nowhere\n", kDownloadOk, ""},
        {"not a server address", "ftp://mirror.example", "", kDownloadUrlRefused,
         "ORBIVANE_CLOUD_SERVER: \"ftp://mirror.example\" is not a server address"},
        {"a bad line in the file", nullptr, "\ncloud-server = mirror with spaces\n", kDownloadUrlRefused,
         config + ":2: \"mirror with spaces\" is not a server address"},
        {"a host that does not resolve", "http://clouds.example.invalid", "", kDownloadFailed,
         "could not reach clouds.example.invalid: no such host; check the cloud server setting (ORBIVANE_CLOUD_SERVER "
         "or " +
             config + ")"},
    };
    for (const Row& row : rows) {
        // The file and the variable are both set afresh for each row, so that no setting carries
        // over from the row before.
        std::filesystem::remove(config);
        if (!row.configText.empty()) std::ofstream(config) << row.configText;
        // A null variable is unset, leaving the configuration file to decide. One with no
        // characters is replaced by the test server's address, which is not known until the server
        // has its port.
        if (row.variable == nullptr)
            unsetenv("ORBIVANE_CLOUD_SERVER");
        else
            setenv("ORBIVANE_CLOUD_SERVER", *row.variable ? row.variable : server.Url("/files").c_str(), 1);
        // Removed so that the existence check below speaks for this row's download and not an
        // earlier one.
        std::filesystem::remove(CachedCloudsPath(0));
        CloudSources compiled;  // no list file: the compiled-in sources
        CloudImage clouds;
        std::string error;
        EXPECT_EQ(DownloadClouds(compiled, 0, now, DownloadOptions{}, clouds, error), row.code)
            << row.what << ": " << error;
        EXPECT_NE(error.find(row.mentions), std::string::npos) << row.what << ": " << error;
        EXPECT_EQ(std::filesystem::exists(CachedCloudsPath(0)), row.code == kDownloadOk) << row.what;
        CloudSources updated;
        error.clear();
        EXPECT_EQ(UpdateList(updated, DownloadOptions{}, error), row.code) << row.what << ": " << error;
        // A failed update leaves the list at the compiled-in version; a successful one brings
        // version 7 from the served file.
        EXPECT_EQ(updated.version, row.code == kDownloadOk ? 7 : kCompiledCloudListVersion) << row.what;
        if (row.code == kDownloadOk) {
            // A second update runs with the first one's list file already in place, and has to
            // succeed over it.
            CloudSources again;
            EXPECT_EQ(UpdateList(again, DownloadOptions{}, error), kDownloadOk) << row.what << ": over the list there";
            EXPECT_EQ(again.version, 7) << row.what;
        }
        // Without this the next row's CloudSources could pick up the downloaded list in place of
        // the compiled-in sources.
        std::filesystem::remove(CachePath("Orbivane URLs v3"));
    }
    // The environment belongs to the whole process, so a value left here would reach tests that
    // run later.
    unsetenv("ORBIVANE_CLOUD_SERVER");
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace orbivane
