// Real clouds from the command line: a picture into the cloud cache, renders
// that use it, and fetches that fail fast with one line.
#include <chrono>

#include "base/atomic_file.h"
#include "clouds/cloud_source.h"
#include "settings/cache_files.h"
#include "tests/cli/cli_harness.h"
#include "tests/clouds/satellite_pictures.h"
#include "tests/support/working_folders.h"

namespace orbivane::testing {
namespace {

// Drives the command-line program through RunOrbivane and judges it by its exit status, its two
// output streams and the bytes of the files it leaves. Render returns the bytes of the finished
// picture, so tests compare renders as strings, while WriteSourceList puts a source list in place
// before the program first runs on a cache. Each test has a cache folder of its own, but the steps
// within a test depend on their order, since later ones build on what an earlier import cached.
std::string Render(const std::string& cache, const std::string& name, const std::string& sets) {
    const std::string out = Dir() + "/" + name;
    const Outcome o = RunOrbivane(cache, "render --quiet --size 160x120 " + sets + " -o " + out);
    EXPECT_EQ(o.status, 0) << o.err;
    return Slurp(out);
}

// A source list file in the cache folder with one source at index.
bool WriteSourceList(const std::string& cache, int index, const std::string& url, const std::string& name) {
    // The result is not checked, so a folder that already exists is fine.
    mkdir(cache.c_str(), 0700);
    // CachePath below runs in the test's own process, so that process has to be pointed at the
    // cache folder first.
    orbivane::testing::UseWorkingFolders(cache);
    CloudSources list;
    list.listLoaded = true;
    CloudSource& source = list.entries[static_cast<std::size_t>(index)];
    source.Valid = true;
    source.Url = url;
    source.Name = name;
    const std::vector<std::uint8_t> bytes = EncodeCloudList(list);
    std::string error;
    const bool written = WriteFileAtomically(CachePath("Orbivane URLs v3"), bytes.data(), bytes.size(), error);
    // Undone on success and failure alike, so the folder does not carry over into later tests in
    // this process; keep early returns out of the lines above.
    orbivane::testing::ForgetWorkingFolders();
    return written;
}

TEST(RealCloudsCommand, ImportedPicturesRenderAsClouds) {
    const std::string cache = Dir() + "/real_clouds";
    SatelliteScene scene;
    // The width and height come back in the import message expected below, so change them
    // together.
    scene.width = 480, scene.height = 470, scene.discX = 237, scene.discY = 232, scene.discDiameter = 200;
    const auto gif = SatelliteGif(scene);
    const std::string picture = WriteText("satellite.gif", std::string(gif.begin(), gif.end()));

    Outcome o = RunOrbivane(cache, "clouds import " + picture + " --source 0");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("clouds 00 imported and cached: 480 x 470 pixels"), std::string::npos) << o.out;
    // No list was written to this cache, so the source's name comes from the program itself. The
    // run of spaces is part of the match, which ties this check to the column widths of the
    // listing.
    EXPECT_NE(RunOrbivane(cache, "clouds list").out.find("GOES-10 infrared 18 km         cached"), std::string::npos);

    // The three renders differ only in their cloud settings, so equal bytes mean equal clouds.
    // Source 5 has had nothing imported, while source 0 holds the picture.
    const std::string procedural = Render(cache, "procedural.png", "--set \"real clouds=0\"");
    const std::string real = Render(cache, "real.png", "--set \"real clouds=1\" --set \"downloaded clouds=0\"");
    const std::string absent = Render(cache, "absent.png", "--set \"real clouds=1\" --set \"downloaded clouds=5\"");
    EXPECT_NE(real, procedural) << "the cached picture gives the clouds";
    EXPECT_EQ(absent, procedural) << "a source with nothing cached renders as without real clouds";

    // A file that is no picture: one line naming it, and the cache kept.
    const std::string cached = Slurp(CacheFileIn(cache, "Orbivane cached clouds 00"));
    // The explicit length carries the zero bytes into the file; without it the string would end at
    // the first one, after 7 bytes.
    const std::string junk = WriteText("junk.gif", std::string("GIF89a\x0a\x00\x0a\x00 not really", 20));
    o = RunOrbivane(cache, "clouds import " + junk + " --source 0");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find(junk + ": the GIF picture is truncated or corrupt"), std::string::npos) << o.err;
    // Exactly one newline means exactly one line of error output.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(Slurp(CacheFileIn(cache, "Orbivane cached clouds 00")), cached);

    // Special files in place of the cache file: a link is replaced, its target
    // outside the private folder untouched; a FIFO is not waited on.
    const std::string cacheFile = CacheFileIn(cache, "Orbivane cached clouds 00");
    const std::string outside = WriteText("outside.txt", "not the cache");
    // create_symlink fails on a path that exists, so the cache file has to go first; the same
    // holds for mkfifo below.
    std::filesystem::remove(cacheFile);
    std::filesystem::create_symlink(outside, cacheFile);
    o = RunOrbivane(cache, "clouds import " + picture + " --source 0");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Slurp(outside), "not the cache");
    EXPECT_FALSE(std::filesystem::is_symlink(cacheFile));
    // Importing the same picture again has to give the same cache bytes as the first import.
    EXPECT_EQ(Slurp(cacheFile), cached);
    std::filesystem::remove(cacheFile);
    ASSERT_EQ(mkfifo(cacheFile.c_str(), 0600), 0);
    // The FIFO has no writer, so a plain blocking open for reading would hang here and the test
    // would stall, not fail.
    EXPECT_EQ(Render(cache, "fifo.png", "--set \"real clouds=1\" --set \"downloaded clouds=0\""), procedural)
        << "a FIFO is no cache: the render goes on without real clouds";
    std::filesystem::remove(cacheFile);
}

TEST(RealCloudsCommand, FetchWithoutTheNetworkFailsFastOrUsesTheCache) {
    const std::string cache = Dir() + "/offline_clouds";
    // Port 1 of the loopback address normally has no listener, so the connection is refused at
    // once and no outside network is needed.
    ASSERT_TRUE(WriteSourceList(cache, 2, "http://127.0.0.1:1/latest.gif", "nowhere"));

    const auto start = std::chrono::steady_clock::now();
    Outcome o = RunOrbivane(cache, "clouds fetch 2 --quiet");
    // A generous bound that includes starting the process; it catches a fetch that sits waiting on
    // a timeout or retries.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("http://127.0.0.1:1/latest.gif"), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;

    const auto gif = SatelliteGif(SatelliteScene{});
    // Fills the same source 2 whose address cannot be reached, so the success of --try-cache below
    // can only come from the cache.
    ASSERT_EQ(RunOrbivane(
                  cache, "clouds import " + WriteText("small.gif", std::string(gif.begin(), gif.end())) + " --source 2")
                  .status,
              0);
    o = RunOrbivane(cache, "clouds fetch 2 --try-cache");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("clouds 02 from the cache"), std::string::npos) << o.out;
}

// Names and addresses from a list file reach the terminal with their control
// bytes escaped: no terminal escape runs, no line is split.
TEST(RealCloudsCommand, ControlBytesFromTheListAreEscaped) {
    const std::string cache = Dir() + "/escaped_clouds";
    // The address holds a carriage return and a line feed, the name a terminal sequence that sets
    // the window title. A hex escape takes in all hex digits that follow it, so the letter after
    // \x07 must not be one.
    ASSERT_TRUE(WriteSourceList(cache, 1, "http://127.0.0.1:1/a\r\nforged line.gif", "\x1b]0;title\x07sat"));

    Outcome o = RunOrbivane(cache, "clouds list");
    ASSERT_EQ(o.status, 0) << o.err;
    // The doubled backslashes look for the visible text \x1B, with upper-case digits, and not for
    // the byte itself.
    EXPECT_NE(o.out.find("\\x1B]0;title\\x07sat"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("a\\x0D\\x0Aforged line.gif"), std::string::npos) << o.out;
    o = RunOrbivane(cache, "clouds fetch 1 --quiet");
    EXPECT_NE(o.status, 0);
    // The error names the address, so an unescaped line feed in it would raise this count to two.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    // Both streams are the fetch's, as o was reassigned. The newline is left out of the search
    // because it rightly ends each line.
    for (const std::string& text : {o.out, o.err})
        EXPECT_EQ(text.find_first_of("\x1b\x07\r"), std::string::npos) << text;
    // A server setting that is refused is shown escaped too.
    o = RunOrbivane(cache, "clouds list", "ORBIVANE_CLOUD_SERVER=$'\\''ftp://x\\x1b[31mred\\x07'\\''");
    EXPECT_NE(o.out.find("cloud server: ORBIVANE_CLOUD_SERVER: \"ftp://x\\x1B[31mred\\x07\" is not a server address"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find_first_of("\x1b\x07"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace orbivane::testing
