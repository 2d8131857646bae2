// The square a settings file's thumbnail is scaled from.
#include "editor/square_thumbnail.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orbivane::editor {
namespace {

// A width x height BGRA picture, each pixel from its place.
template <typename Pixel>
std::vector<std::uint8_t> Picture(int width, int height, Pixel pixel) {
    // The casts widen before the multiplication, so the byte count and the index below are worked
    // out in size_t and not in int.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The callback answers in RGB and the bytes go in as B, G, R, so a scaler that forgot
            // to swap would give red and blue exchanged. The fourth byte holds 0x5A so that it
            // shows if it leaks into the result.
            const std::array<std::uint8_t, 3> rgb = pixel(x, y);
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
            p[0] = rgb[2];
            p[1] = rgb[1];
            p[2] = rgb[0];
            p[3] = 0x5A;  // ignored
        }
    return bgra;
}

TEST(SquareThumbnail, OneColourStaysItselfAtEverySizeAndIsRgb) {
    // The sizes cover an exact half (256 to 128), uneven ratios (300 to 128, 7 to 3), growing (100
    // to 128), no change, and one pixel spread over sixteen.
    struct Case {
        int side, to;
    } cases[] = {{256, 128}, {300, 128}, {386, 128}, {100, 128}, {128, 128}, {1, 4}, {7, 3}};
    for (const Case& c : cases) {
        const auto bgra = Picture(c.side, c.side, [](int, int) { return std::array<std::uint8_t, 3>{200, 100, 30}; });
        const auto rgb = ScaleBgraSquareToRgb(bgra.data(), c.side * 4, 0, 0, c.side, c.to);
        // Three bytes a pixel with no row padding: 128 x 128 gives 49152. The size is asserted
        // first because the loop below reads in steps of three.
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(c.to * c.to * 3)) << c.side << " to " << c.to;
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            ASSERT_EQ(rgb[i], 200) << c.side << " to " << c.to << " at " << i / 3;
            ASSERT_EQ(rgb[i + 1], 100);
            ASSERT_EQ(rgb[i + 2], 30);
        }
    }
}

TEST(SquareThumbnail, TheSquareIsTakenFromItsPlaceWithTheRowsStrideApart) {
    // A 40 x 30 picture: the 20 x 20 square at (12, 6) is a gradient, all around it red.
    const auto bgra = Picture(40, 30, [](int x, int y) {
        // The ranges are half open: x runs from 12 to 31 and y from 6 to 25. The largest gradient
        // value is 19 * 10 = 190, which fits a byte.
        const bool inside = x >= 12 && x < 32 && y >= 6 && y < 26;
        return inside ? std::array<std::uint8_t, 3>{0, static_cast<std::uint8_t>((x - 12) * 10),
                                                    static_cast<std::uint8_t>((y - 6) * 10)}
                      : std::array<std::uint8_t, 3>{255, 0, 0};
    });
    // The stride is the whole picture's 160 bytes, not the square's 80. At equal size nothing is
    // blended, so pixel (3, 5) must come back as exactly 0, 30, 50.
    const auto same = ScaleBgraSquareToRgb(bgra.data(), 40 * 4, 12, 6, 20, 20);
    ASSERT_EQ(same.size(), 20u * 20u * 3u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const std::uint8_t* p = &same[static_cast<std::size_t>(y * 20 + x) * 3];
            ASSERT_EQ(p[0], 0) << x << "," << y;  // no red from outside the square
            ASSERT_EQ(p[1], x * 10) << x << "," << y;
            ASSERT_EQ(p[2], y * 10) << x << "," << y;
        }
    const auto half = ScaleBgraSquareToRgb(bgra.data(), 40 * 4, 12, 6, 20, 10);
    // Red is 0 everywhere inside the square and 255 around it, so any red here means that the
    // averaging reached past the square's edge.
    for (std::size_t i = 0; i < half.size(); i += 3) EXPECT_EQ(half[i], 0) << "pixel " << i / 3;
}

TEST(SquareThumbnail, ShrinkingAveragesAndGrowingBlendsNeighbours) {
    // Alternate black and white columns halve to grey away from the edges.
    const auto stripes = Picture(64, 64, [](int x, int) {
        const std::uint8_t v = x % 2 == 0 ? 0 : 255;
        return std::array<std::uint8_t, 3>{v, v, v};
    });
    const auto grey = ScaleBgraSquareToRgb(stripes.data(), 64 * 4, 0, 0, 64, 32);
    // The mean of 0 and 255 is 127.5, so a step either way of 128 is allowed. The first and last
    // columns are left out.
    for (int y = 0; y < 32; ++y)
        for (int x = 1; x < 31; ++x) EXPECT_NEAR(grey[static_cast<std::size_t>(y * 32 + x) * 3], 128, 1) << x;
    // Black beside white grows to a ramp between them.
    const auto two = Picture(2, 2, [](int x, int) {
        const std::uint8_t v = x == 0 ? 0 : 255;
        return std::array<std::uint8_t, 3>{v, v, v};
    });
    const auto ramp = ScaleBgraSquareToRgb(two.data(), 2 * 4, 0, 0, 2, 4);
    // Output centres fall at -0.25, 0.25, 0.75 and 1.25 in source pixels. The outer two hold the
    // edge values; the inner two give 63.75 and 191.25, rounded to 64 and 191.
    const int expected[4] = {0, 64, 191, 255};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(ramp[static_cast<std::size_t>(y * 4 + x) * 3], expected[x]) << x << "," << y;
}

// Each call has a single bad argument, in turn the pixels, the source side and the target side, so
// each is refused on its own account.
TEST(SquareThumbnail, NothingForNoPixelsOrNoSize) {
    const auto bgra = Picture(4, 4, [](int, int) { return std::array<std::uint8_t, 3>{1, 2, 3}; });
    EXPECT_TRUE(ScaleBgraSquareToRgb(nullptr, 16, 0, 0, 4, 4).empty());
    EXPECT_TRUE(ScaleBgraSquareToRgb(bgra.data(), 16, 0, 0, 0, 4).empty());
    EXPECT_TRUE(ScaleBgraSquareToRgb(bgra.data(), 16, 0, 0, 4, 0).empty());
}

}  // namespace
}  // namespace orbivane::editor
