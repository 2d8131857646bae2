// Map renders as cube-map faces: oriented as OpenGL's cube maps, meeting
// without a seam, and showing what the equirectangular map shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "tests/render/render_harness.h"

namespace orbivane {
namespace {

using testing::DefaultSettings;
using testing::Render;
using testing::Rendered;
using testing::RenderOptions;

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kFace = 48;

struct Direction {
    double x, y, z;
};

// OpenGL's cube-map lookup: the face a direction selects (1..6 for +x, -x,
// +y, -y, +z, -z) and the texel it falls in, from the major-axis table.
struct Texel {
    int face;
    std::int32_t i, j;
};

Texel Lookup(Direction r, std::int32_t n) {
    const double ax = std::fabs(r.x), ay = std::fabs(r.y), az = std::fabs(r.z);
    int face;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = r.x > 0 ? 1 : 2, sc = r.x > 0 ? -r.z : r.z, tc = -r.y, ma = ax;
    } else if (ay >= az) {
        face = r.y > 0 ? 3 : 4, sc = r.x, tc = r.y > 0 ? r.z : -r.z, ma = ay;
    } else {
        face = r.z > 0 ? 5 : 6, sc = r.z > 0 ? r.x : -r.x, tc = -r.y, ma = az;
    }
    const double s = (sc / ma + 1.0) / 2.0, t = (tc / ma + 1.0) / 2.0;
    const auto index = [n](double c) { return std::clamp(static_cast<std::int32_t>(c * n), 0, n - 1); };
    return {face, index(s), index(t)};
}

// The inverse: the direction through face coordinates s, t (the same table solved for r).
Direction Through(int face, double s, double t) {
    const double sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
        case 1: return {1, -tc, -sc};
        case 2: return {-1, -tc, sc};
        case 3: return {sc, 1, tc};
        case 4: return {sc, -1, -tc};
        case 5: return {sc, -tc, 1};
        default: return {-sc, -tc, -1};
    }
}

struct Cube {
    std::array<Rendered, 6> faces;
    double At(const Texel& t, int c) const { return faces[static_cast<std::size_t>(t.face - 1)].At(t.i, t.j, c); }
};

Cube RenderCube(const PlanetSettings& s) {
    Cube cube;
    for (int face = 1; face <= 6; ++face) {
        RenderOptions options;
        options.cubeFace = face;
        cube.faces[static_cast<std::size_t>(face - 1)] = Render(s, kFace, kFace, options);
    }
    return cube;
}

double Difference(const Cube& cube, const Texel& a, const Texel& b) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d += std::fabs(cube.At(a, c) - cube.At(b, c));
    return d / 3;
}

PlanetSettings Albedo() {
    PlanetSettings s = DefaultSettings(kFace, kFace);
    s.OutputMode = 4;  // map colour: land, sea and ice, no clouds
    return s;
}

// Along each of the 12 edges, a texel and its neighbour across the edge
// differ no more than a texel and its neighbour inward on the same face (the
// planet changes from place to place, so the measure is taken along the same
// edge), and the faces meet as OpenGL's lookup puts them together. Which way
// round each face lies is the next test's.
TEST(CubeFace, AdjacentFacesMeetWithoutASeam) {
    // The default planet's cloud density: the relief changes so much from
    // texel to texel at this size that half a texel along the edge would
    // swamp any measure; the clouds change gently.
    PlanetSettings clouds = DefaultSettings(kFace, kFace);
    ResetSettings(clouds);
    clouds.OutputMode = 9;
    const Cube cube = RenderCube(clouds);
    struct Sums {
        double across = 0, inward = 0;
    };
    std::map<std::pair<int, int>, Sums> edges;
    for (int face = 1; face <= 6; ++face)
        for (int side = 0; side < 4; ++side)
            for (std::int32_t k = 0; k < kFace; ++k) {
                // Half a texel past the edge, looked up: a texel at another face's edge.
                const double along = (k + 0.5) / kFace, past = side % 2 == 0 ? -0.5 / kFace : 1 + 0.5 / kFace;
                const double s = side < 2 ? past : along, t = side < 2 ? along : past;
                const Texel across = Lookup(Through(face, s, t), kFace);
                ASSERT_NE(across.face, face);
                ASSERT_TRUE(across.i == 0 || across.j == 0 || across.i == kFace - 1 || across.j == kFace - 1);
                const std::int32_t edge = side % 2 == 0 ? 0 : kFace - 1, in = side % 2 == 0 ? 1 : kFace - 2;
                const Texel here = side < 2 ? Texel{face, edge, k} : Texel{face, k, edge};
                const Texel inward = side < 2 ? Texel{face, in, k} : Texel{face, k, in};
                Sums& sums = edges[{std::min(face, across.face), std::max(face, across.face)}];
                sums.across += Difference(cube, here, across);
                sums.inward += Difference(cube, here, inward);
            }
    ASSERT_EQ(edges.size(), 12u);
    for (const auto& [faces, sums] : edges) {
        EXPECT_LE(sums.across, 1.25 * sums.inward) << "faces " << faces.first << " and " << faces.second
                                                   << ": across the edge " << sums.across << ", inward " << sums.inward;
    }
}

// Bilinear sample of an equirectangular map (longitude 0 in the middle, east
// to the right, north up) at the direction r, where +x is 90 degrees east and
// +y north; `mirrored` swaps east and west.
double SampleMap(const Rendered& map, Direction r, int c, bool mirrored) {
    const double length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    const double longitude = std::atan2(mirrored ? -r.x : r.x, r.z), latitude = std::asin(r.y / length);
    const double x = (longitude / (2 * kPi) + 0.5) * map.width - 0.5;
    const double y = std::clamp((0.5 - latitude / kPi) * map.height - 0.5, 0.0, map.height - 1.0);
    const auto x0 = static_cast<std::int32_t>(std::floor(x)), y0 = static_cast<std::int32_t>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](std::int32_t i, std::int32_t j) {
        return map.At((i % map.width + map.width) % map.width, std::min(j, map.height - 1), c);
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// A direction looked up in the cube shows the colour the equirectangular map
// four faces wide shows at that direction, within the error of sampling
// between texels; the mirror image does not.
TEST(CubeFace, ADirectionShowsWhatTheEquirectangularMapShows) {
    const Cube cube = RenderCube(Albedo());
    PlanetSettings s = DefaultSettings(4 * kFace, 2 * kFace);
    s.OutputMode = 4;
    const Rendered map = Render(s, 4 * kFace, 2 * kFace);
    double neighbours = 0;
    for (std::int32_t y = 0; y < map.height; ++y)
        for (std::int32_t x = 0; x + 1 < map.width; ++x)
            for (int c = 0; c < 3; ++c) neighbours += std::fabs(map.At(x, y, c) - map.At(x + 1, y, c));
    neighbours /= 3.0 * map.height * (map.width - 1);

    double same = 0, mirrored = 0;
    std::size_t count = 0;
    for (int face = 1; face <= 6; ++face)
        for (std::int32_t j = 0; j < kFace; j += 3)
            for (std::int32_t i = 0; i < kFace; i += 3) {
                const Direction r = Through(face, (i + 0.5) / kFace, (j + 0.5) / kFace);
                for (int c = 0; c < 3; ++c) {
                    const double texel = cube.At({face, i, j}, c);
                    same += std::fabs(texel - SampleMap(map, r, c, false));
                    mirrored += std::fabs(texel - SampleMap(map, r, c, true));
                }
                count += 3;
            }
    same /= static_cast<double>(count);
    mirrored /= static_cast<double>(count);
    EXPECT_LT(same, neighbours) << "mirrored " << mirrored;
    EXPECT_GT(mirrored, 2 * same);
}

}  // namespace
}  // namespace orbivane
