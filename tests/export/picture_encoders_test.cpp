/*
 * Checks the palette picture and its two encoders by a round trip: pictures made here are encoded,
 * decoded again with gd and compared pixel by pixel. The GIF must return the exact colours and the
 * same transparent index, while the JPEG, being lossy, only has to stay close. Bands supplies a
 * valid palette picture both for the GIF round trip and for the refusals, where one property at a
 * time is spoiled.
 */
#include "export/picture_encoders.h"

#include <gd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orbivane {
namespace {

// Makes diagonal stripes of three colours. The transparent colour is resolved first and so takes
// entry 0, the stripes take 1 to 3, and no pixel uses the transparent entry.
IndexedPicture Bands(int width, int height) {
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.transparent = picture.Resolve(0xFF00FF);
    const std::uint32_t colours[] = {0xF0F0F0, 0x2050A0, 0xC03020};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.indices.push_back(picture.Resolve(colours[(x + y) % 3]));
    return picture;
}

TEST(IndexedPicture, ResolveFindsAddsAndAtLastTakesTheNearest) {
    IndexedPicture picture;
    EXPECT_EQ(picture.Resolve(0x102030), 0);
    EXPECT_EQ(picture.Resolve(0xFF405060), 1) << "only the colour counts, not the top byte";
    EXPECT_EQ(picture.Resolve(0x102030), 0);
    // The greys from 0x020202 to 0xFFFFFF are 254 new colours, which with the two above fill the
    // palette to exactly 256.
    for (std::uint32_t grey = 2; picture.palette.size() < 256; ++grey) picture.Resolve(0x010101u * grey);
    ASSERT_EQ(picture.palette.size(), 256u);
    // Each channel is one step from entry 0, far closer than any grey, so a full palette answers
    // with that entry and adds nothing.
    EXPECT_EQ(picture.Resolve(0x112131), 0) << "full: the nearest entry";
    EXPECT_EQ(picture.Resolve(0x3F4F5F), 1);
    EXPECT_EQ(picture.palette.size(), 256u);
}

TEST(PictureEncoders, AGifDecodesToItsPixelsWithItsTransparentEntry) {
    const IndexedPicture picture = Bands(21, 13);
    std::vector<std::uint8_t> gif;
    std::string error;
    ASSERT_TRUE(EncodeGifPicture(picture, gif, error)) << error;
    // The size is asserted before six bytes are read from the front.
    ASSERT_GE(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    gdImagePtr image = gdImageCreateFromGifPtr(static_cast<int>(gif.size()), gif.data());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(gdImageSX(image), 21);
    ASSERT_EQ(gdImageSY(image), 13);
    EXPECT_EQ(gdImageGetTransparent(image), picture.transparent);
    // Mismatches are counted and reported once, instead of up to 273 separate failures.
    int wrong = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x) {
            const int c = gdImageGetPixel(image, x, y);
            const std::uint32_t rgb = static_cast<std::uint32_t>(gdImageRed(image, c) << 16 |
                                                                 gdImageGreen(image, c) << 8 | gdImageBlue(image, c));
            // Colours are compared, not indices, so the order of the decoded palette doesn't
            // matter here; only the transparent index is checked as a number.
            if (rgb != picture.palette[picture.indices[static_cast<std::size_t>(y * 21 + x)]]) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    gdImageDestroy(image);
}

TEST(PictureEncoders, AJpegDecodesCloseToItsPixels) {
    std::vector<std::uint8_t> rgb;
    // Smooth ramps that stay inside a byte: red reaches 40 + 3 * 55 = 205, green 30 + 4 * 39 =
    // 186, and blue falls to 200 - 2 * 55 = 90.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 56; ++x)
            for (const int v : {40 + 3 * x, 30 + 4 * y, 200 - 2 * x}) rgb.push_back(static_cast<std::uint8_t>(v));
    std::vector<std::uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpegPicture(rgb.data(), 56, 40, 90, jpeg, error)) << error;
    gdImagePtr image = gdImageCreateFromJpegPtr(static_cast<int>(jpeg.size()), jpeg.data());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(gdImageSX(image), 56);
    ASSERT_EQ(gdImageSY(image), 40);
    int worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 56; ++x) {
            const int c = gdImageGetTrueColorPixel(image, x, y);
            const std::uint8_t* p = &rgb[static_cast<std::size_t>(y * 56 + x) * 3];
            // Keeps the largest error of any single channel over the whole picture, so one bad
            // pixel can't hide in an average.
            worst = std::max({worst, std::abs(gdTrueColorGetRed(c) - p[0]), std::abs(gdTrueColorGetGreen(c) - p[1]),
                              std::abs(gdTrueColorGetBlue(c) - p[2])});
        }
    EXPECT_LE(worst, 8);
    gdImageDestroy(image);
}

// What cannot be encoded is refused with a reason, never written as an empty or broken picture.
TEST(PictureEncoders, WhatIsNotAPictureIsRefused) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so a case that needs a
        // capture would need another type here.
        void (*spoil)(IndexedPicture&);
    } cases[] = {
        {"no size", [](IndexedPicture& p) { p.width = 0; }},
        {"fewer indices than pixels", [](IndexedPicture& p) { p.indices.pop_back(); }},
        {"no palette", [](IndexedPicture& p) { p.palette.clear(); }},
        {"a palette past 256 entries", [](IndexedPicture& p) { p.palette.resize(257); }},
    };
    for (const Case& c : cases) {
        // A fresh valid picture for every case, so the spoiled property is the only reason to
        // refuse it.
        IndexedPicture picture = Bands(8, 4);
        c.spoil(picture);
        // Starts with bytes in it, so the empty check below proves that a refusal clears the
        // output and not merely that nothing was added.
        std::vector<std::uint8_t> gif = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(EncodeGifPicture(picture, gif, error)) << c.what;
        EXPECT_TRUE(gif.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    const std::uint8_t rgb[3] = {1, 2, 3};
    std::vector<std::uint8_t> jpeg;
    std::string error;
    EXPECT_FALSE(EncodeJpegPicture(nullptr, 1, 1, 90, jpeg, error));
    // The pixel pointer is good here, so the refusal must come from the zero width.
    EXPECT_FALSE(EncodeJpegPicture(rgb, 0, 1, 90, jpeg, error));
    EXPECT_TRUE(jpeg.empty());
}

}  // namespace
}  // namespace orbivane
