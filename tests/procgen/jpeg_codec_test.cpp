/*
 * Checks a JPEG probe, encoder, decoder and file loader against each other and against streams
 * built by hand. Small helpers make the inputs: header-only streams for the probe, a gradient
 * image that is encoded and then probed, decoded or written to a temporary file, and damaged
 * copies of an encoded stream. Rectangles are given with the height before the width. Failures are
 * checked as status codes, together with what the call leaves in the caller's image or buffer.
 * Random input has fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "procgen/jpeg_codec.h"
#include "render/image_loading.h"
#include "tests/support/grey_jpeg.h"

namespace orbivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame header with the given declared length and component count.
Bytes FrameHeader(int length, int components, int width, int height) {
    // The declared length is the caller's choice, while the bytes that follow fit the component
    // count, so a probe can be shown a length that disagrees with them. The matching length is 8 +
    // 3 * components: 17 for three, 11 for one. The short segment in front must be skipped by its
    // own length before the frame header is found. Height comes before width, each high byte
    // first.
    Bytes b = {0xFF,
               0xD8,
               0xFF,
               0xE0,
               0x00,
               0x04,
               0x11,
               0x22,
               0xFF,
               0xC0,
               static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length & 255),
               8,
               static_cast<std::uint8_t>(height >> 8),
               static_cast<std::uint8_t>(height & 255),
               static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(width & 255),
               static_cast<std::uint8_t>(components)};
    for (int i = 0; i < 3 * components; ++i) b.push_back(static_cast<std::uint8_t>(i));
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

Bytes Encode(const TiledImage& image, int w, int h, int quality, std::size_t capacity = 1 << 20) {
    Bytes out(capacity);
    std::size_t written = 0;
    // GoogleTest's ASSERT macros need a function that returns void, so a failed encode is only
    // recorded here and the caller goes on with whatever count was written.
    EXPECT_EQ(EncodeJpeg(image, Rect32{0, 0, h, w}, out.data(), out.size(), quality, false, &written, JpegMarkers{}),
              0);
    out.resize(written);
    return out;
}

TiledImage Gradient(int w, int h) {
    TiledImage image;
    EXPECT_TRUE(CreateImage(image, w, h, kRgba8, kClamp));
    // Dividing by the size keeps red and green below 255: at width 64, x = 40 gives 40 * 255 / 64
    // = 159 and x = 63 gives 251.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutPixel(image, x, y, 0, x * 255 / w, y * 255 / h, 128, 255);
    return image;
}

// Luminance sampling byte of the first frame header (0x22 = 2 x 2, 0x11 = 1 x 1).
int LuminanceSampling(const Bytes& jpeg) {
    // Counted from the 0xFF, the marker takes 2 bytes, the length 2, the precision 1, the size 4,
    // the component count 1 and the first component's id 1, which puts its sampling byte at offset
    // 11. The loop bound keeps that read inside the data; -1 means no such header was found.
    for (std::size_t i = 0; i + 11 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return jpeg[i + 11];
    return -1;
}

TEST(JpegProbe, Statuses) {
    // Any status but Ok must come with zero sizes. In the last row the segment declares 16 bytes,
    // its two length bytes included, but only two data bytes follow.
    struct Row {
        const char* what;
        Bytes data;
        std::uint16_t status;
        int width, height, components;
    } rows[] = {
        {"not a jpeg", {0x89, 'P', 'N', 'G'}, kJpegProbeNotJpeg, 0, 0, 0},
        {"length 17, 3 components", FrameHeader(17, 3, 640, 480), kJpegProbeOk, 640, 480, 3},
        {"length 16, 3 components", FrameHeader(16, 3, 640, 480), kJpegProbeBadFrameLength, 0, 0, 0},
        {"grey", FrameHeader(11, 1, 7, 9), kJpegProbeOk, 7, 9, 1},
        {"end at the first length byte", {0xFF, 0xD8, 0xFF, 0xE0}, kJpegProbeEofAtFirstByte, 0, 0, 0},
        {"end at the second length byte", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, kJpegProbeEofAtSecondByte, 0, 0, 0},
        {"end inside a segment", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 1, 2}, kJpegProbeEofInSegment, 0, 0, 0},
    };
    for (const Row& row : rows) {
        const JpegProbe p = ProbeJpegData(row.data.data(), row.data.size());
        EXPECT_EQ(p.status, row.status) << row.what;
        EXPECT_EQ(p.width, row.width) << row.what;
        EXPECT_EQ(p.height, row.height) << row.what;
        EXPECT_EQ(p.components, row.components) << row.what;
    }
}

TEST(JpegCodec, EncodesAtLeastSixteenPixelsAndRoundTrips) {
    const TiledImage small = Gradient(10, 10);
    const Bytes jpeg = Encode(small, 10, 10, 90);
    const JpegProbe p = ProbeJpegData(jpeg.data(), jpeg.size());
    // The source is 10 x 10, yet the stream declares 16 x 16, so a reader of the stream can't take
    // its size for that of the encoded rectangle.
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 16);
    EXPECT_EQ(p.components, 3);

    const TiledImage source = Gradient(64, 48);
    const Bytes data = Encode(source, 64, 48, 95);
    TiledImage back;
    ASSERT_TRUE(CreateImage(back, 64, 48, kRgba8, kClamp));
    EXPECT_EQ(DecodeJpeg(back, Rect32{0, 0, 48, 64}, data.data(), data.size()), kJpegOk);
    std::int32_t a[4], b[4];
    GetPixel(source, 40, 30, 0, a);
    GetPixel(back, 40, 30, 0, b);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 6);
    // JPEG carries no alpha, so the decoder has to supply 255.
    EXPECT_EQ(b[3], 255);

    TiledImage grey;
    ASSERT_TRUE(CreateImage(grey, 64, 48, kGrey8, kClamp));
    EXPECT_EQ(DecodeJpeg(grey, Rect32{0, 0, 48, 64}, data.data(), data.size()), kJpegOk);
    std::int32_t g[4];
    GetPixel(grey, 40, 30, 0, g);
    // The grey decode is held against the luminance of the decoded colour pixel, not of the
    // source, so the coding loss cancels out. The weights add up to 255: a pixel of 159, 159, 128
    // gives 39677 >> 8 = 154.
    EXPECT_NEAR(g[0], (77 * b[0] + 150 * b[1] + 28 * b[2]) >> 8, 2);
}

Bytes GreyJpeg(int w, int h, std::uint8_t value) {
    return testing::GreyJpeg(w, h, [value](int, int) { return value; });
}

TEST(JpegCodec, GreyJpegIntoColourImage) {
    const Bytes data = GreyJpeg(32, 32, 90);
    EXPECT_EQ(ProbeJpegData(data.data(), data.size()).components, 1);
    TiledImage colour;
    ASSERT_TRUE(CreateImage(colour, 32, 32, kRgba8, kClamp));
    ASSERT_EQ(DecodeJpeg(colour, Rect32{0, 0, 32, 32}, data.data(), data.size()), kJpegOk);
    std::int32_t c[4];
    GetPixel(colour, 10, 10, 0, c);
    EXPECT_NEAR(c[0], 90, 2);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
    EXPECT_EQ(c[3], 255);
    TiledImage grey;
    ASSERT_TRUE(CreateImage(grey, 32, 32, kGrey8, kClamp));
    ASSERT_EQ(DecodeJpeg(grey, Rect32{0, 0, 32, 32}, data.data(), data.size()), kJpegOk);
    GetPixel(grey, 10, 10, 0, c);
    EXPECT_NEAR(c[0], 90, 2);
}

// 49 and 50 lie on either side of the step from 2 x 2 to 1 x 1 luminance sampling. The tables are
// indexed by decile, 0 to 9, and a higher decile must have the smaller divisors.
TEST(JpegCodec, QualityDecilesChooseTablesAndSampling) {
    const TiledImage image = Gradient(64, 64);
    EXPECT_EQ(LuminanceSampling(Encode(image, 64, 64, 49)), 0x22);
    EXPECT_EQ(LuminanceSampling(Encode(image, 64, 64, 50)), 0x11);
    EXPECT_EQ(LuminanceSampling(Encode(image, 64, 64, 500)), 0x11);  // clamped to 99
    EXPECT_EQ(JpegLuminanceTable(0)[0], 20);
    EXPECT_EQ(JpegChrominanceTable(0)[7], 17);
    EXPECT_EQ(JpegLuminanceTable(9)[7], 3);
    EXPECT_EQ(JpegChrominanceTable(9)[3], 4);
    for (int d = 0; d < 9; ++d) {
        int coarser = 0, finer = 0;
        for (int i = 8; i < 64; ++i) {
            coarser += JpegLuminanceTable(d)[i];
            finer += JpegLuminanceTable(d + 1)[i];
        }
        EXPECT_GT(coarser, finer) << d;
    }
}

TEST(JpegCodec, OutputCapacityIsNeverOverrun) {
    TiledImage noise;
    ASSERT_TRUE(CreateImage(noise, 256, 256, kRgba8, kClamp));
    std::mt19937 random(3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) PutPixel(noise, x, y, 0, random() & 255, random() & 255, random() & 255, 255);
    // Sixteen marker bytes stand behind the 5000 the encoder is told of; a write past its capacity
    // would change them. Noise hardly compresses, so the stream can't fit.
    Bytes out(5000 + 16, 0xAB);
    // Starts at 1 so that the 0 expected below must have been written by the encoder.
    std::size_t written = 1;
    EXPECT_EQ(EncodeJpeg(noise, Rect32{0, 0, 256, 256}, out.data(), 5000, 95, false, &written, JpegMarkers{}),
              kJpegBufferFull);
    EXPECT_EQ(written, 0u);
    for (std::size_t i = 5000; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB);
}

TEST(JpegCodec, BrokenStreamsFailCleanly) {
    const TiledImage source = Gradient(64, 64);
    const Bytes good = Encode(source, 64, 64, 80);
    std::mt19937 random(11);
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3));
    Bytes scrambled = good;
    for (std::size_t i = 200; i < scrambled.size(); ++i) scrambled[i] = static_cast<std::uint8_t>(random());
    Bytes huge = FrameHeader(17, 3, 65535, 65535);
    Bytes headerOnly(good.begin(), good.begin() + 20);
    for (const Bytes* data : {&truncated, &scrambled, &huge, &headerOnly}) {
        TiledImage image;
        ASSERT_TRUE(CreateImage(image, 64, 64, kRgba8, kClamp));
        const std::uint16_t status = DecodeJpeg(image, Rect32{0, 0, 64, 64}, data->data(), data->size());
        // Either status passes, because libjpeg can treat damaged entropy data as a warning and
        // decode on. What matters is that the call returns and the image keeps its storage.
        EXPECT_TRUE(status == kJpegOk || status == kJpegCodecError);
        EXPECT_FALSE(IsEmpty(image));
    }
    TiledImage none;
    EXPECT_EQ(DecodeJpeg(none, Rect32{0, 0, 8, 8}, good.data(), good.size()), kJpegNoImage);
}

std::string WriteTemp(const char* name, const Bytes& data) {
    // The process id keeps test processes that run at the same time from sharing a file. The
    // caller removes the file, building the same name again.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
}

TEST(LoadJpegFile, LoadsAndRefusesBadFiles) {
    const TiledImage source = Gradient(100, 60);
    const Bytes good = Encode(source, 100, 60, 90);
    TiledImage image;
    // The temporary path string lives until the end of the full expression, so the pointer from
    // c_str() is valid for the whole call.
    EXPECT_EQ(LoadJpegFile(WriteTemp("good.jpg", good).c_str(), image), kJpegOk);
    EXPECT_EQ(image.levels[0].width, 100);
    EXPECT_TRUE(image.pyramidBuilt);

    TiledImage untouched;
    EXPECT_EQ(LoadJpegFile(WriteTemp("png.jpg", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}).c_str(), untouched), kJpegNoSize);
    EXPECT_TRUE(IsEmpty(untouched));
    // A header alone is enough for this refusal: the size is rejected with no picture data in the
    // file, and the image stays empty.
    EXPECT_EQ(LoadJpegFile(WriteTemp("huge.jpg", FrameHeader(17, 3, 65535, 65535)).c_str(), untouched), kJpegTooLarge);
    EXPECT_TRUE(IsEmpty(untouched));
    EXPECT_EQ(LoadJpegFile("/nonexistent/file.jpg", untouched), kJpegNoSize);
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    TiledImage partial;
    const std::uint16_t status = LoadJpegFile(WriteTemp("half.jpg", truncated).c_str(), partial);
    EXPECT_TRUE(status == kJpegOk || status == kJpegCodecError);
    for (const char* name : {"good.jpg", "png.jpg", "huge.jpg", "half.jpg"})
        std::remove((::testing::TempDir() + std::to_string(getpid()) + "-" + name).c_str());
}

}  // namespace
}  // namespace orbivane
