/*
 * Exercises tiled images with coarser levels: level sizes, pixel access, filtered sampling,
 * resampling, and a bordered grey copy made for batched reads. Images are filled with constants or
 * seeded random pixels, so an expected value is either known outright or comes from another route
 * to the same number. The sampler is the hub: a five by five filter written out here checks
 * FilterAt on grey images, the grey channel read is held against the RGBA one, and the general
 * sampler then serves as the reference for the bordered copies. These comparisons between routes
 * ask for equal values, not near ones.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "procgen/build_pyramid.h"
#include "procgen/grey8_pyramid.h"
#include "procgen/image_sampler.h"
#include "procgen/resample.h"
#include "procgen/tiled_image.h"

namespace orbivane {
namespace {

TEST(TiledImage, LevelSizesHalveWithTheEvenUpRule) {
    // Half of an odd size is rounded up, and a result above 1 that is still odd goes up to the
    // next even number: 5 gives 3 and so 4, while 7 gives 4 directly. A side that has reached 1
    // stays there while the other goes on shrinking, as in 4 x 1, 2 x 1, 1 x 1.
    struct Row {
        int w, h;
        std::vector<std::pair<int, int>> sizes;
    } rows[] = {
        {5, 5, {{5, 5}, {4, 4}, {2, 2}, {1, 1}}},
        {1, 1, {{1, 1}}},
        {3, 1, {{3, 1}, {2, 1}, {1, 1}}},
        {7, 2, {{7, 2}, {4, 1}, {2, 1}, {1, 1}}},
        {512, 256, {{512, 256}, {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}},
    };
    for (const Row& row : rows) {
        LevelSize levels[kMaxLevels];
        const int count = ComputeLevelSizes(row.w, row.h, levels);
        ASSERT_EQ(count, static_cast<int>(row.sizes.size())) << row.w << "x" << row.h;
        for (int l = 0; l < count; ++l) {
            EXPECT_EQ(levels[l].width, row.sizes[static_cast<std::size_t>(l)].first);
            EXPECT_EQ(levels[l].height, row.sizes[static_cast<std::size_t>(l)].second);
        }
        // A zero width marks the end of the list when the array has room for it; a full array has
        // no such entry.
        if (count < kMaxLevels) {
            EXPECT_EQ(levels[count].width, 0);
        }
    }
    LevelSize levels[kMaxLevels];
    // Halving 1 << 22 down to 1 would take 23 levels, more than the array holds.
    EXPECT_EQ(ComputeLevelSizes(1 << 22, 3, levels), kMaxLevels);  // never more than 20 levels
}

TEST(TiledImage, CreateFreeAndPixelAccess) {
    TiledImage image;
    EXPECT_FALSE(CreateImage(image, 0, 10, kGrey8, kClamp));
    EXPECT_FALSE(CreateImage(image, 10, -1, kGrey8, kClamp));
    EXPECT_TRUE(IsEmpty(image));
    std::int32_t c[4] = {9, 9, 9, 9};
    GetPixel(image, 0, 0, 0, c);  // an empty image reads as zeros
    EXPECT_EQ(c[0], 0);

    ASSERT_TRUE(CreateImage(image, 600, 520, kRgba8, kClamp));
    // Tiles are 512 pixels wide and high, so 600 x 520 needs 2 x 2 of them. The widths below are
    // 300, 150, 76, 38, 20, 10, 6, 4, 2 and 1: ten levels of one tile each.
    EXPECT_EQ(image.tiles.size(), 4u + 1u + 1u + 1u + 1u + 1u + 1u + 1u + 1u + 1u + 1u);
    PutPixel(image, 0, 0, 0, 10, 20, 30, 40);
    PutPixel(image, 599, 519, 0, 1, 2, 3, 4);
    PutPixel(image, -1, 0, 0, 99, 99, 99, 99);  // outside: ignored
    PutPixel(image, 600, 0, 0, 99, 99, 99, 99);
    // Reads and writes treat outside positions differently: a read is clamped to the nearest edge
    // pixel, a write is dropped. This also shows that the write at (-1, 0) did not land on (0, 0).
    GetPixel(image, -1, -5, 0, c);  // clamped to (0, 0)
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[3], 40);
    GetPixel(image, 1000, 1000, 0, c);
    EXPECT_EQ(c[2], 3);
    float f[4];
    GetPixelNormalised(image, 0, 0, 0, f);
    EXPECT_FLOAT_EQ(f[1], 20.0f / 255.0f);

    const float half[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    PutPixelNormalised(image, 5, 5, 0, half);
    GetPixel(image, 5, 5, 0, c);
    // The normalised write truncates instead of rounding: 0.5 * 255 = 127.5 is stored as 127, and
    // 0.25 * 255 = 63.75 as 63.
    EXPECT_EQ(c[0], 127);
    EXPECT_EQ(c[1], 63);
    EXPECT_EQ(c[2], 255);

    TiledImage grey;
    ASSERT_TRUE(CreateImageWithPlanes(grey, 4, 4, 1, kClamp));
    EXPECT_EQ(grey.format, kGrey8);
    PutPixel(grey, 1, 1, 0, 200, 0, 0, 0);
    GetPixelNormalised(grey, 1, 1, 0, f);
    // A grey value is read back in the colour channels alike, with an alpha of 1.
    EXPECT_FLOAT_EQ(f[0], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[2], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[3], 1.0f);
    PutPixelNormalised(grey, 1, 1, 0, half);  // the normalised write skips grey formats
    GetPixel(grey, 1, 1, 0, c);
    EXPECT_EQ(c[0], 200);

    TiledImage* owned = CreateAllocatedImage(8, 8, kRgbaFloat, kWrapBoth);
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(owned->owned);
    FreeImage(owned);  // frees the record too (the sanitizer build checks it)
    EXPECT_EQ(CreateAllocatedImage(-1, 8, kGrey8, kClamp), nullptr);
}

void Fill(TiledImage& image, std::int32_t value) {
    // Writes each level directly instead of building the coarser ones from level 0, so the sampler
    // tests don't depend on the pyramid builder. Float images ignore the value argument and get
    // four different channels, of which the first is 0.25.
    for (int l = 0; l <= image.coarsestLevel; ++l)
        for (int y = 0; y < image.levels[l].height; ++y)
            for (int x = 0; x < image.levels[l].width; ++x) {
                if (image.format == kRgbaFloat) {
                    const float v[4] = {0.25f, 0.5f, 0.75f, 1.0f};
                    PutPixelF(image, x, y, l, v);
                } else {
                    PutPixel(image, x, y, l, value, value, value, value);
                }
            }
}

TEST(Sampler, ConstantImagesSampleToTheirConstantEverywhere) {
    struct Row {
        PixelFormat format;
        std::int32_t value;
        // The 8-bit formats have 255 as their unit and the 16-bit ones here 32768, so a stored
        // 32768 reads as exactly 1.
        float expected;
    } rows[] = {{kGrey8, 77, 77.0f / 255.0f},
                {kGrey16, 32768, 1.0f},
                {kRgba8, 200, 200.0f / 255.0f},
                {kRgba16, 12345, 12345.0f / 32768.0f},
                {kRgbaFloat, 0, 0.25f}};
    for (const Row& row : rows) {
        for (WrapMode wrap : {kClamp, kWrapBoth, kWrapHorizontal}) {
            TiledImage image;
            // Larger than one tile in both directions, so the samples cross seams as well as
            // edges.
            ASSERT_TRUE(CreateImage(image, 700, 530, row.format, wrap));
            Fill(image, row.value);
            for (int level = 0; level < 4; ++level) {
                for (int i = 0; i < 40; ++i) {
                    const float u = static_cast<float>(i) / 39.0f;
                    const float v = 1.0f - u * 0.9f;
                    float out[4];
                    // Blends with the next level on odd levels only; the single-channel check
                    // below blends on each one.
                    SampleFiltered(image, level, 0.3f * static_cast<float>(level % 2), u, v, out);
                    if (row.format == kRgbaFloat) {
                        EXPECT_NEAR(out[0], row.expected, 1e-6f);
                    } else {
                        // Exact in stored units; the unit scale is one multiplication.
                        EXPECT_EQ(SampleFilteredChannel(image, level, 0.3f, u, v), static_cast<float>(row.value));
                        EXPECT_EQ(out[0], static_cast<float>(row.value) * image.toUnit) << row.format << " at " << u;
                        EXPECT_NEAR(out[0], row.expected, 1e-6f);
                    }
                }
            }
        }
    }
}

// One channel of an 8-bit grey image, read straight from its tiles, is what
// the general window path gives for the same samples in an 8-bit RGBA image:
// inside tiles, across the 512-pixel seams, at and past the edges, on every
// level, with and without a blend to the next level.
TEST(Sampler, GreyChannelMatchesTheGeneralPathEverywhere) {
    TiledImage grey, rgba;
    ASSERT_TRUE(CreateImage(grey, 1100, 600, kGrey8, kClamp));
    ASSERT_TRUE(CreateImage(rgba, 1100, 600, kRgba8, kClamp));
    std::mt19937 random(8);
    for (int l = 0; l <= grey.coarsestLevel; ++l)
        for (int y = 0; y < grey.levels[l].height; ++y)
            for (int x = 0; x < grey.levels[l].width; ++x) {
                const auto v = static_cast<std::int32_t>(random() & 255);
                PutPixel(grey, x, y, l, v, v, v, v);
                PutPixel(rgba, x, y, l, v, v, v, v);
            }
    std::uniform_real_distribution<float> coordinate(-0.02f, 1.02f);
    int differing = 0;
    for (int i = 0; i < 20000; ++i) {
        // Every seventh sample starts at the seam after column 512 and moves on by 0.0007 * 1100 =
        // 0.77 pixels a step, up to about 9 pixels past it on the finest level. Purely random
        // positions would seldom come so close.
        const float u = i % 7 == 0 ? 512.0f / 1100.0f + static_cast<float>(i % 13) * 0.0007f : coordinate(random);
        const float v = coordinate(random);
        const int level = i % (grey.coarsestLevel + 1);
        const float fraction = i % 3 == 0 ? 0.0f : 0.37f;
        // Counted instead of checked one by one, so that a broken path gives one failure and not
        // thousands.
        differing +=
            SampleFilteredChannel(grey, level, fraction, u, v) != SampleFilteredChannel(rgba, level, fraction, u, v);
    }
    EXPECT_EQ(differing, 0);
}

TEST(Sampler, OnePixelImageAndUnfilteredFormats) {
    TiledImage one;
    ASSERT_TRUE(CreateImage(one, 1, 1, kRgba8, kClamp));
    EXPECT_EQ(one.coarsestLevel, 0);
    PutPixel(one, 0, 0, 0, 51, 102, 153, 255);
    for (float fraction : {0.0f, 0.5f, 1.0f}) {
        float out[4];
        // Level 3 doesn't exist in this image, whose only level is 0; the request must settle on
        // that level, whatever the fraction. The results are the stored values over 255: 51 gives
        // 0.2 and 153 gives 0.6.
        SampleFiltered(one, 3, fraction, 0.9f, 0.1f, out);
        EXPECT_FLOAT_EQ(out[0], 0.2f);
        EXPECT_FLOAT_EQ(out[2], 0.6f);
    }
    for (PixelFormat f : {kSingle16, kFloat32, kSigned16x3}) {
        TiledImage image;
        ASSERT_TRUE(CreateImage(image, 16, 16, f, kClamp));
        Fill(image, 1000);
        // Starts at ones, so the zeros expected for formats the sampler doesn't filter must have
        // been written by the call.
        float out[4] = {1, 1, 1, 1};
        SampleFiltered(image, 0, 0.0f, 0.5f, 0.5f, out);
        EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0.0f) << f;
    }
}

// Positions no picture reaches (a cache file's absurd disk bounds) and
// not-a-number read 0, with no overflow in the integer arithmetic.
TEST(Sampler, PositionsFarOffTheImageReadZero) {
    TiledImage image;
    ASSERT_TRUE(CreateImage(image, 64, 64, kGrey8, kClamp));
    Fill(image, 200);
    // Converting a float outside the int range, or a NaN, is undefined in C++, so the position has
    // to be tested before it is converted. 3.0e9 is just beyond the 32-bit limit of about 2.1e9.
    for (const float far : {3.0e9f, -3.0e9f, 1.0e30f, std::numeric_limits<float>::quiet_NaN()}) {
        float out[4] = {1, 1, 1, 1};
        FilterAt(image, 0, far, 10.0f, out);
        EXPECT_EQ(out[0], 0.0f) << far;
        FilterAt(image, 0, 10.0f, far, out);
        EXPECT_EQ(out[0], 0.0f) << far;
        EXPECT_EQ(SampleFilteredChannel(image, 0, 0.0f, far, 0.5f), 0.0f) << far;
    }
}

TEST(Sampler, HorizontalWrapReadsAcrossButNeverWrapsRows) {
    struct Row {
        WrapMode wrap;
        bool readsColumn0;
        bool readsRow0;
    } rows[] = {{kClamp, false, false}, {kWrapHorizontal, true, false}, {kWrapBoth, true, true}};
    for (const Row& row : rows) {
        TiledImage columns, rowsImage;
        ASSERT_TRUE(CreateImage(columns, 64, 64, kGrey8, row.wrap));
        ASSERT_TRUE(CreateImage(rowsImage, 64, 64, kGrey8, row.wrap));
        for (int i = 0; i < 64; ++i) {
            PutPixel(columns, 0, i, 0, 255, 0, 0, 0);
            PutPixel(rowsImage, i, 0, 0, 255, 0, 0, 0);
        }
        float out[4];
        // 0.999 * 64 = 63.936 lies in the last column, so the five taps reach past the right edge.
        // Wrapping brings in the bright column 0; clamping repeats column 63, which was never
        // written and has to read as zero.
        SampleFiltered(columns, 0, 0.0f, 0.999f, 0.5f, out);
        EXPECT_EQ(out[0] > 0.05f, row.readsColumn0) << row.wrap;
        SampleFiltered(rowsImage, 0, 0.0f, 0.5f, 0.999f, out);
        EXPECT_EQ(std::fabs(out[0]) > 0.0f, row.readsRow0) << row.wrap;
    }
}

// The filter written out directly: 25 clamped reads, 2048-scaled integer weights.
float ReferenceGrey(const TiledImage& image, float x, float y) {
    const FilterKernelTable& k = SharedFilterKernel();
    // Adding a half before the floor picks the nearest pixel as the window's centre, and the
    // fraction left over, cut to 1/128 steps, picks the weights. For x = 509.7 that is 510.2:
    // pixel 510, phase 25. Floor, unlike a cast, rounds down below zero too, which keeps the phase
    // within 0 to 127.
    const float x1 = x + 0.5f, y1 = y + 0.5f;
    const int ix = static_cast<int>(std::floor(x1)), iy = static_cast<int>(std::floor(y1));
    const int px = static_cast<int>((x1 - static_cast<float>(ix)) * 128.0f);
    const int py = static_cast<int>((y1 - static_cast<float>(iy)) * 128.0f);
    std::int64_t total = 0;
    for (int r = 0; r < 5; ++r) {
        std::int32_t rowSum = 0;
        for (int c = 0; c < 5; ++c) {
            std::int32_t p[4];
            // Taps run against the pixel order: tap 0 weighs the pixel two to the right, tap 4 the
            // one two to the left. GetPixel clamps, which is how positions near and past the edges
            // get their pixels.
            GetPixel(image, ix + 2 - c, iy + 2 - r, 0, p);
            rowSum += p[0] * k.weights2048[px][c];
        }
        // Both passes scale by 2048, so a flat 255 already adds up to 255 * 2048 * 2048 =
        // 1069547520, half the range of 32 bits; the sum is kept in 64.
        total += static_cast<std::int64_t>(rowSum) * k.weights2048[py][r];
    }
    // The factor is 1 / (2048 * 2048), which takes both weight scales out again.
    return static_cast<float>(total) * 0.0000002384185791015625f;
}

TEST(Sampler, FastPathMatchesTheWindowWrittenOut) {
    TiledImage image;
    ASSERT_TRUE(CreateImage(image, 1100, 700, kGrey8, kClamp));
    std::mt19937 random(5);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1100; ++x) PutPixel(image, x, y, 0, static_cast<std::int32_t>(random() & 255), 0, 0, 0);
    std::uniform_real_distribution<float> ux(-3.0f, 1103.0f), uy(-3.0f, 703.0f);
    // Windows chosen by hand: 509.7 has taps on columns 508 to 512 and so crosses the tile seam,
    // 510.1 with 511.9 crosses it in both directions, 2.0 is the first whole position with no tap
    // outside, 697.9 reaches one row below the image, and 600.0 lies well inside a tile.
    const float fixed[][2] = {{509.7f, 300.2f}, {510.1f, 511.9f}, {2.0f, 2.0f}, {1097.3f, 697.9f}, {600.0f, 600.0f}};
    for (int i = 0; i < 4000; ++i) {
        const float x = i < 5 ? fixed[i][0] : ux(random);
        const float y = i < 5 ? fixed[i][1] : uy(random);
        float out[4];
        FilterAt(image, 0, x, y, out);
        ASSERT_EQ(out[0], ReferenceGrey(image, x, y)) << x << "," << y;
    }
}

TEST(FilterKernel, EveryPhaseSumsExactly) {
    const FilterKernelTable& k = SharedFilterKernel();
    // The integer sums must be exact for a flat area to keep its value: with a sum of 2047, a grey
    // of 200 would come out as 199.9 after one pass. The float weights can only be asked to come
    // close.
    for (int i = 0; i < kFilterPhases; ++i) {
        std::int32_t a = 0, b = 0;
        float f = 0.0f;
        for (int j = 0; j < kFilterTaps; ++j) {
            a += k.weights2048[i][j];
            b += k.weights32768[i][j];
            f += k.weights[i][j];
        }
        EXPECT_EQ(a, 2048);
        EXPECT_EQ(b, 32768);
        EXPECT_NEAR(f, 1.0f, 1e-6f);
    }
    // Phase 0 still spreads over all five taps, with the weight near the base pixel.
    EXPECT_GT(k.weights[0][2], 0.5f);
    EXPECT_NE(k.weights2048[0][1], 0);
    EXPECT_NE(k.weights2048[0][3], 0);
    EXPECT_EQ(LanczosWeight(0.0), 1.0);
    EXPECT_EQ(LanczosWeight(2.0), 0.0);
}

TEST(Resample, ConstantSurvivesAndSameSizeCopies) {
    TiledImage source, destination, copy;
    ASSERT_TRUE(CreateImage(source, 300, 200, kRgba8, kClamp));
    ASSERT_TRUE(CreateImage(destination, 70, 50, kRgba16, kClamp));
    ASSERT_TRUE(CreateImage(copy, 300, 200, kRgba8, kClamp));
    Fill(source, 128);
    ResampleImage(source, destination, Rect32{0, 0, 200, 300}, Rect32{0, 0, 50, 70}, 0.0f);
    std::int32_t c[4];
    GetPixel(destination, 33, 22, 0, c);
    // The value passes through the unit range on its way from 8 to 16 bits and is then truncated:
    // 128 / 255 * 32768 = 16448.25 is stored as 16448.
    EXPECT_EQ(c[0], static_cast<std::int32_t>(128.0f / 255.0f * 32768.0f));
    PutPixel(source, 7, 9, 0, 1, 2, 3, 4);
    // With equal sizes the pixels are copied unfiltered. The lone pixel set above shows it: any
    // filtering would mix its 4 with the 128 around it.
    CopyOrResampleImage(source, copy);
    GetPixel(copy, 7, 9, 0, c);
    EXPECT_EQ(c[3], 4);
}

// The bordered copies of small grey pyramids give exactly what the general
// sampler gives: one read at a time, and many reads in vector lanes on every
// instruction set, inside the level, across its edges (where the border
// stands in for clamping), far outside it, at +-2^30 and at not-a-number.
TEST(Sampler, BorderedPyramidReadsGiveTheGeneralSamplersBits) {
    std::mt19937 random(5);
    TiledImage images[2];
    const std::int32_t sizes[2][2] = {{384, 384}, {37, 90}};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(CreateImage(images[k], sizes[k][0], sizes[k][1], kGrey8, kClamp));
        for (std::int32_t y = 0; y < sizes[k][1]; ++y)
            for (std::int32_t x = 0; x < sizes[k][0]; ++x)
                PutPixel(images[k], x, y, 0, static_cast<std::int32_t>(random() % 256), 0, 0, 0);
        ASSERT_EQ(BuildPyramid(images[k], 0), Status::Ok);
    }
    Grey8Pyramid pyramids[2];
    std::vector<std::uint8_t> storage;
    MakeGrey8Pyramids(images, 2, pyramids, storage);
    ASSERT_TRUE(pyramids[0].ready && pyramids[1].ready);
    ASSERT_TRUE(pyramids[0].kernelFitsInt32) << "the sampler's kernel is read in lanes";
    // Compares the representation, since == would take 0 and -0 as equal and a NaN as different
    // from itself.
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    std::uniform_real_distribution<float> spread(-0.2f, 1.2f);
    const float special[] = {0.0f, 1.0f, -0.01f, 1.01f, 1073741824.0f, -1073741824.0f, 5e9f, std::nanf("")};
    auto reads = std::make_unique<Grey8Reads>();
    std::vector<float> expected;
    std::vector<float> sampled, sampledExpected;
    for (int i = 0; i < 1000; ++i) {
        const int k = i % 2;
        const int level = static_cast<int>(random() % static_cast<unsigned>(images[k].coarsestLevel + 1));
        const Grey8Pyramid::Level& l = pyramids[k].levels[level];
        float u = spread(random), v = spread(random);
        // Read 0, 50, 100 and so on take a special u, and read 0, 70, 140 and so on a special v,
        // each list being gone through at least once. Reads 0, 350 and 700 have both.
        if (i % 50 == 0) u = special[(i / 50) % 8];
        if (i % 70 == 0) v = special[(i / 70) % 8];
        // Subtracting a half puts pixel centres on whole numbers: in a level 384 wide, u = 0.5 /
        // 384 gives x = 0.
        const float x = l.widthf * u - 0.5f, y = l.heightf * v - 0.5f;
        reads->Add(l, x, y);
        float out[4];
        FilterAt(images[k], level, x, y, out);
        // One entry is added per read, in step with the batch, so index i means the same read in
        // both.
        expected.push_back(out[0]);
        const float fraction = i % 3 == 0 ? 0.0f : 0.37f;
        sampled.push_back(SampleGrey8Pyramid(pyramids[k], level, fraction, u, v));
        sampledExpected.push_back(SampleFilteredChannel(images[k], level, fraction, u, v));
    }
    for (std::size_t i = 0; i < sampled.size(); ++i)
        ASSERT_EQ(bits(sampled[i]), bits(sampledExpected[i])) << "one read at a time, read " << i;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        // Cleared before each instruction set, or a run that wrote nothing would pass on the
        // values left by the one before.
        for (int i = 0; i < reads->count; ++i) reads->value[i] = -1.0f;
        // One call handles the whole batch, whose reads alternate between the two pyramids and
        // span all their levels; both were made into the one storage passed here.
        FilterGrey8Reads(storage, pyramids[0], *reads);
        int differing = 0, first = -1;
        for (int i = 0; i < reads->count; ++i)
            if (bits(reads->value[i]) != bits(expected[static_cast<std::size_t>(i)]) && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0) << hwy::TargetName(target) << ": first at read " << first;
    }
    // Zero lifts the restriction to one instruction set, which would otherwise hold for later
    // tests in the same process.
    hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
}  // namespace orbivane
