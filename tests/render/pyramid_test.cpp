/*
 * Fills level 0 of an image pixel by pixel, runs BuildPyramid on it and reads the coarser levels
 * back with GetPixel or GetPixelF. The expected values come from three places: a constant that has
 * to survive, a 6 by 6 kernel summed by hand, and the same picture held in a wider format.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "procgen/build_pyramid.h"
#include "procgen/pyramid_reduction.h"

namespace orbivane {
namespace {

// A constant survives a reduction only if the kernel's weights add up to its divisor, as in 77 *
// 1640 / 1640 = 77. A shortfall would grow from level to level, so the comparison is exact and
// covers every coarser level.
TEST(Pyramid, ConstantImagesStayConstantAtEveryLevel) {
    struct Row {
        PixelFormat format;
        std::int32_t value;
    } rows[] = {{kGrey8, 255}, {kGrey8, 77}, {kGrey16, 32768}, {kSingle16, 1234}, {kRgba8, 255}, {kRgba16, 32768}};
    for (const Row& row : rows) {
        TiledImage image;
        ASSERT_TRUE(CreateImage(image, 300, 173, row.format, kWrapBoth));
        for (int y = 0; y < 173; ++y)
            for (int x = 0; x < 300; ++x) PutPixel(image, x, y, 0, row.value, row.value, row.value, row.value);
        ASSERT_EQ(BuildPyramid(image, 0), Status::Ok);
        EXPECT_TRUE(image.pyramidBuilt);
        for (int l = 1; l <= image.coarsestLevel; ++l) {
            // The two corners are read as well as an inner pixel because kernels there reach past
            // the image and depend on how its edges are filled in.
            for (auto [x, y] : {std::pair{0, 0}, std::pair{image.levels[l].maxX, image.levels[l].maxY},
                                std::pair{image.levels[l].width / 2, image.levels[l].height / 3}}) {
                std::int32_t c[4];
                GetPixel(image, x, y, l, c);
                EXPECT_EQ(c[0], row.value) << row.format << " level " << l;
                if (image.channels == 4) {
                    EXPECT_EQ(c[3], row.value);
                }
            }
        }
    }
    TiledImage floats;
    ASSERT_TRUE(CreateImage(floats, 40, 40, kRgbaFloat, kClamp));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const float v[4] = {0.5f, 70000.0f, -3.0f, 1.0f};
            PutPixelF(floats, x, y, 0, v);
        }
    ASSERT_EQ(BuildPyramid(floats, 0), Status::Ok);
    float f[4];
    // Level 2 lies two reductions down, so the limited 65535 also has to come through a further
    // averaging unchanged.
    GetPixelF(floats, 3, 3, 2, f);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    EXPECT_FLOAT_EQ(f[1], 65535.0f);  // limited to 65535
}

TEST(Pyramid, EdgesRepeatAndSinglePixelImagesNeedNoLevels) {
    TiledImage one;
    ASSERT_TRUE(CreateImage(one, 1, 1, kGrey8, kClamp));
    ASSERT_EQ(BuildPyramid(one, 0), Status::Ok);
    // The flag records that the build has run, not that coarser levels exist: here it is set while
    // the coarsest level stays 0.
    EXPECT_TRUE(one.pyramidBuilt);
    EXPECT_EQ(one.coarsestLevel, 0);

    // Level 1 pixel (0, 0) reads rows and columns -2 and -1 as copies of row and column 0.
    TiledImage image;
    // The image is created with kWrapBoth, yet the expected edges repeat. Wrapping would read rows
    // and columns 6 and 7 instead, and the result would be 126, not 150.
    ASSERT_TRUE(CreateImage(image, 8, 8, kGrey8, kWrapBoth));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) PutPixel(image, x, y, 0, (x == 0 || y == 0) ? 200 : 0, 0, 0, 0);
    ASSERT_EQ(BuildPyramid(image, 0), Status::Ok);
    const int weights[6][6] = {{0, 1, 4, 4, 1, 0},       {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
                               {4, 64, 256, 256, 64, 4}, {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0}};
    int sum = 0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            // Kernel places 0, 1 and 2 all read source index 0, and places 3, 4 and 5 read 1, 2
            // and 3. Only the weights with both places above 2, 410 in all, meet zeros, so the sum
            // is (1640 - 410) * 200 = 246000.
            const int sx = std::max(0, i - 2), sy = std::max(0, j - 2);
            sum += weights[j][i] * ((sx == 0 || sy == 0) ? 200 : 0);
        }
    std::int32_t c[4];
    GetPixel(image, 0, 0, 1, c);
    // 246000 / 1640 is exactly 150, so the check does not hang on how the division rounds.
    EXPECT_EQ(c[0], sum / 1640);
}

TEST(Pyramid, EightBitRowsMatchTheGeneralReduction) {
    // The same random values as 8-bit and as 16-bit grey reduce alike, across
    // tile seams: levels several tiles across, and levels one tile across
    // (reduced a row at a time) over several tiles down.
    const struct { std::int32_t width, height; } sizes[] = {{1100, 530}, {384, 1100}, {512, 515}};
    for (const auto& size : sizes) {
        TiledImage eight, sixteen;
        ASSERT_TRUE(CreateImage(eight, size.width, size.height, kGrey8, kClamp));
        ASSERT_TRUE(CreateImage(sixteen, size.width, size.height, kGrey16, kClamp));
        std::srand(7);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                // The mask keeps the value in 0..255, and both images store the same number
                // unscaled, so both reductions work on equal integers and have to round alike.
                const int v = std::rand() & 255;
                PutPixel(eight, x, y, 0, v, 0, 0, 0);
                PutPixel(sixteen, x, y, 0, v, 0, 0, 0);
            }
        ASSERT_EQ(BuildPyramid(eight, 0), Status::Ok);
        ASSERT_EQ(BuildPyramid(sixteen, 0), Status::Ok);
        for (int l = 1; l <= eight.coarsestLevel; ++l)
            for (int y = 0; y < eight.levels[l].height; ++y)
                for (int x = 0; x < eight.levels[l].width; ++x) {
                    std::int32_t a[4], b[4];
                    GetPixel(eight, x, y, l, a);
                    GetPixel(sixteen, x, y, l, b);
                    ASSERT_EQ(a[0], b[0])
                        << size.width << "x" << size.height << " level " << l << ": " << x << "," << y;
                }
    }
}

}  // namespace
}  // namespace orbivane
