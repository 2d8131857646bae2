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

}  // namespace
}  // namespace orbivane
