// JPEG in and out of TiledImage buffers, in memory, through libjpeg's 6.2
// interface. A corrupt or truncated stream gives an error result; it never
// ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "procgen/tiled_image.h"
#include "settings/planet_settings.h"

namespace orbivane {

enum JpegProbeStatus : std::uint16_t {
    kJpegProbeOk = 0,
    kJpegProbeEofInSegment = 1,
    kJpegProbeEofAtFirstByte = 2,
    kJpegProbeEofAtSecondByte = 3,
    kJpegProbeBadFrameLength = 8,
    kJpegProbeNotJpeg = 9,
};

struct JpegProbe {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 0;
    std::uint16_t status = kJpegProbeOk;
};

// Scans the markers of a JPEG file (or memory block) for the last frame header.
JpegProbe ProbeJpegSize(const char* path);
JpegProbe ProbeJpegData(const std::uint8_t* data, std::size_t length);

// Results of DecodeJpeg and EncodeJpeg.
constexpr std::uint16_t kJpegOk = 0;
constexpr std::uint16_t kJpegNoImage = 1;       // the image is absent or has no tiles
constexpr std::uint16_t kJpegCodecError = 2;    // the library reported a fatal error
constexpr std::uint16_t kJpegTooManyScans = 3;  // a progressive stream with more scans than kMostJpegScans
constexpr std::uint16_t kJpegCancelled = 4;     // the caller's keepGoing said no
constexpr std::uint16_t kJpegBufferFull = 36;   // encoded data exceeds the output capacity

// Progressive pictures use about ten scans; each scan costs a pass over the
// whole picture, so a stream of thousands of tiny scans would take minutes.
constexpr int kMostJpegScans = 100;

// Decodes a whole stream once, handing each row to onRow (y, its samples,
// pixels in the row, samples per pixel: 1 grey, 3 RGB). keepGoing, when set,
// is asked all along the decode, the scans of a progressive picture included;
// false ends it with kJpegCancelled. *warnings gets the count of corrupt or
// missing data the library went on past.
using JpegRowFunction =
    std::function<void(std::int32_t y, const std::uint8_t* samples, std::int32_t width, int components)>;
std::uint16_t ReadJpegRows(const std::uint8_t* data, std::size_t length, const JpegRowFunction& onRow,
                           const std::function<bool()>& keepGoing, long* warnings);

// Decodes into level 0 from row 0, column 0; the rectangle sizes the row buffer.
// Rows the image cannot hold are not decoded.
std::uint16_t DecodeJpeg(TiledImage& image, const Rect32& rectangle, const std::uint8_t* data, std::size_t length);

// Whether a JPEG stream decodes whole without a fatal error or a warning of
// corrupt or missing data (libjpeg goes on after those with grey blocks).
bool JpegDataIsSound(const std::uint8_t* data, std::size_t length);

// The three marker values stored in the compressor before encoding (they are
// written as the JFIF density unit and densities).
struct JpegMarkers {
    std::int32_t densityUnit = 0;
    std::int32_t xDensity = 1;
    std::int32_t yDensity = 1;
};

// Encodes level 0 over the rectangle's size (at least 16 x 16; reads beyond the
// image repeat its edge). quality 0..99; with libraryQuality the library's own
// scaling is used, otherwise the decile's tables and sampling factors.
std::uint16_t EncodeJpeg(const TiledImage& image, const Rect32& rectangle, std::uint8_t* output, std::size_t capacity,
                         int quality, bool libraryQuality, std::size_t* written, const JpegMarkers& markers);

// The quantisation tables of a decile (0..9), natural order.
const std::uint16_t* JpegLuminanceTable(int decile);
const std::uint16_t* JpegChrominanceTable(int decile);

}  // namespace orbivane
