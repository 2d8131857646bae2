// Golden renders: SHA-256 hashes of the pixels the real module writes through
// the command-line host for a table of cases. Any change of pixels fails here;
// when a change is intended, regenerate the table with
// scripts/update_golden.sh and say in the commit which cases changed and why.
#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <openssl/evp.h>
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

namespace {

using orbivane::cli::HostImage;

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

std::vector<GoldenCase> Cases(const std::string& input, const std::string& mask) {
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
    return cases;
}

std::string Sha256(const HostImage& image) {
    std::ostringstream header;
    header << image.width << 'x' << image.height << 'x' << image.colourChannels << 'x' << image.hasAlpha << 'x'
           << image.depth;
    const std::string h = header.str();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, h.data(), h.size());
    EVP_DigestUpdate(ctx, image.data.data(), image.data.size());
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

std::string Fixture(const std::string& name, int channels) {
    HostImage image;
    std::string error;
    EXPECT_TRUE(orbivane::cli::MakeCanvas(image, 300, 200, 8, channels == 1, false, error));
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<std::uint8_t>(i * 7 + i / 613);
    const std::string path = Dir() + "/" + name;
    EXPECT_TRUE(orbivane::cli::SaveImage(path, image, error)) << error;
    return path;
}

std::map<std::string, std::string> ReadTable(const std::string& path) {
    std::map<std::string, std::string> table;
    std::ifstream in(path);
    std::string name, hash;
    while (in >> name >> hash) table[name] = hash;
    return table;
}

// Renders every case (with the batched noise held to one instruction set when
// simd names one) and checks or records their hashes.
void CheckCases(const std::string& simd, bool update) {
    mkdir(Dir().c_str(), 0700);
    const std::string input = Fixture("input.png", 3);
    const std::string mask = Fixture("mask.png", 1);
    const std::map<std::string, std::string> expected = ReadTable(ORBIVANE_GOLDEN_TABLE);
    std::ostringstream written;
    for (const GoldenCase& c : Cases(input, mask)) {
        SCOPED_TRACE(c.name + (simd.empty() ? "" : " on " + simd));
        const std::string out = Dir() + "/" + c.name + ".tif";
        const std::string command = "TMPDIR=" + Dir() + " ORBIVANE_WORKERS=2 ORBIVANE_SIMD=" + simd + " " +
                                    std::string(ORBIVANE_BINARY) + " render -o " + out + " --quiet" + c.args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        HostImage image;
        std::string error;
        ASSERT_TRUE(orbivane::cli::LoadImage(out, image, error)) << error;
        const std::string hash = Sha256(image);
        written << c.name << ' ' << hash << '\n';
        if (!update) {
            const auto it = expected.find(c.name);
            ASSERT_NE(it, expected.end()) << "no recorded hash; run scripts/update_golden.sh";
            EXPECT_EQ(hash, it->second);
        }
    }
    if (update) {
        std::ofstream table(ORBIVANE_GOLDEN_TABLE);
        table << written.str();
        ASSERT_TRUE(table.good());
    }
    std::filesystem::remove_all(Dir());
}

TEST(GoldenRenders, PixelsMatchTheRecordedHashes) { CheckCases("", std::getenv("ORBIVANE_UPDATE_GOLDEN") != nullptr); }

// The same pixels whichever vector instructions the noise runs on, down to
// those every x86-64 processor has.
TEST(GoldenRenders, EveryInstructionSetGivesTheSamePixels) {
    if (std::getenv("ORBIVANE_UPDATE_GOLDEN") != nullptr) GTEST_SKIP();
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) CheckCases(hwy::TargetName(target), false);
}

}  // namespace
