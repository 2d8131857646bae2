// End-to-end tests of the command-line host with the real module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/cli/host_image.h"

namespace {

using orbivane::cli::HostImage;

struct Outcome {
    int status;
    std::string err;
    std::string out;
};

std::string Dir() {
    static const std::string dir = [] {
        std::string d = ::testing::TempDir() + "orbivane_cli_" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

Outcome Orbivane(const std::string& args) {
    const std::string out = Dir() + "/stdout.txt", err = Dir() + "/stderr.txt";
    // The runs keep their cache files in the test's own folder.
    const std::string command =
        "TMPDIR=" + Dir() + " " + std::string(ORBIVANE_BINARY) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(err), Slurp(out)};
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string WriteFixture(const std::string& name, int w, int h, int channels, int depth = 8) {
    HostImage image;
    std::string error;
    EXPECT_TRUE(orbivane::cli::MakeCanvas(image, w, h, depth, channels == 1, false, error));
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<std::uint8_t>(i * 7);
    const std::string path = Dir() + "/" + name;
    EXPECT_TRUE(orbivane::cli::SaveImage(path, image, error)) << error;
    return path;
}

TEST(CommandLine, DescribeReadsTheModuleResources) {
    const Outcome o = Orbivane("describe");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("name: Orbivane..."), std::string::npos);
    EXPECT_NE(o.out.find("category: Tarnwick"), std::string::npos);
    EXPECT_NE(o.out.find("modes: GrayScaleMode RGBMode Gray16Mode RGB48Mode RGB96Mode Gray32Mode"), std::string::npos);
    EXPECT_NE(o.out.find("parameters: 59"), std::string::npos);
    EXPECT_NE(o.out.find("24p5  long  crater size"), std::string::npos);
    EXPECT_NE(o.out.find("LGky  LGty  glue"), std::string::npos);
    EXPECT_NE(o.out.find("0058  doub  Y center"), std::string::npos);
    EXPECT_NE(o.out.find("LG14  bump w/o ocean"), std::string::npos);
}

TEST(CommandLine, MultichannelIsRefusedByThePropertyList) {
    const std::string output = Dir() + "/multi.png";
    const Outcome o = Orbivane("render --size 64x64 --image-mode multichannel -o " + output);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("not available"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Plug-in error"), std::string::npos) << "no selector ran";
    EXPECT_FALSE(Exists(output));
}

TEST(CommandLine, BadInputGivesOneLineAndNoOutput) {
    const std::string good = WriteFixture("good.png", 40, 30, 3);
    const std::string wrongMask = WriteFixture("mask.png", 20, 20, 1);
    const std::string truncated = Dir() + "/truncated.png";
    {
        const std::string bytes = Slurp(good);
        std::ofstream(truncated) << bytes.substr(0, bytes.size() / 2);
    }
    const std::string notImage = Dir() + "/notes.png";
    std::ofstream(notImage) << "hello, this is text";
    struct Row {
        const char* what;
        std::string args;
        const char* mentions;
    } rows[] = {
        {"missing input", Dir() + "/none.png", "none.png"},
        {"a folder as input", Dir(), "orbivane_cli"},
        {"truncated image", truncated, "truncated.png"},
        {"not an image", notImage, "not a PNG"},
        {"mask of the wrong size", good + " --mask " + wrongMask, "mask is 20x20"},
        {"selection outside", good + " --selection 30,20,20,20", "outside"},
        {"absurd canvas", "--size 900000x900000", "not supported"},
        {"malformed size", "--size 12by12", "--size"},
    };
    for (const Row& row : rows) {
        const std::string output = Dir() + "/out.png";
        std::remove(output.c_str());
        const Outcome o = Orbivane("render " + row.args + " -o " + output);
        EXPECT_NE(o.status, 0) << row.what;
        EXPECT_NE(o.err.find(row.mentions), std::string::npos) << row.what << ": " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << row.what << ": " << o.err;
        EXPECT_FALSE(Exists(output)) << row.what;
    }
    const Outcome missingFolder = Orbivane("render --size 32x32 -o " + Dir() + "/no/such/folder/x.png");
    EXPECT_NE(missingFolder.status, 0);
    EXPECT_NE(missingFolder.err.find("does not exist"), std::string::npos) << missingFolder.err;

    // A failing run leaves an existing output exactly as it was.
    const std::string kept = Dir() + "/kept.png";
    std::ofstream(kept) << "precious";
    EXPECT_NE(Orbivane("render " + truncated + " -o " + kept).status, 0);
    EXPECT_EQ(Slurp(kept), "precious");
}

TEST(CommandLine, RendersAtEveryDepthAndKeepsTheImageShape) {
    struct Row {
        std::string args;
        std::string output;
        int depth, channels;
        bool alpha;
    } rows[] = {
        {"--size 70x40", "a.png", 8, 3, false},
        {"--size 70x40 --depth 16 --grey", "b.png", 16, 1, false},
        {"--size 70x40 --depth 32", "c.tif", 32, 3, false},
        {"--size 70x40 --transparent", "d.png", 8, 3, true},
        {WriteFixture("grey16.tif", 50, 20, 1, 16), "e.tif", 16, 1, false},
    };
    for (const Row& row : rows) {
        const std::string output = Dir() + "/" + row.output;
        const Outcome o = Orbivane("render " + row.args + " --quiet -o " + output);
        ASSERT_EQ(o.status, 0) << row.args << ": " << o.err;
        HostImage image;
        std::string error;
        ASSERT_TRUE(orbivane::cli::LoadImage(output, image, error)) << error;
        EXPECT_EQ(image.depth, row.depth) << row.args;
        EXPECT_EQ(image.colourChannels, row.channels) << row.args;
        EXPECT_EQ(image.hasAlpha, row.alpha) << row.args;
    }
}

}  // namespace
