// Map renders in the projections: each shows the planet the equirectangular
// map of the same settings shows, at the longitude and latitude of each
// pixel, and marks the pixels outside its map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "procgen/map_projection.h"
#include "render/shading/pixel_cell.h"
#include "tests/render/render_harness.h"

namespace orbivane {
namespace {

using testing::DefaultSettings;
using testing::Render;
using testing::Rendered;
using testing::RenderOptions;

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kWidth = 192, kHeight = 128;

struct LonLat {
    double lambda, phi;
};

// From an east, north, toward-the-viewer direction at (0, 0).
LonLat FromView(double east, double north, double front) {
    return {std::atan2(east, front), std::asin(std::clamp(north / std::hypot(east, north, front), -1.0, 1.0))};
}

// The inverse forms, written here from the forward ones: the longitude and
// latitude at plane point (u, v), or none outside the map.
std::optional<LonLat> Inverse(MapProjection p, double u, double v) {
    const double rho2 = u * u + v * v, rho = std::sqrt(rho2);
    switch (p) {
        case MapProjection::Mercator: return LonLat{kPi * u, 2 * std::atan(std::exp(kPi * v)) - kPi / 2};
        case MapProjection::Peters:
            if (std::fabs(kPi * v / 2) > 1) return std::nullopt;
            return LonLat{kPi * u, std::asin(kPi * v / 2)};
        case MapProjection::Mollweide: {
            if (std::fabs(2 * v) > 1) return std::nullopt;
            const double theta = std::asin(2 * v);
            if (std::fabs(u) > std::cos(theta)) return std::nullopt;
            return LonLat{kPi * u / std::cos(theta), std::asin((2 * theta + std::sin(2 * theta)) / kPi)};
        }
        case MapProjection::Sinusoidal:
            if (std::fabs(v) > 0.5 || std::fabs(u) > std::cos(kPi * v)) return std::nullopt;
            return LonLat{kPi * u / std::cos(kPi * v), kPi * v};
        case MapProjection::Orthographic:
            if (rho2 > 1) return std::nullopt;
            return FromView(u, v, std::sqrt(1 - rho2));
        case MapProjection::Stereographic: {
            const double c = 2 * std::atan(rho);  // rho = tan(c / 2)
            return rho == 0 ? LonLat{0, 0} : FromView(u / rho * std::sin(c), v / rho * std::sin(c), std::cos(c));
        }
        case MapProjection::Gnomonic: return FromView(u, v, 1);
        case MapProjection::Azimuthal: {
            if (rho > 1) return std::nullopt;
            const double c = 2 * std::asin(rho);  // rho = sin(c / 2)
            return rho == 0 ? LonLat{0, 0} : FromView(u / rho * std::sin(c), v / rho * std::sin(c), std::cos(c));
        }
        case MapProjection::Conical: {
            const double phi1 = kPi / 6, phi2 = kPi / 3;
            const double n = (std::cos(phi1) - std::cos(phi2)) / (phi2 - phi1), g = std::cos(phi1) / n + phi1;
            const double scale = g - (g + kPi / 2) * std::cos(n * kPi);
            const double x = u * scale, dy = g - v * scale;
            const LonLat at{std::atan2(x, dy) / n, g - std::hypot(x, dy)};
            if (std::fabs(at.lambda) > kPi || std::fabs(at.phi) > kPi / 2) return std::nullopt;
            return at;
        }
        default: {
            // The icosahedral net's faces: the geometry's own inverse, which
            // its tests hold to the forward form.
            std::array<float, 3> d{};
            if (!ProjectionDirection(p, u, v, d)) return std::nullopt;
            return FromView(-d[0], d[1], d[2]);
        }
    }
}

// Bilinear sample of the equirectangular map at a longitude and latitude.
double Sample(const Rendered& map, LonLat at, int c) {
    const double x = (at.lambda / (2 * kPi) + 0.5) * map.width - 0.5;
    const double y = std::clamp((0.5 - at.phi / kPi) * map.height - 0.5, 0.0, map.height - 1.0);
    const auto x0 = static_cast<std::int32_t>(std::floor(x)), y0 = static_cast<std::int32_t>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const auto value = [&](std::int32_t i, std::int32_t j) {
        return map.At((i % map.width + map.width) % map.width, std::min(j, map.height - 1), c);
    };
    return (value(x0, y0) * (1 - fx) + value(x0 + 1, y0) * fx) * (1 - fy) +
           (value(x0, y0 + 1) * (1 - fx) + value(x0 + 1, y0 + 1) * fx) * fy;
}

PlanetSettings MapColour() {
    PlanetSettings s = DefaultSettings(kWidth, kHeight);
    s.OutputMode = 4;  // map colour: land, sea and ice, no clouds
    return s;
}

// Each projection's map shows, pixel by pixel, the colour the equirectangular
// map of the same seed shows at the pixel's longitude and latitude: the mean
// difference stays below that of neighbouring pixels of the equirectangular
// map (what sampling between its pixels can differ by), and is less than
// half that of the map sampled at the mirrored longitude. The pixels outside
// each map are exactly those the inverse has no point for.
TEST(MapProjectionRender, EachProjectionShowsTheEquirectangularMapsPlanet) {
    // The equirectangular map over the same area (stretched to it), so that
    // both have the same detail.
    const Rendered reference = Render(MapColour(), kWidth, kHeight);
    double neighbours = 0;
    for (std::int32_t y = 0; y < reference.height; ++y)
        for (std::int32_t x = 0; x + 1 < reference.width; ++x)
            for (int c = 0; c < 3; ++c) neighbours += std::fabs(reference.At(x, y, c) - reference.At(x + 1, y, c));
    neighbours /= 3.0 * reference.height * (reference.width - 1);

    for (int i = 1; i < kMapProjectionCount; ++i) {
        const auto p = static_cast<MapProjection>(i);
        RenderOptions options;
        options.mapProjection = i;
        const Rendered map = Render(MapColour(), kWidth, kHeight, options);
        double same = 0, mirrored = 0;
        std::size_t count = 0, outside = 0, misplaced = 0;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const double u = (x + 0.5) / kWidth * 2 - 1, v = (1 - (y + 0.5) / kHeight * 2) * kHeight / kWidth;
                const std::optional<LonLat> at = Inverse(p, u, v);
                const bool marked = map.words[static_cast<std::size_t>((y * kWidth + x) * 4 + 3)] == kOutsideMap;
                // Pixels on the rim, where float and double steps can disagree, are left out.
                const bool rim = Inverse(p, u * (1 + 1e-4), v * (1 + 1e-4)).has_value() !=
                                 Inverse(p, u * (1 - 1e-4), v * (1 - 1e-4)).has_value();
                if (!rim && marked == at.has_value()) ++misplaced;
                if (!at) {
                    ++outside;
                    continue;
                }
                if (marked) continue;
                for (int c = 0; c < 3; ++c) {
                    same += std::fabs(map.At(x, y, c) - Sample(reference, *at, c));
                    mirrored += std::fabs(map.At(x, y, c) - Sample(reference, {-at->lambda, at->phi}, c));
                }
                count += 3;
            }
        }
        ASSERT_GT(count, 0u) << MapProjectionName(p);
        same /= static_cast<double>(count);
        mirrored /= static_cast<double>(count);
        EXPECT_EQ(misplaced, 0u) << MapProjectionName(p);
        EXPECT_EQ(outside > 0, ProjectionHasOutside(p) && p != MapProjection::Mercator) << MapProjectionName(p);
        EXPECT_LT(same, neighbours) << MapProjectionName(p) << ": mirrored " << mirrored;
        EXPECT_GT(mirrored, 2 * same) << MapProjectionName(p);
    }
}

// A graticule every 30 degrees, over the equirectangular map, a cube face and
// each projection: the pixels it changes lie within a pixel's step of a line
// of longitude or latitude (a multiple of 30 degrees), each half way to white
// from its colour without the graticule; every other pixel keeps its bits;
// meridians stop at 60 degrees, short of the poles.
TEST(MapProjectionRender, TheGraticuleLiesOnTheLinesOfLongitudeAndLatitude) {
    for (int i = -1; i < kMapProjectionCount; ++i) {
        const bool cube = i < 0;
        const auto p = static_cast<MapProjection>(cube ? 0 : i);
        const std::int32_t width = cube ? 64 : kWidth, height = cube ? 64 : kHeight;
        SCOPED_TRACE(cube ? "cube face +z" : MapProjectionName(p));
        RenderOptions plain;
        plain.mapProjection = cube ? 0 : i;
        plain.cubeFace = cube ? 5 : 0;
        RenderOptions lined = plain;
        lined.graticuleDegrees = 30;
        PlanetSettings s = MapColour();
        ResetTransientFields(s, Rect32{0, 0, height, width});
        s.OutputMode = 4;
        const Rendered without = Render(s, width, height, plain), with = Render(s, width, height, lined);
        // The longitude and latitude (degrees) of a pixel's centre, by the
        // inverse forms (the cube's +z face: x east, y down).
        const auto at = [&](double x, double y) -> std::optional<LonLat> {
            if (cube) {
                const double sc = 2 * (x + 0.5) / width - 1, tc = 2 * (y + 0.5) / height - 1;
                return FromView(sc, -tc, 1);
            }
            if (p == MapProjection::Equirectangular)
                return LonLat{((x + 0.5) / width - 0.5) * 2 * kPi, (0.5 - (y + 0.5) / height) * kPi};
            return Inverse(p, (x + 0.5) / width * 2 - 1, (1 - (y + 0.5) / height * 2) * height / width);
        };
        std::size_t changed = 0, far = 0, polar = 0, unlike = 0;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                bool same = true;
                for (int c = 0; c < 3; ++c) same = same && with.At(x, y, c) == without.At(x, y, c);
                if (same) continue;
                ++changed;
                for (int c = 0; c < 3; ++c) {
                    const double expected = without.At(x, y, c) + (1 - without.At(x, y, c)) / 2;
                    if (std::fabs(with.At(x, y, c) - expected) > 1e-6) ++unlike;
                }
                const std::optional<LonLat> here = at(x, y), right = at(x + 1, y), below = at(x, y + 1);
                ASSERT_TRUE(here.has_value()) << x << ", " << y;
                // How far the pixel's centre lies from the nearest line, against a pixel's step.
                const auto off = [](double radians) {
                    const double d = radians * 180 / kPi / 30;
                    return std::fabs(d - std::round(d)) * 30;
                };
                double stepLon = 0, stepLat = 0;
                for (const std::optional<LonLat>& n : {right, below}) {
                    if (!n) continue;
                    stepLon = std::max(stepLon, std::fabs(std::remainder(n->lambda - here->lambda, 2 * kPi)));
                    stepLat = std::max(stepLat, std::fabs(n->phi - here->phi));
                }
                const bool nearParallel = off(here->phi) <= stepLat * 180 / kPi * 1.01 + 1e-3;
                const bool nearMeridian = off(here->lambda) <= stepLon * 180 / kPi * 1.01 + 1e-3;
                if (!nearParallel && !nearMeridian) ++far;
                if (!nearParallel && std::fabs(here->phi) > (60 + stepLat * 180 / kPi + 1e-3) * kPi / 180) ++polar;
            }
        }
        EXPECT_GT(changed, static_cast<std::size_t>(width)) << "a line at least a map wide";
        EXPECT_LT(changed, static_cast<std::size_t>(width * height / 4));
        EXPECT_EQ(far, 0u);
        EXPECT_EQ(polar, 0u);
        EXPECT_EQ(unlike, 0u);
    }
}

}  // namespace
}  // namespace orbivane
