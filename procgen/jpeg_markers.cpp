// The parts of the JPEG support that need no codec library: the marker scan
// that finds a stream's size, the quantisation tables of the deciles, and
// decoded rows into an image.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "procgen/jpeg_codec.h"
#include "procgen/jpeg_rows.h"

namespace orbivane {
namespace {

// ---- marker scan ---------------------------------------------------------

class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual int Next() = 0;  // 0..255, or -1 at the end
};

// Borrows the file, which ProbeJpegSize opens and closes. fgetc gives a negative value at the end
// and on a read error alike, and Probe tests only for below zero.
class FileReader final : public ByteReader {
public:
    explicit FileReader(std::FILE* file) : file_(file) {}
    int Next() override { return std::fgetc(file_); }

private:
    std::FILE* file_;
};

// Reads the caller's block in place, so the block must outlive the reader. data may be null only
// with a length of 0, when the first Next already returns -1.
class MemoryReader final : public ByteReader {
public:
    MemoryReader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    int Next() override { return position_ < length_ ? data_[position_++] : -1; }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t position_ = 0;
};

// The start-of-frame codes are 0xC0 to 0xCF without 0xC4, 0xC8 and 0xCC: those are Huffman tables,
// a reserved code and arithmetic coding conditioning, and carry no picture size.
bool IsFrameMarker(int m) {
    switch (m) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF: return true;
        default: return false;
    }
}

// Walks the segments forward in a single pass, each frame header replacing the size found before.
// A failure after a frame header keeps that size beside the error status, so callers must look at
// status before using width and height.
JpegProbe Probe(ByteReader& in) {
    JpegProbe result;
    if (in.Next() != 0xFF || in.Next() != 0xD8) {
        result.status = kJpegProbeNotJpeg;
        return result;
    }
    // Big-endian, as JPEG stores it: 0x02 0x80 gives 640. The status tells which of the two bytes
    // was missing, and value is then unchanged.
    const auto read16 = [&](std::int32_t& value) -> std::uint16_t {
        const int high = in.Next();
        if (high < 0) return kJpegProbeEofAtFirstByte;
        const int low = in.Next();
        if (low < 0) return kJpegProbeEofAtSecondByte;
        value = (high << 8) | low;
        return kJpegProbeOk;
    };
    const auto skip = [&](std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i)
            if (in.Next() < 0) return false;
        return true;
    };
    for (;;) {
        // Finds the next marker code: bytes up to an 0xFF are dropped, then the whole run of 0xFF,
        // which may be padding. 12 FF FF C0 gives C0. The end of the data leaves c negative in
        // either loop.
        int c = in.Next();
        while (c >= 0 && c != 0xFF) c = in.Next();  // stray bytes before a marker
        while (c == 0xFF) c = in.Next();
        if (c < 0) {
            result.status = kJpegProbeEofInSegment;
            return result;
        }
        // End of image or start of scan: compressed data follows a scan header, so the walk ends
        // here. Without a frame header before it the status is still kJpegProbeOk and the size 0 x
        // 0.
        if (c == 0xD9 || c == 0xDA) return result;
        std::int32_t length = 0;
        if (const std::uint16_t s = read16(length)) {
            result.status = s;
            return result;
        }
        if (IsFrameMarker(c)) {
            const int precision = in.Next();
            std::int32_t height = 0, width = 0;
            if (precision < 0) {
                result.status = kJpegProbeEofInSegment;
                return result;
            }
            if (const std::uint16_t s = read16(height)) {
                result.status = s;
                return result;
            }
            if (const std::uint16_t s = read16(width)) {
                result.status = s;
                return result;
            }
            const int components = in.Next();
            if (components < 0) {
                result.status = kJpegProbeEofInSegment;
                return result;
            }
            // The length counts its own 2 bytes, 1 for precision, 2 each for height and width, 1
            // for the component count and 3 per component: 11 for grey, 17 for three components.
            // The test precedes the stores, so a bad header does not replace an earlier size.
            if (length != 8 + 3 * components) {
                result.status = kJpegProbeBadFrameLength;
                return result;
            }
            result.width = width;
            result.height = height;
            result.components = components;
            if (!skip(3 * components)) {
                result.status = kJpegProbeEofInSegment;
                return result;
            }
        } else if (length < 2 || !skip(length - 2)) {
            // A length below 2 cannot cover its own two bytes and is reported like a truncated
            // segment. A length of exactly 2 is an empty segment and skips nothing.
            result.status = kJpegProbeEofInSegment;
            return result;
        }
    }
}

// ---- quantisation tables -------------------------------------------------

constexpr std::uint16_t kBaseLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                              14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                              18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                              49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::uint16_t kBaseChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                                24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                                99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                                99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Indexed by decile, then by entry in natural order.
struct QuantTables {
    std::uint16_t luminance[10][64];
    std::uint16_t chrominance[10][64];
};

// Decile d scales the base tables like a quality of 5 + 10 d (coarse to fine);
// the first eight entries of deciles 0 and 9 are fixed values.
QuantTables MakeQuantTables() {
    QuantTables q{};
    for (int d = 0; d < 10; ++d) {
        const int quality = 5 + 10 * d;
        // Gives 1000 percent for decile 0, 111 for decile 4, 90 for decile 5 and 10 for decile 9.
        const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        for (int i = 0; i < 64; ++i) {
            // The 50 rounds to nearest. A base of 16 becomes 160 in decile 0 and (160 + 50) / 100
            // = 2 in decile 9, while 61 would reach 610 in decile 0 and is held at 255. The lower
            // limit matters because these are divisors and must not be 0.
            q.luminance[d][i] = static_cast<std::uint16_t>(std::clamp((kBaseLuminance[i] * scale + 50) / 100, 1, 255));
            q.chrominance[d][i] =
                static_cast<std::uint16_t>(std::clamp((kBaseChrominance[i] * scale + 50) / 100, 1, 255));
        }
    }
    const std::uint16_t lum0[8] = {20, 17, 26, 41, 51, 39, 34, 17};
    const std::uint16_t chr0[8] = {21, 26, 33, 34, 20, 20, 17, 17};
    const std::uint16_t lum9[8] = {1, 1, 1, 1, 2, 2, 2, 3};
    const std::uint16_t chr9[8] = {1, 1, 2, 4, 7, 8, 8, 8};
    // Copied after the loop, which would otherwise overwrite them; entries 8 to 63 keep their
    // scaled values.
    std::copy(lum0, lum0 + 8, q.luminance[0]);
    std::copy(chr0, chr0 + 8, q.chrominance[0]);
    std::copy(lum9, lum9 + 8, q.luminance[9]);
    std::copy(chr9, chr9 + 8, q.chrominance[9]);
    return q;
}

// Built on the first call and kept until the program ends, so the pointers handed out stay valid.
const QuantTables& Tables() {
    static const QuantTables tables = MakeQuantTables();
    return tables;
}

}  // namespace

// Deciles out of range take the nearest end: -1 reads table 0 and 12 reads table 9.
const std::uint16_t* JpegLuminanceTable(int decile) { return Tables().luminance[std::clamp(decile, 0, 9)]; }
const std::uint16_t* JpegChrominanceTable(int decile) { return Tables().chrominance[std::clamp(decile, 0, 9)]; }

// A null path and a file that cannot be opened give the same status as a file that is not a JPEG.
JpegProbe ProbeJpegSize(const char* path) {
    JpegProbe result;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        result.status = kJpegProbeNotJpeg;
        return result;
    }
    FileReader reader(file);
    result = Probe(reader);
    std::fclose(file);
    return result;
}

JpegProbe ProbeJpegData(const std::uint8_t* data, std::size_t length) {
    MemoryReader reader(data, length);
    return Probe(reader);
}

// Needs an image that has a level 0. The row is clipped to the narrower of picture and image, so
// columns to the right of a narrow picture keep what they held. Pairs of sample count and format
// without a branch write nothing and still return true.
bool PutJpegRow(TiledImage& image, std::int32_t y, const std::uint8_t* p, std::int32_t samplesWidth, int components) {
    const LevelSize& level0 = image.levels[0];
    if (y >= level0.height) return false;
    const std::int32_t width = std::min<std::int32_t>(samplesWidth, level0.width);
    if (components == 3 && image.format == kRgba8) {
        for (std::int32_t x = 0; x < width; ++x, p += 3) PutPixel(image, x, y, 0, p[0], p[1], p[2], 255);
    } else if (components == 3 && image.format == kGrey8) {
        // Weighs the channels in 256ths, green most: pure red gives 77 * 255 >> 8 = 76. The
        // weights add up to 255, so the sum always fits a byte.
        for (std::int32_t x = 0; x < width; ++x, p += 3)
            PutPixel(image, x, y, 0, (77 * p[0] + 150 * p[1] + 28 * p[2]) >> 8, 0, 0, 0);
    } else if (components == 1 && image.format == kGrey8) {
        for (std::int32_t x = 0; x < width; ++x) PutPixel(image, x, y, 0, p[x], 0, 0, 0);
    } else if (components == 1 && image.format == kRgba8) {
        for (std::int32_t x = 0; x < width; ++x) PutPixel(image, x, y, 0, p[x], p[x], p[x], 255);
    }
    return true;
}

}  // namespace orbivane
