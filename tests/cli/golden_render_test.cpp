// Golden renders: SHA-256 hashes of the pixels the real module writes through
// the command-line host for a table of cases. Any change of pixels fails here;
// when a change is intended, regenerate the table with
// scripts/update_golden.sh and say in the commit which cases changed and why.
#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/cli/image_files.h"
#include "tests/clouds/satellite_pictures.h"
#include "tests/support/golden_table.h"
#include "tests/support/working_folders.h"

namespace {

using orbivane::cli::HostImage;
using orbivane::testing::WorkingFoldersEnvironment;

const std::string& Dir() {
    static const std::string dir = [] {
        std::string d = ::testing::TempDir() + "orbivane_golden_" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

struct GoldenCase {
    std::string name;
    std::string args;  // after "render -o FILE.tif --quiet"
};

std::string ModeName(int mode) {
    static const char* names[] = {"normal",    "composite",  "lit map",     "map color",     "land color",
                                  "land bump", "ocean mask", "air color",   "cloud mask",    "cloud bump",
                                  "cities",    "mural",      "hypsometric", "bump w/o ocean"};
    return names[mode - 1];
}

// A generated satellite picture imported as the cloud cache's source 0.
void ImportSatellitePicture() {
    orbivane::testing::SatelliteScene scene;
    scene.width = 480, scene.height = 470, scene.discX = 237, scene.discY = 232, scene.discDiameter = 200;
    const std::vector<std::uint8_t> gif = orbivane::testing::SatelliteGif(scene);
    const std::string picture = Dir() + "/satellite.gif";
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
    const std::string command = WorkingFoldersEnvironment(Dir()) + " " + std::string(ORBIVANE_BINARY) +
                                " clouds import " + picture + " --source 0 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<GoldenCase> Cases(const std::string& input, const std::string& mask, const std::string& large) {
    std::vector<GoldenCase> cases;
    // 300 x 200 spans two tiles; cities on so the sparkle is covered.
    const std::string canvas = " --size 300x200 --set cities=60";
    for (int mode = 1; mode <= 14; ++mode)
        cases.push_back({"mode" + std::to_string(mode) + "-8bit", canvas + " --set \"glue=" + ModeName(mode) + "\""});
    for (int mode : {1, 3, 12, 13})
        cases.push_back(
            {"mode" + std::to_string(mode) + "-16bit", canvas + " --depth 16 --set \"glue=" + ModeName(mode) + "\""});
    for (int mode : {1, 3, 12, 13})
        cases.push_back(
            {"mode" + std::to_string(mode) + "-32bit", canvas + " --depth 32 --set \"glue=" + ModeName(mode) + "\""});
    cases.push_back(
        {"selection-with-mask", " " + input + " --selection 30,20,200,150 --mask " + mask + " --set cities=60"});
    cases.push_back({"grey-image", canvas + " --grey --set \"sea level=60\""});
    cases.push_back({"composite-transparent", canvas + " --transparent --set glue=composite"});
    // Planets far from the default: the dice, the built-in moon, the lunar climate,
    // light from behind, crowds of storms and craters, real clouds.
    for (const char* seed : {"1", "7", "4242"})
        cases.push_back({std::string("dice-") + seed, canvas + " --dice " + seed});
    cases.push_back({"dice-7-lit-map", canvas + " --dice 7 --set \"glue=lit map\""});
    cases.push_back({"real-luna", canvas + " --set \"real luna=1\" --set \"crater count=80\""});
    cases.push_back({"lunar-climate", canvas + " --set \"lunar climate=1\" --set \"sea level=20\""});
    cases.push_back({"backlighting", canvas + " --set backlighting=1 --set \"light z=-0.6\" --set \"light x=0.5\""});
    cases.push_back({"storms-and-craters",
                     canvas + " --set \"storm count=100\" --set \"storm size=70\" --set \"crater count=100\"" +
                         " --set \"crater size=80\""});
    cases.push_back({"real-clouds", canvas + " --set \"real clouds=1\" --set \"downloaded clouds=0\""});
    cases.push_back({"real-clouds-lit-map",
                     canvas + " --set \"real clouds=1\" --set \"downloaded clouds=0\" --set \"glue=lit map\""});
    // A selection at an offset inside a larger image, and a 16-bit grey image.
    cases.push_back({"selection-offset", " " + large + " --selection 150,90,240,170 --set cities=60"});
    cases.push_back({"selection-offset-map", " " + large + " --selection 37,61,300,150 --set \"glue=cloud mask\""});
    cases.push_back({"grey-16bit", canvas + " --grey --depth 16 --set \"sea level=60\""});
    cases.push_back({"grey-16bit-composite", canvas + " --grey --depth 16 --set glue=composite"});
    return cases;
}

std::string Sha256(const HostImage& image) {
    std::ostringstream header;
    header << image.width << 'x' << image.height << 'x' << image.colourChannels << 'x' << image.hasAlpha << 'x'
           << image.depth;
    return orbivane::testing::PixelHash(header.str(), image.data.data(), image.data.size());
}

std::string Fixture(const std::string& name, int channels, int width, int height) {
    HostImage image;
    std::string error;
    EXPECT_TRUE(orbivane::cli::MakeCanvas(image, width, height, 8, channels == 1, false, error));
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<std::uint8_t>(i * 7 + i / 613);
    const std::string path = Dir() + "/" + name;
    EXPECT_TRUE(orbivane::cli::SaveImage(path, image, error)) << error;
    return path;
}

// Renders every case (with the batched noise held to one instruction set when
// simd names one) and checks or records their hashes.
void CheckCases(const std::string& simd) {
    mkdir(Dir().c_str(), 0700);
    const std::string input = Fixture("input.png", 3, 300, 200);
    const std::string mask = Fixture("mask.png", 1, 300, 200);
    const std::string large = Fixture("large.png", 3, 420, 300);
    ImportSatellitePicture();
    std::map<std::string, std::string> hashes;
    for (const GoldenCase& c : Cases(input, mask, large)) {
        SCOPED_TRACE(c.name + (simd.empty() ? "" : " on " + simd));
        const std::string out = Dir() + "/" + c.name + ".tif";
        const std::string command = WorkingFoldersEnvironment(Dir()) + " ORBIVANE_WORKERS=2 ORBIVANE_SIMD=" + simd +
                                    " " + std::string(ORBIVANE_BINARY) + " render -o " + out + " --quiet" + c.args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        HostImage image;
        std::string error;
        ASSERT_TRUE(orbivane::cli::LoadImage(out, image, error)) << error;
        hashes[c.name] = Sha256(image);
    }
    orbivane::testing::CheckGoldenHashes(ORBIVANE_GOLDEN_TABLE, hashes);
    std::filesystem::remove_all(Dir());
}

TEST(GoldenRenders, PixelsMatchTheRecordedHashes) { CheckCases(""); }

// The same pixels whichever vector instructions the noise runs on, down to
// those every x86-64 processor has.
TEST(GoldenRenders, EveryInstructionSetGivesTheSamePixels) {
    if (orbivane::testing::UpdatingGoldenTable()) GTEST_SKIP();
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) CheckCases(hwy::TargetName(target));
}

}  // namespace
