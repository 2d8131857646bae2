// Test helper: settings files of older versions, built word by word.
#pragma once

#include <cstdint>
#include <vector>

namespace orbivane::testing {

struct Words {
    std::vector<std::uint8_t> bytes;
    Words& operator<<(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<std::uint8_t>(u >> s));
        return *this;
    }
    Words& Colour(std::int32_t r, std::int32_t g, std::int32_t b) { return *this << r << g << b; }
    Words& Raw(std::size_t n, std::uint8_t value) {
        bytes.insert(bytes.end(), n, value);
        return *this;
    }
};

// The words every version starts with: colours, 15 levels, 5 levels, cloud colour twice.
inline Words Common(std::int32_t version) {
    Words w;
    w << version;
    w.Colour(1000, 2000, 3000).Colour(4000, 5000, 6000).Colour(7000, 8000, 9000);
    // AirDepth .. Desert
    for (std::int32_t v : {30, 40, 60, 70, 80, 45, 3, 25, 6, 55, 44, 1, 0, 65, 20}) w << v;
    // CraterCount, CraterSize, CraterTexture, CloudEdges, SpareLevel2
    for (std::int32_t v : {12, 34, 56, 78, 9}) w << v;
    w.Colour(111, 222, 333).Colour(60000, 61000, 62000);
    return w;
}

// A whole version-14 file: it has no desert, ice or city colour.
inline Words Version14() {
    Words w = Common(14);
    w.Colour(5, 6, 7) << 22 << 33 << 1 << 11 << 1 << 44 << 55 << 1 << 66 << 77;
    w << 50 << -50 << 27 << 0 << -100 << 0 << 1234 << 88;
    return w;
}

// A version-22 file with an old raw thumbnail of 64 x 64 RGB bytes, all `value`.
inline Words Version22WithRawThumbnail(std::uint8_t value = 0x7F) {
    Words w = Common(22);
    w.Colour(5, 6, 7) << 22 << 33 << 1 << 3 << 1 << 44 << 55 << 1 << 66 << 77;
    w << 50 << -50 << 27 << 0 << -100 << 0 << 1234 << 88 << 1 << 3;
    w.Colour(100, 200, 300).Colour(400, 500, 600);
    w << 1 << 64 << 5;
    w.Raw(64 * 64 * 3, value);
    return w;
}

}  // namespace orbivane::testing
