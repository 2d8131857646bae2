// The host's display-pixels service (hosts/common/display_pixels*.cpp) case by
// case, built for Linux, where it draws into a DisplaySurface, and for
// Windows, where it draws into a device context (a memory context holding a
// 32-bit bitmap; tests/windows/display_pixels.sh runs it under Wine). Each
// case draws a pixel map whose sample at (x, y) in plane p is a known function
// of x, y and p, whatever the layout, and every destination pixel must be that
// sample of the source pixel that lands on it, or the marker where none does.
//   display-pixels-check     prints a line per case; exit 1 when one fails
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hostapi/display_surface.h"
#include "hosts/common/display_pixels.h"

namespace {

using namespace hostapi;

constexpr std::int32_t kWidth = 24, kHeight = 20;
constexpr std::uint32_t kMarker = 0x123456;

std::uint8_t Sample(std::int32_t x, std::int32_t y, int plane) {
    return static_cast<std::uint8_t>(x * 29 + y * 53 + plane * 97 + 11);
}

enum class Layout { kPlanar, kInterleaved3, kInterleaved4 };

struct Case {
    const char* name;
    std::int32_t mode;
    Layout layout;
    Rect32 bounds;  // top, left, bottom, right
    Rect32 source;
    std::int32_t row, column;
    Rect32 clip{0, 0, kHeight, kWidth};  // the context's clip (Windows); Linux draws on the whole surface
    OSErr result = kNoErr;
    bool noPixels = false;  // a map without pixels
    bool noContext = false;
};

const Case kCases[] = {
    {"grey, planar", kModeGrayScale, Layout::kPlanar, {0, 0, 6, 8}, {0, 0, 6, 8}, 0, 0},
    {"RGB, planar", kModeRGBColor, Layout::kPlanar, {0, 0, 6, 8}, {0, 0, 6, 8}, 2, 3},
    {"RGB, interleaved, padded rows", kModeRGBColor, Layout::kInterleaved3, {0, 0, 6, 8}, {0, 0, 6, 8}, 1, 1},
    {"RGB, four bytes a pixel", kModeRGBColor, Layout::kInterleaved4, {0, 0, 6, 8}, {0, 0, 6, 8}, 4, 2},
    {"bounds away from the origin, part of them",
     kModeRGBColor,
     Layout::kPlanar,
     {10, 20, 16, 28},
     {11, 22, 15, 27},
     3,
     4},
    {"off the top and left", kModeRGBColor, Layout::kInterleaved3, {0, 0, 6, 8}, {0, 0, 6, 8}, -2, -3},
    {"off the bottom and right", kModeGrayScale, Layout::kPlanar, {0, 0, 6, 8}, {0, 0, 6, 8}, 17, 20},
    {"a source rectangle beyond the bounds", kModeRGBColor, Layout::kPlanar, {0, 0, 6, 8}, {-2, -2, 8, 10}, 5, 5},
    {"an empty source rectangle", kModeRGBColor, Layout::kPlanar, {0, 0, 6, 8}, {3, 3, 3, 6}, 0, 0},
#ifdef _WIN32
    {"the context's clip", kModeRGBColor, Layout::kInterleaved3, {0, 0, 12, 16}, {0, 0, 12, 16}, 1, 1, {2, 3, 9, 10}},
#endif
    {"a mode it cannot show",
     kModeCMYKColor,
     Layout::kPlanar,
     {0, 0, 6, 8},
     {0, 0, 6, 8},
     0,
     0,
     {0, 0, kHeight, kWidth},
     kFilterBadParameters},
    {"a map without pixels",
     kModeRGBColor,
     Layout::kPlanar,
     {0, 0, 6, 8},
     {0, 0, 6, 8},
     0,
     0,
     {0, 0, kHeight, kWidth},
     kFilterBadParameters,
     true},
    {"no platform context",
     kModeRGBColor,
     Layout::kPlanar,
     {0, 0, 6, 8},
     {0, 0, 6, 8},
     0,
     0,
     {0, 0, kHeight, kWidth},
     kFilterBadParameters,
     false,
     true},
};

// The map's bytes, every sample placed as the layout's steps say; bytes between them hold 0xEE.
PSPixelMap MakeMap(const Case& c, std::vector<std::uint8_t>& bytes) {
    PSPixelMap map{};
    map.version = kPixelMapVersion;
    map.bounds = c.bounds;
    map.imageMode = c.mode;
    const std::int32_t w = c.bounds.right - c.bounds.left, h = c.bounds.bottom - c.bounds.top;
    const int planes = c.mode == kModeGrayScale ? 1 : 3;
    switch (c.layout) {
        case Layout::kPlanar: map.colBytes = 1, map.rowBytes = w, map.planeBytes = w * h; break;
        case Layout::kInterleaved3: map.colBytes = 3, map.rowBytes = w * 3 + 5, map.planeBytes = 1; break;
        case Layout::kInterleaved4: map.colBytes = 4, map.rowBytes = w * 4, map.planeBytes = 1; break;
    }
    bytes.assign(static_cast<std::size_t>(map.rowBytes * h + map.planeBytes * planes + 8), 0xEE);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            for (int p = 0; p < planes; ++p)
                bytes[static_cast<std::size_t>(y * map.rowBytes + x * map.colBytes + p * map.planeBytes)] =
                    Sample(c.bounds.left + x, c.bounds.top + y, p);
    map.baseAddr = c.noPixels ? nullptr : bytes.data();
    return map;
}

bool Inside(const Rect32& r, std::int32_t y, std::int32_t x) {
    return y >= r.top && y < r.bottom && x >= r.left && x < r.right;
}

// What the destination pixel (row, column) must hold after the case.
std::uint32_t Expected(const Case& c, std::int32_t row, std::int32_t column, bool clipped) {
    if (c.result != kNoErr) return kMarker;
    if (clipped && !Inside(c.clip, row, column)) return kMarker;
    const std::int32_t x = column - c.column + c.source.left, y = row - c.row + c.source.top;
    if (!Inside(c.source, y, x) || !Inside(c.bounds, y, x)) return kMarker;
    if (c.mode == kModeGrayScale) return Sample(x, y, 0) * 0x010101u;
    return std::uint32_t{Sample(x, y, 0)} << 16 | std::uint32_t{Sample(x, y, 1)} << 8 | Sample(x, y, 2);
}

// Draws the case into a new destination filled with the marker; the pixels as 0xRRGGBB, row by row.
OSErr Draw(const Case& c, std::vector<std::uint32_t>& pixels, bool& clipped) {
    std::vector<std::uint8_t> bytes;
    const PSPixelMap map = MakeMap(c, bytes);
    pixels.assign(static_cast<std::size_t>(kWidth * kHeight), kMarker);
#ifdef _WIN32
    clipped = true;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc == nullptr || bitmap == nullptr) {
        std::printf("no memory device context\n");
        std::exit(1);
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* dib = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < pixels.size(); ++i) dib[i] = kMarker;  // 0x00RRGGBB is a DIB's BGRA
    IntersectClipRect(dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    const OSErr result =
        orbivane::host::HostDisplayPixels(&map, &c.source, c.row, c.column, c.noContext ? nullptr : dc);
    GdiFlush();
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = dib[i] & 0xFFFFFFu;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return result;
#else
    clipped = false;
    DisplaySurface surface{pixels.data(), kWidth, kHeight, kWidth * 4};
    const OSErr result =
        orbivane::host::HostDisplayPixels(&map, &c.source, c.row, c.column, c.noContext ? nullptr : &surface);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFFu;
    return result;
#endif
}

}  // namespace

int main() {
    int failed = 0;
    for (const Case& c : kCases) {
        std::vector<std::uint32_t> pixels;
        bool clipped = false;
        const OSErr result = Draw(c, pixels, clipped);
        int wrong = 0, drawn = 0;
        std::int32_t firstRow = -1, firstColumn = -1;
        for (std::int32_t row = 0; row < kHeight; ++row)
            for (std::int32_t column = 0; column < kWidth; ++column) {
                const std::uint32_t want = Expected(c, row, column, clipped);
                drawn += want != kMarker;
                if (pixels[static_cast<std::size_t>(row * kWidth + column)] == want) continue;
                if (wrong++ == 0) firstRow = row, firstColumn = column;
            }
        if (result != c.result || wrong > 0) {
            ++failed;
            std::printf("%s: FAILED: result %d (want %d), %d pixels wrong", c.name, result, c.result, wrong);
            if (wrong > 0)
                std::printf(", the first at row %d, column %d: #%06x, not #%06x", firstRow, firstColumn,
                            pixels[static_cast<std::size_t>(firstRow * kWidth + firstColumn)],
                            Expected(c, firstRow, firstColumn, clipped));
            std::printf("\n");
        } else {
            std::printf("%s: ok (%d pixels drawn, result %d)\n", c.name, drawn, result);
        }
    }
    return failed == 0 ? 0 : 1;
}
