// PNG files compressed in bands and TIFF files in strips on several threads
// decode, with libpng and libtiff, to the samples written, whatever the
// shape, depth and thread count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/cli/image_files.h"
#include "hosts/cli/png_bands.h"

namespace orbivane::cli {
namespace {

// Round-trips generated images through the host's writers and back through LoadImage, comparing
// shape and raw sample bytes. Each case fills a canvas from a fixed-seed generator, so a failure
// repeats with the same pixels. The PNG case hands its thread count straight to WritePngInBands on
// an open stream, while the TIFF case goes through SaveImage and sets the worker count in the
// environment first. Both reuse one file per test, so each write must be finished before the read
// that checks it.
TEST(PngBands, EveryShapeDepthAndThreadCountDecodesToItsSamples) {
    struct Row {
        int width, height, channels;
        bool alpha;
        int depth;
    } rows[] = {{1, 1, 3, false, 8},   {1, 300, 1, false, 16}, {300, 1, 3, true, 8},    {257, 131, 3, false, 8},
                {64, 200, 1, true, 8}, {123, 77, 3, true, 16}, {500, 400, 3, false, 16}};
    // The process id keeps test processes running side by side from overwriting each other's file.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-bands.png";
    for (const Row& row : rows) {
        HostImage image;
        std::string error;
        ASSERT_TRUE(MakeCanvas(image, row.width, row.height, row.depth, row.channels == 1, row.alpha, error));
        // Smooth ramps (every filter wins somewhere) with noise on top; 16-bit samples in the host's 0..32768.
        std::uint32_t noise = 12345;
        for (std::size_t i = 0; i < image.data.size(); i += static_cast<std::size_t>(image.SampleBytes())) {
            noise = noise * 1103515245u + 12345u;
            // The ramp gives 0..250 and the top four noise bits add 0..15, so v reaches 265; at 8
            // bits the cast wraps that to 9.
            const std::uint32_t v = static_cast<std::uint32_t>(i / 3 % 251) + (noise >> 28);
            if (row.depth == 8) {
                image.data[i] = static_cast<std::uint8_t>(v);
            } else {
                // At most 265 * 131 + 4095 = 38810, which the modulo folds to 6041; the result
                // stays within 0..32768.
                const auto sample = static_cast<std::uint16_t>((v * 131u + (noise >> 20)) % 32769u);
                std::memcpy(&image.data[i], &sample, 2);
            }
        }
        // Sixteen threads also meet the images of a single row, where there are fewer rows than
        // threads.
        for (const int threads : {1, 3, 16}) {
            SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " depth " +
                         std::to_string(row.depth) + ", " + std::to_string(threads) + " threads");
            std::FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(WritePngInBands(file, image, threads, error)) << error;
            // Closing flushes the buffered bytes, so it has to succeed before LoadImage opens the
            // same path.
            ASSERT_EQ(std::fclose(file), 0);
            HostImage back;
            ASSERT_TRUE(LoadImage(path, back, error)) << error;
            EXPECT_EQ(back.width, image.width);
            EXPECT_EQ(back.height, image.height);
            EXPECT_EQ(back.Planes(), image.Planes());
            EXPECT_EQ(back.depth, image.depth);
            EXPECT_TRUE(back.data == image.data);
        }
    }
    std::remove(path.c_str());
}

TEST(TiffStrips, EveryShapeAndDepthDecodesToItsSamples) {
    struct Row {
        int width, height, channels;
        bool alpha;
        int depth;
        // May exceed the row count: the 300x2 image runs with 16.
        int workers;
    } rows[] = {{1, 1, 3, false, 8, 1},     {7, 300, 1, false, 16, 3}, {300, 2, 3, true, 32, 16},
                {257, 131, 3, false, 8, 4}, {123, 77, 3, true, 16, 2}, {640, 480, 3, false, 32, 15}};
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-strips.tif";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " depth " +
                     std::to_string(row.depth) + ", " + std::to_string(row.workers) + " workers");
        // SaveImage takes no worker count, so it travels in the environment; the final 1 replaces
        // the previous row's value.
        setenv("ORBIVANE_WORKERS", std::to_string(row.workers).c_str(), 1);
        HostImage image;
        std::string error;
        ASSERT_TRUE(MakeCanvas(image, row.width, row.height, row.depth, row.channels == 1, row.alpha, error));
        std::uint32_t noise = 777;
        for (std::size_t i = 0; i < image.data.size(); i += static_cast<std::size_t>(image.SampleBytes())) {
            noise = noise * 1103515245u + 12345u;
            if (row.depth == 8) image.data[i] = static_cast<std::uint8_t>(noise >> 24);
            if (row.depth == 16) {
                const auto sample = static_cast<std::uint16_t>((noise >> 16) % 32769u);
                std::memcpy(&image.data[i], &sample, 2);
            }
            if (row.depth == 32) {
                // The 24 bits kept fit a float's significand exactly, and dividing by 2^24 gives
                // finite values from 0 to just below 1.
                const float sample = static_cast<float>(noise >> 8) / 16777216.0f;
                std::memcpy(&image.data[i], &sample, 4);
            }
        }
        ASSERT_TRUE(SaveImage(path, image, error)) << error;
        HostImage back;
        ASSERT_TRUE(LoadImage(path, back, error)) << error;
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.height, image.height);
        EXPECT_EQ(back.Planes(), image.Planes());
        EXPECT_TRUE(back.data == image.data);
    }
    // Later tests in this process would otherwise inherit the last row's count.
    unsetenv("ORBIVANE_WORKERS");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace orbivane::cli
