// The map projections' geometry: each inverse undoes its forward form, and
// each map covers the part of the plane its form says.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "procgen/map_projection.h"

namespace orbivane {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::array<double, 3> DirectionOf(double lambda, double phi) {
    return {-std::sin(lambda) * std::cos(phi), std::sin(phi), std::cos(lambda) * std::cos(phi)};
}

double AngleBetween(const std::array<float, 3>& a, const std::array<double, 3>& b) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double cross = std::hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    return std::atan2(cross, dot);
}

MapProjection Projection(int i) { return static_cast<MapProjection>(i); }

// On a grid of longitudes and latitudes, the direction through each one's
// plane point is its own (within the float direction's rounding: 2e-6
// radians, a hundredth of a pixel of a 16k map), and the plane point lies in the map's width.
TEST(MapProjection, InverseUndoesForward) {
    for (int i = 0; i < kMapProjectionCount; ++i) {
        const MapProjection p = Projection(i);
        double worst = 0;
        int shown = 0;
        for (int lon = -179; lon <= 179; lon += 2) {
            for (int lat = -89; lat <= 89; lat += 2) {
                const double lambda = lon * kPi / 180, phi = lat * kPi / 180;
                double u = 0, v = 0;
                if (!ProjectionPlanePoint(p, lambda, phi, u, v)) continue;
                ++shown;
                std::array<float, 3> d{};
                ASSERT_TRUE(ProjectionDirection(p, u, v, d))
                    << kMapProjectionNames[i] << " " << lon << ", " << lat << " at " << u << ", " << v;
                EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 1.0, 1e-6);
                worst = std::max(worst, AngleBetween(d, DirectionOf(lambda, phi)));
                // The azimuthal maps beyond the square run past the edges.
                const bool bounded = p != MapProjection::Stereographic && p != MapProjection::Gnomonic;
                if (bounded) {
                    EXPECT_LE(std::fabs(u), 1.0 + 1e-9) << kMapProjectionNames[i];
                }
            }
        }
        EXPECT_LT(worst, 2e-6) << kMapProjectionNames[i];
        // The hemisphere maps show half the grid, the others all of it.
        const int grid = 180 * 90;
        const bool half = p == MapProjection::Orthographic || p == MapProjection::Gnomonic;
        EXPECT_EQ(shown, half ? grid / 2 : grid) << kMapProjectionNames[i];
    }
}

// The centre is longitude 0, latitude 0, and a step east and north goes right and up.
TEST(MapProjection, CentreAndOrientation) {
    for (int i = 0; i < kMapProjectionCount; ++i) {
        const MapProjection p = Projection(i);
        std::array<float, 3> d{};
        ASSERT_TRUE(ProjectionDirection(p, 0.0f, 0.0f, d)) << kMapProjectionNames[i];
        EXPECT_LT(AngleBetween(d, DirectionOf(0, 0)), 1e-6) << kMapProjectionNames[i];
        double u = 0, v = 0;
        // The equator and the central meridian are straight through the
        // centre, but for the conical map's curved parallels and the
        // icosahedral net's slanting edges.
        const bool straight = p != MapProjection::Conical && p != MapProjection::Icosahedral;
        ASSERT_TRUE(ProjectionPlanePoint(p, 0.1, 0.0, u, v));
        EXPECT_GT(u, 0.0) << kMapProjectionNames[i];
        if (straight) {
            EXPECT_NEAR(v, 0.0, 1e-12) << kMapProjectionNames[i];
        }
        ASSERT_TRUE(ProjectionPlanePoint(p, 0.0, 0.1, u, v));
        EXPECT_GT(v, 0.0) << kMapProjectionNames[i];
        if (straight) {
            EXPECT_NEAR(u, 0.0, 1e-12) << kMapProjectionNames[i];
        }
    }
}

// The map's outside: every plane point the inverse gives a direction for
// maps back to itself, the points inside cover the map's known area, and the
// projections whose map reaches every plane point have no outside.
TEST(MapProjection, OutsideIsWhereTheFormHasNoPoint) {
    const double side = 4.0 / 11.0;
    const double n = (std::cos(kPi / 6) - std::cos(kPi / 3)) / (kPi / 6), g = std::cos(kPi / 6) / n + kPi / 6;
    const double coneScale = g - (g + kPi / 2) * std::cos(n * kPi);  // the fan's top, its highest point
    struct Case {
        MapProjection p;
        double area;  // of the map in the plane; 0: the whole test rectangle
    };
    const Case cases[] = {
        {MapProjection::Equirectangular, 2.0},
        {MapProjection::Mercator, 0},
        {MapProjection::Peters, 8 / kPi},
        {MapProjection::Mollweide, kPi / 2},
        {MapProjection::Sinusoidal, 4 / kPi},
        {MapProjection::Orthographic, kPi},
        {MapProjection::Stereographic, 0},
        {MapProjection::Gnomonic, 0},
        {MapProjection::Azimuthal, kPi},
        {MapProjection::Icosahedral, 20 * std::sqrt(3.0) / 4 * side * side},
        {MapProjection::Conical,
         n * kPi * ((g + kPi / 2) * (g + kPi / 2) - (g - kPi / 2) * (g - kPi / 2)) / (coneScale * coneScale)},
    };
    static_assert(std::size(cases) == kMapProjectionCount);
    // Every u a map's pixels have, and v as far as a map three times as high as wide.
    constexpr int kSteps = 400;
    constexpr double kHigh = 1.5, kCellU = 2.0 / kSteps, kCellV = 2 * kHigh / (3 * kSteps);
    for (const Case& c : cases) {
        int inside = 0;
        double worst = 0;
        for (int j = 0; j < 3 * kSteps; ++j) {
            for (int i = 0; i < kSteps; ++i) {
                const double u = -1 + (i + 0.5) * kCellU, v = -kHigh + (j + 0.5) * kCellV;
                std::array<float, 3> d{};
                if (!ProjectionDirection(c.p, u, v, d)) continue;
                ++inside;
                const double lambda = std::atan2(-d[0], d[2]), phi = std::asin(std::clamp(d[1], -1.0f, 1.0f));
                double u2 = 0, v2 = 0;
                ASSERT_TRUE(ProjectionPlanePoint(c.p, lambda, phi, u2, v2)) << MapProjectionName(c.p);
                worst = std::max(worst, std::hypot(u2 - u, v2 - v));
            }
        }
        const double area = inside * kCellU * kCellV;
        const double expected = c.area > 0 ? c.area : 2 * 2 * kHigh;
        EXPECT_NEAR(area, expected, 0.01 * expected) << MapProjectionName(c.p);
        EXPECT_EQ(ProjectionHasOutside(c.p), c.area > 0) << MapProjectionName(c.p);
        // The float direction's rounding, stretched where the maps stretch
        // (near the conical map's south pole, the mercator's top and
        // bottom): below a pixel of a map 16384 wide, 1.2e-4.
        EXPECT_LT(worst, 1e-4) << MapProjectionName(c.p);
    }
}

// Names and numbers agree, and a name that is none is refused.
TEST(MapProjection, Names) {
    for (int i = 0; i < kMapProjectionCount; ++i) {
        MapProjection p{};
        ASSERT_TRUE(MapProjectionFromName(kMapProjectionNames[i], p));
        EXPECT_EQ(static_cast<int>(p), i);
        EXPECT_STREQ(MapProjectionName(p), kMapProjectionNames[i]);
    }
    MapProjection p = MapProjection::Conical;
    EXPECT_FALSE(MapProjectionFromName("Mollweide", p));
    EXPECT_FALSE(MapProjectionFromName("", p));
    EXPECT_EQ(p, MapProjection::Conical);
    EXPECT_EQ(MapProjectionName(static_cast<MapProjection>(kMapProjectionCount)), nullptr);
}

}  // namespace
}  // namespace orbivane
