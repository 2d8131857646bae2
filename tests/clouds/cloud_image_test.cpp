/*
 * Takes satellite pictures from their bytes to a cloud mask, through the cache and onto a rendered
 * planet. Scenes drawn with libgd become GIF or JPEG bytes, a converter turns these into a
 * CloudImage holding mask levels and disk bounds, and the tests read single mask pixels back. The
 * cache tests encode or save such an image and compare what returns. The last test hands converted
 * images to the renderer and compares the pictures pixel by pixel. The refusal tests mark the
 * CloudImage beforehand, so that they also show what a failure leaves in it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "clouds/cloud_cache.h"
#include "clouds/cloud_image.h"
#include "settings/settings_file.h"
#include "tests/clouds/satellite_pictures.h"
#include "tests/render/render_harness.h"
#include "tests/support/working_folders.h"

namespace orbivane {
namespace {

using testing::ManyScanJpeg;
using testing::SatelliteGif;
using testing::SatelliteJpeg;
using testing::SatelliteScene;

int At(const CloudImage& c, int x, int y, int level = 0) { return *PixelAddress(c.image, x, y, level); }

// The box is the one the default SatelliteScene fills: centre (60, 50) and diameter 60 give
// columns 30 to 90 and rows 20 to 80. A scene with another disk needs its own box. In the flags, 1
// refills overlay pixels and 2 measures the disk again.
CloudSource Source(float low, float high, std::int32_t flags = 0) {
    CloudSource s;
    s.LevelLow = low;
    s.LevelHigh = high;
    s.Flags = flags;
    s.DiskLeft = 30;
    s.DiskRight = 90;
    s.DiskTop = 20;
    s.DiskBottom = 80;
    // DrawScene allocates the overlay colour third, so its palette index is 2. A change in the
    // order of those allocations would break this match.
    s.KeyA = 2;
    return s;
}

// The mask value is (colour / 255 - low) / (high - low), clamped to 0..1 and scaled to 255. For
// the row above the high level, (1 - 0.4) / 0.2 = 3 is clamped to 255. Equal levels take 1 as the
// divisor: (1 - 0.2) / 1 = 0.8, which is 204.
TEST(CloudPicture, LevelsMapTheGreenOrGreyOntoTheMask) {
    struct Row {
        const char* what;
        bool jpeg;
        int green;
        float low, high;
        int cloud;  // expected at the disk's centre
    } rows[] = {
        {"full range", false, 204, 0, 1, 204},
        {"levels stretch", false, 204, 0.4f, 0.9f, 204},  // (0.8 - 0.4) / 0.5
        {"below the low level", false, 51, 0.4f, 0.9f, 0},
        {"above the high level", false, 255, 0.4f, 0.6f, 255},
        {"equal levels divide by 1", false, 255, 0.2f, 0.2f, 204},
        {"JPEG grey", true, 153, 0.4f, 0.9f, 102},  // (0.6 - 0.4) / 0.5
    };
    for (const Row& r : rows) {
        SatelliteScene scene;
        scene.cloudGreen = r.green;
        const auto bytes = r.jpeg ? SatelliteJpeg(scene) : SatelliteGif(scene);
        CloudImage clouds;
        std::string error;
        ASSERT_TRUE(ConvertCloudPicture(bytes.data(), bytes.size(), Source(r.low, r.high), clouds, error))
            << r.what << ": " << error;
        EXPECT_TRUE(clouds.loaded && clouds.image.pyramidBuilt) << r.what;
        EXPECT_EQ(clouds.image.levels[0].width, 120);
        EXPECT_EQ(clouds.image.levels[0].height, 100);
        // JPEG is lossy, so a flat grey may come back a step or two off. The GIF keeps its palette
        // colours, so its values must match exactly.
        const int tolerance = r.jpeg ? 2 : 0;
        EXPECT_NEAR(At(clouds, 60, 50), r.cloud, tolerance) << r.what;
        // Black space is 0 before the levels and below the low level after them, so the corner
        // stays empty in each row.
        EXPECT_NEAR(At(clouds, 2, 2), 0, tolerance) << r.what;
        // Bounds run left, right, top, bottom. The horizontal ones are divided by the picture's
        // width and the vertical ones by its height: 30 / 120 = 0.25 and 80 / 100 = 0.8.
        EXPECT_FLOAT_EQ(clouds.normalisedBounds[0], 30.0f / 120);
        EXPECT_FLOAT_EQ(clouds.normalisedBounds[3], 80.0f / 100);
        const CloudImageInput in = CloudInputOf(clouds);
        // The box is 90 - 30 = 60 pixels across. Its 60 rows out of 100 give the vertical scale of
        // 0.6.
        EXPECT_EQ(in.discSize, 60.0f);
        EXPECT_FLOAT_EQ(in.scaleY, 0.6f);
    }
}

// The line crosses the whole picture in magenta with green 128, and the mask takes the green, so
// an overlay pixel left alone reads 128. With the flag set, a pixel inside the box takes the value
// of its surroundings instead: 255 in the cloud, 0 in space.
TEST(CloudPicture, OverlayPixelsAreRefilledInsideTheDiskOnly) {
    SatelliteScene scene;
    scene.lineY = 50;
    const auto bytes = SatelliteGif(scene);
    for (bool clean : {false, true}) {
        CloudSource source = Source(0, 1, clean ? 1 : 0);
        source.DiskLeft = 20;  // the box reaches past the cloud on the left
        CloudImage clouds;
        std::string error;
        ASSERT_TRUE(ConvertGifClouds(bytes.data(), bytes.size(), source, clouds, error));
        EXPECT_EQ(At(clouds, 10, 50), 128) << "left of the disk's box the overlay stays";
        EXPECT_EQ(At(clouds, 60, 50), clean ? 255 : 128) << "inside the cloud";
        // Column 24 lies between the widened box edge at 20 and the cloud's edge at 30. The refill
        // must therefore bring back space here and not paint cloud over the whole box.
        EXPECT_EQ(At(clouds, 24, 50), clean ? 0 : 128) << "inside the box, outside the cloud";
        EXPECT_EQ(At(clouds, 60, 49), 255) << "the rows around are untouched";
    }
}

TEST(CloudPicture, ThresholdReMeasuresTheDisk) {
    SatelliteScene scene;  // a dark disk on white space, as infrared pictures show it
    scene.spaceGreen = 255;
    scene.cloudGreen = 0;
    const auto bytes = SatelliteGif(scene);
    CloudSource source = Source(0, 1, 2);
    // The box given is the whole picture, so bounds near 30, 90, 20 and 80 can only come from
    // measuring the dark disk. The margin of 1.5 leaves room for how the ellipse's edge pixels
    // fall.
    source.DiskLeft = 0, source.DiskRight = 120, source.DiskTop = 0, source.DiskBottom = 100;
    CloudImage clouds;
    std::string error;
    ASSERT_TRUE(ConvertGifClouds(bytes.data(), bytes.size(), source, clouds, error));
    EXPECT_NEAR(clouds.bounds[0], 30, 1.5);
    EXPECT_NEAR(clouds.bounds[1], 90, 1.5);
    EXPECT_NEAR(clouds.bounds[2], 20, 1.5);
    EXPECT_NEAR(clouds.bounds[3], 80, 1.5);

    // No column reaches five dark pixels: the source's bounds stay.
    scene.cloudGreen = 255;
    // Disk and space are now both white, so there is nothing to measure. The right bound must then
    // be the 120 set in the source, and not the 90 that the earlier conversion left in the same
    // CloudImage.
    const auto blank = SatelliteGif(scene);
    ASSERT_TRUE(ConvertGifClouds(blank.data(), blank.size(), source, clouds, error));
    EXPECT_EQ(clouds.bounds[1], 120.0f);
}

// A GIF whose image data holds only the first half of its codes, in whole
// sub-blocks with their terminator and the trailer after them: every block
// is sound, the picture is not.
std::vector<std::uint8_t> ShortLzwGif(const std::vector<std::uint8_t>& gif) {
    // A GIF starts with a 6-byte signature and a 7-byte screen descriptor. The top bit of byte 10
    // announces a global colour table of 3 * 2^(n+1) bytes, n being the low three bits: n = 1
    // gives 3 * 4 = 12. The walk has no end check, so it needs a complete GIF with an image in it.
    std::size_t at = 13;
    if (gif[10] & 0x80) at += 3u * (2u << (gif[10] & 7));
    while (gif[at] == 0x21) {  // extensions before the image
        // Skips the introducer and the label, then the sub-blocks by their length bytes up to the
        // zero that ends them.
        at += 2;
        while (gif[at] != 0) at += gif[at] + 1u;
        ++at;
    }
    at += 10;  // the image descriptor (no local colour table in these)
    std::vector<std::uint8_t> out(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(at) + 1);  // + code size
    std::vector<std::uint8_t> codes;
    // Joins the payloads without their length bytes, so that the cut below falls in the code
    // stream and not in the block framing.
    for (std::size_t b = at + 1; gif[b] != 0; b += gif[b] + 1u)
        codes.insert(codes.end(), &gif[b + 1], &gif[b + 1 + gif[b]]);
    // Dropping the second half also drops the end code, so a decoder runs out of codes before it
    // has filled the picture.
    codes.resize(codes.size() / 2);
    // A sub-block's length is a single byte, so 255 is the most one can hold: 600 bytes of codes
    // become blocks of 255, 255 and 90.
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(i),
                   codes.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

TEST(CloudPicture, BrokenPicturesAreRefusedAndChangeNothing) {
    const auto jpeg = SatelliteJpeg(SatelliteScene{});
    // GIF sizes are little-endian 16-bit words. Both headers stop after 13 bytes with no picture
    // behind them, so the "too large" answer has to come from the stated size alone.
    std::vector<std::uint8_t> hugeGif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    // 16384 x 8192 in a few bytes: refused before anything is allocated.
    std::vector<std::uint8_t> wideGif = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x40, 0x00, 0x20, 0, 0, 0};
    const std::vector<std::uint8_t> gif = SatelliteGif(SatelliteScene{});
    // Cutting at 20 ends just behind the 13-byte header, before any picture data. Cutting three
    // bytes off the end takes the trailer, the block terminator and one byte more.
    const auto Cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const std::vector<std::uint8_t> brokenGif = Cut(gif, 20);
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    } rows[] = {
        {"an error page", std::vector<std::uint8_t>{'<', 'h', 't', 'm', 'l', '>'}, "neither a GIF nor a JPEG"},
        {"a GIF libgd rejects", brokenGif, "truncated or corrupt"},
        {"a GIF cut off in its picture data", Cut(gif, gif.size() / 2), "truncated or corrupt"},
        {"a GIF without its last data block", Cut(gif, gif.size() - 3), "truncated or corrupt"},
        {"a GIF whose codes stop short in sound blocks",
         ShortLzwGif(SatelliteGif(SatelliteScene{400, 400, 200, 200, 300})), "truncated or corrupt"},
        {"a GIF of 65535 x 65535", hugeGif, "too large"},
        {"a GIF of 16384 x 8192", wideGif, "too large"},
        {"a truncated JPEG", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         "truncated or corrupt"},
        {"a progressive JPEG of 5,000 scans", ManyScanJpeg(SatelliteScene{}, 5000), "more than 100 scans"},
    };
    for (const Row& r : rows) {
        CloudImage clouds;
        // The 7 is a marker: a refused picture must leave the caller's source index as it was,
        // besides setting the error text.
        clouds.sourceIndex = 7;
        std::string error;
        EXPECT_FALSE(ConvertCloudPicture(r.bytes.data(), r.bytes.size(), Source(0, 1), clouds, error)) << r.what;
        EXPECT_NE(error.find(r.says), std::string::npos) << r.what << ": " << error;
        EXPECT_FALSE(clouds.loaded);
        EXPECT_EQ(clouds.sourceIndex, 7);
    }
}

TEST(CloudPicture, AJpegConversionStopsWhenAskedAndAProgressiveOneConverts) {
    SatelliteScene scene;
    scene.width = 300;
    scene.height = 200;
    // With no extra copies the helper yields a plain progressive JPEG, well under the limit of 100
    // scans.
    const auto progressive = ManyScanJpeg(scene, 0);
    CloudImage clouds;
    std::string error;
    int asked = 0;
    // The callback answers yes, yes, no. A final count of exactly 3 shows that the converter stops
    // at the first no and does not ask again.
    EXPECT_FALSE(ConvertCloudPicture(progressive.data(), progressive.size(), Source(0, 1), clouds, error,
                                     [&asked] { return ++asked < 3; }));
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(clouds.loaded);
    ASSERT_TRUE(ConvertCloudPicture(progressive.data(), progressive.size(), Source(0, 1), clouds, error, [] {
        return true;
    })) << error;
    EXPECT_EQ(clouds.image.levels[0].width, 300);
    // The disk is white: the middle of the mask is full cloud, the corner none.
    EXPECT_GT(*PixelAddress(clouds.image, 60, 50, 0), 240);
    EXPECT_LT(*PixelAddress(clouds.image, 2, 2, 0), 15);
}

TEST(CloudCache, RoundTripsEveryLevelAndRefusesWhatDoesNotAddUp) {
    SatelliteScene scene;
    scene.width = 700;  // two image tiles across
    scene.discX = 350;
    const auto gif = SatelliteGif(scene);
    CloudImage clouds;
    std::string error;
    ASSERT_TRUE(ConvertGifClouds(gif.data(), gif.size(), Source(0, 1), clouds, error));
    clouds.sourceIndex = 4;
    const std::vector<std::uint8_t> bytes = EncodeCachedClouds(clouds);

    CloudImage back;
    ASSERT_TRUE(DecodeCachedClouds(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.sourceIndex, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.bounds[i], clouds.bounds[i]);
    // This has to hold before the loops below, which read each level of the decoded image up to
    // the original's coarsest one.
    ASSERT_EQ(back.image.coarsestLevel, clouds.image.coarsestLevel);
    for (int l = 0; l <= clouds.image.coarsestLevel; ++l)
        for (int y = 0; y < clouds.image.levels[l].height; ++y)
            for (int x = 0; x < clouds.image.levels[l].width; ++x)
                ASSERT_EQ(At(back, x, y, l), At(clouds, x, y, l)) << l << ": " << x << "," << y;
    // Encoding the decoded image again must give identical bytes, which also covers fields that
    // the checks above do not compare.
    EXPECT_EQ(EncodeCachedClouds(back), bytes);

    // Overwrites one 32-bit word in a copy of the good file, so each row differs from a valid
    // cache in a single field. The width is at byte 8, the height at 12 and the disk bounds at 16
    // to 28, within a header of 36 bytes.
    auto withWord = [&](std::size_t at, std::int32_t value) {
        std::vector<std::uint8_t> b = bytes;
        std::vector<std::uint8_t> word;
        AppendWord(word, value);
        std::copy(word.begin(), word.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"wrong magic", withWord(0, 0x12345678)},
        {"one byte short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"one byte over",
         [&] {
             auto b = bytes;
             b.push_back(0);
             return b;
         }()},
        {"a header alone", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 36)},
        {"width 0", withWord(8, 0)},
        {"a negative height", withWord(12, -100)},
        {"a size beyond any picture", withWord(8, 1 << 30)},
        {"a disk bound near the 32-bit limit", withWord(16, 2147483000)},
        {"a negative disk bound far off", withWord(28, -2000000000)},
    };
    for (const Row& r : rows) {
        CloudImage kept;
        kept.sourceIndex = 9;
        EXPECT_FALSE(DecodeCachedClouds(r.bytes.data(), r.bytes.size(), kept)) << r.what;
        EXPECT_FALSE(kept.loaded);
        EXPECT_EQ(kept.sourceIndex, 9);
    }
}

TEST(CloudCache, LivesInThePrivateFolderPerSource) {
    // The process id keeps test runs at the same time out of each other's folder. The working
    // folders must point here before the first save, and are forgotten before the folder is
    // deleted.
    const std::string folder = ::testing::TempDir() + "orbivane_cloud_cache_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    orbivane::testing::UseWorkingFolders(folder);
    const auto gif = SatelliteGif(SatelliteScene{});
    CloudImage clouds;
    std::string error;
    ASSERT_TRUE(ConvertGifClouds(gif.data(), gif.size(), Source(0, 1), clouds, error));
    clouds.sourceIndex = 3;
    ASSERT_TRUE(SaveCachedClouds(clouds, error)) << error;
    EXPECT_NE(CachedCloudsPath(3).find("Orbivane cached clouds 03"), std::string::npos);

    CloudImage loaded;
    EXPECT_TRUE(LoadCachedClouds(3, loaded));
    EXPECT_TRUE(loaded.loaded);
    EXPECT_EQ(At(loaded, 60, 50), 255);
    // The same CloudImage still holds source 3, so the failed load has to clear the loaded flag
    // itself. Otherwise the clouds of one source would pass for those of another.
    EXPECT_FALSE(LoadCachedClouds(5, loaded)) << "no file for source 5";
    EXPECT_FALSE(loaded.loaded) << "a failed load leaves nothing loaded";
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(folder);
}

TEST(RealClouds, TheSatelliteDiskShowsOnThePlanetOnly) {
    SatelliteScene scene;  // a small cloud in the middle of the whole picture
    scene.discDiameter = 30;
    CloudSource source = Source(0, 1);
    // The box covers the whole picture, so the 30-pixel cloud takes up only the middle of the
    // mapped area.
    source.DiskLeft = 0, source.DiskRight = 120, source.DiskTop = 0, source.DiskBottom = 100;
    auto convert = [&](const SatelliteScene& sc) {
        const auto gif = SatelliteGif(sc);
        CloudImage c;
        std::string error;
        EXPECT_TRUE(ConvertGifClouds(gif.data(), gif.size(), source, c, error));
        return c;
    };
    const CloudImage cloudy = convert(scene);
    // Painting the disk as black as space gives a mask without cloud but with the same size and
    // bounds. The two renders then differ by the cloud alone.
    scene.cloudGreen = 0;
    const CloudImage clear = convert(scene);

    PlanetSettings settings = testing::DefaultSettings(160, 120);
    settings.RealClouds = 1;
    testing::RenderOptions withCloud, withClear, none;
    withCloud.clouds = CloudInputOf(cloudy);
    withClear.clouds = CloudInputOf(clear);
    const testing::Rendered a = testing::Render(settings, 160, 120, withCloud);
    const testing::Rendered b = testing::Render(settings, 160, 120, withClear);
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs |= a.At(x, y, c) != b.At(x, y, c);
            if (!differs) continue;
            ++differing;
            EXPECT_GT(a.Coverage(x, y), 0.0f) << "a cloud off the planet at " << x << "," << y;
        }
    // Without this minimum the loop above would also pass if the clouds were not drawn at all.
    EXPECT_GT(differing, 100);
    EXPECT_NE(a.At(80, 60, 0), b.At(80, 60, 0)) << "the cloud lies over the planet's centre";

    // "Real clouds" without an image renders as without real clouds.
    const testing::Rendered off = testing::Render(settings, 160, 120, none);
    settings.RealClouds = 0;
    EXPECT_EQ(off.colour, testing::Render(settings, 160, 120, none).colour);
}

}  // namespace
}  // namespace orbivane
