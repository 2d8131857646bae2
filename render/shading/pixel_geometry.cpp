#include "render/shading/pixel_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "procgen/cube_face.h"
#include "procgen/exact_math.h"
#include "procgen/map_projection.h"

namespace orbivane {
namespace {

constexpr float kPi = 3.141592653f;

}  // namespace

MapColumn EquirectangularColumn(const TileSetup& setup, float u) {
    const float st = (u + 0.5f) / setup.imageWidth;
    const float lambda = (st - 0.5f) * 2.0f * kPi;
    MapColumn column{0.0f, 0.0f};
    exact::SinCosF(lambda, column.sine, column.cosine);
    return column;
}

MapRow EquirectangularRow(const TileSetup& setup, float v) {
    const float tt = (v + 0.5f) / setup.imageHeight;
    const float py = exact::SinF(kPi * (0.5f - tt));
    return {py, std::sqrt(std::max(0.0f, 1.0f - py * py))};
}

namespace {

// The map-frame point (before the axis rotation) of position (u, v) of the
// equirectangular map the tile draws or, for a cube face, matches.
Vec3f EquirectangularPoint(const TileSetup& setup, float u, float v) {
    return EquirectangularPointOf(EquirectangularColumn(setup, u), EquirectangularRow(setup, v));
}

// The map-frame point of position (u, v) of the tile's cube face. The map
// frame has y north and z at longitude 0 with x to the west; the cube's frame
// is right-handed with x at longitude 90 east, so x changes sign.
Vec3f CubeFacePoint(const TileSetup& setup, float u, float v) {
    const Vec3f r = CubeFaceDirection(setup.cubeFace, (u + 0.5f) / setup.faceSize, (v + 0.5f) / setup.faceSize);
    return Normalised(Vec3f{-r.x, r.y, r.z});
}

// The map-frame point of position (u, v) of the projection's map over the
// selection, through the plane point of the pixel's centre; false outside the map.
bool ProjectedPoint(const TileSetup& setup, float u, float v, Vec3f& q) {
    const double width = setup.imageWidth, height = setup.imageHeight;
    const double planeU = (static_cast<double>(u) + 0.5) / width * 2.0 - 1.0;
    const double planeV = (1.0 - (static_cast<double>(v) + 0.5) / height * 2.0) * height / width;
    std::array<float, 3> d{};
    if (!ProjectionDirection(static_cast<MapProjection>(setup.projection), planeU, planeV, d)) return false;
    q = {d[0], d[1], d[2]};
    return true;
}

// The map-frame point of position (u, v) of whatever map the tile draws; false
// outside a projection's map.
bool MapFramePoint(const TileSetup& setup, float u, float v, Vec3f& q) {
    if (setup.cubeFace != 0) {
        q = CubeFacePoint(setup, u, v);
        return true;
    }
    if (setup.projection != 0) return ProjectedPoint(setup, u, v, q);
    q = EquirectangularPoint(setup, u, v);
    return true;
}

struct Degrees {
    float longitude, latitude;
};
Degrees LongitudeLatitude(const Vec3f& q) {
    constexpr float kToDegrees = 180.0f / kPi;
    return {exact::Atan2F(-q.x, q.z) * kToDegrees, exact::AsinF(std::clamp(q.y, -1.0f, 1.0f)) * kToDegrees};
}

}  // namespace

bool OnGraticule(const TileShading& s, float u, float v) {
    const TileSetup& setup = *s.setup;
    const float spacing = setup.graticule;
    Vec3f q{};
    if (!(spacing > 0.0f) || !MapFramePoint(setup, u, v, q)) return false;
    const Degrees here = LongitudeLatitude(q);
    const auto band = [spacing](float degrees) { return std::floor(degrees / spacing); };
    const float step = static_cast<float>(s.zoom);
    const float steps[2][2] = {{step, 0.0f}, {0.0f, step}};
    for (const auto& d : steps) {
        Vec3f r{};
        if (!MapFramePoint(setup, u + d[0], v + d[1], r)) continue;
        const Degrees there = LongitudeLatitude(r);
        if (band(here.latitude) != band(there.latitude)) return true;
        // Meridians end at the last parallel before each pole, where they
        // would crowd together; across the date line the longitude goes on
        // past 180 degrees.
        const float polar = 90.0f - spacing;
        if (std::fabs(here.latitude) >= polar || std::fabs(there.latitude) >= polar) continue;
        float beyond = there.longitude;
        if (beyond - here.longitude > 180.0f) beyond -= 360.0f;
        if (here.longitude - beyond > 180.0f) beyond += 360.0f;
        if (band(here.longitude) != band(beyond)) return true;
    }
    return false;
}

Vec3f CubeFaceDirection(int face, float s, float t) {
    const std::array<float, 3> r = CubeFaceAxes(face, s, t);
    return {r[0], r[1], r[2]};
}

Vec3f MapPoint(const TileShading& s, float u, float v) {
    const TileSetup& setup = *s.setup;
    Vec3f q{0.0f, 0.0f, 1.0f};
    if (setup.cubeFace != 0)
        q = CubeFacePoint(setup, u, v);
    else if (setup.projection != 0)
        ProjectedPoint(setup, u, v, q);
    else
        q = EquirectangularPoint(setup, u, v);
    return Transform(s.context->axisRotation, q);
}

namespace {

// The rest of a map pixel's geometry once its point is known.
inline void OnTheMap(PixelGeometry& g) {
    g.onPlanet = true;
    g.discCoverage = 1.0f;
    g.nx = g.p.x;
    g.ny = g.p.y;
}

}  // namespace

bool OnEquirectangularMap(const TileShading& s) { return s.map && s.setup->cubeFace == 0 && s.setup->projection == 0; }

void PlanMapColumns(const TileShading& s, std::int32_t left, int count, MapColumns& columns) {
    const TileSetup& setup = *s.setup;
    columns.left = left;
    columns.count = OnEquirectangularMap(s) ? std::min(count, MapColumns::kSize) : 0;
    for (int i = 0; i < columns.count; ++i) {
        const float u = static_cast<float>(s.zoom * (left + i) + s.context->request.panX);
        columns.point[i] = EquirectangularColumn(setup, u);
        if (s.perPixelLight)
            columns.lightStep[i] = EquirectangularColumn(setup, u + s.settings->LightDirection[0] * 0.01f);
    }
    exact::SinCosF(s.lightTilt, columns.tiltSine, columns.tiltCosine);
}

void EquirectangularGeometryRow(const TileShading& s, const MapColumns& columns, std::int32_t x0, std::int32_t y,
                                int count, PixelGeometry* g) {
    const TileSetup& setup = *s.setup;
    const float v = static_cast<float>(s.zoom * y + s.context->request.panY);
    const MapRow row = EquirectangularRow(setup, v);
    for (int i = 0; i < count; ++i) {
        const std::int32_t x = x0 + i;
        PixelGeometry& a = g[i];
        a.dx = static_cast<float>(std::int64_t{setup.centreX} - x);
        a.dy = static_cast<float>(std::int64_t{setup.centreY} - y);
        a.u = static_cast<float>(s.zoom * x + s.context->request.panX);
        a.v = v;
        a.p = Transform(s.context->axisRotation, EquirectangularPointOf(columns.point[x - columns.left], row));
        OnTheMap(a);
    }
}

void Geometry(const TileShading& s, std::int32_t x, std::int32_t y, PixelGeometry& g) {
    const TileSetup& setup = *s.setup;
    g.dx = static_cast<float>(std::int64_t{setup.centreX} - x);
    g.dy = static_cast<float>(std::int64_t{setup.centreY} - y);
    if (s.map) {
        g.u = static_cast<float>(s.zoom * x + s.context->request.panX);
        g.v = static_cast<float>(s.zoom * y + s.context->request.panY);
        Vec3f q{};
        if (setup.cubeFace == 0 && setup.projection != 0) {
            if (!ProjectedPoint(setup, g.u, g.v, q)) {
                // Outside the projection's map: nothing of the planet.
                g.onPlanet = false;
                g.p = {0.0f, 0.0f, 1.0f};
                g.discCoverage = 0.0f;
                g.nx = g.ny = 0.0f;
                return;
            }
            g.p = Transform(s.context->axisRotation, q);
        } else {
            g.p = MapPoint(s, g.u, g.v);
        }
        OnTheMap(g);
        return;
    }
    const float r = setup.radius;
    g.nx = g.dx / r;
    g.ny = g.dy / r;
    const float rho2 = g.nx * g.nx + g.ny * g.ny;
    const float t = 1.0f - rho2;
    g.u = g.v = 0.0f;
    if (t <= 0.0f) {
        g.onPlanet = false;
        g.p = {g.nx, g.ny, 0.0f};
        g.discCoverage = 0.0f;
        return;
    }
    g.onPlanet = true;
    g.p = {g.nx, g.ny, std::sqrt(t)};
    const float inner = 1.0f - 1.0f / r;
    g.discCoverage = rho2 > inner * inner ? 1.0f - (std::sqrt(rho2) - inner) * r : 1.0f;
}

namespace {

// p turned by lightTilt (whose sine and cosine are given) toward the
// map-frame point `step` a small step along the light's x and y.
Vec3f LightToward(const TileShading& s, const PixelGeometry& g, Vec3f step, float sn, float c) {
    const Vec3f p2 = Transform(s.context->axisRotation, step);
    const Vec3f n = Normalised(Cross(g.p, p2));
    // Rotation about n, which is perpendicular to p: p cos + (n x p) sin.
    const Vec3f toward = Cross(n, g.p);
    return {g.p.x * c + toward.x * sn, g.p.y * c + toward.y * sn, g.p.z * c + toward.z * sn};
}

}  // namespace

Vec3f PixelLight(const TileShading& s, const PixelGeometry& g) {
    const PlanetSettings& settings = *s.settings;
    const TileSetup& setup = *s.setup;
    float u = g.u, v = g.v;
    if (setup.cubeFace != 0 || setup.projection != 0) {
        // The light steps along the map's east and north on every face and
        // in every projection, as on the equirectangular map of their size.
        Vec3f q{0.0f, 0.0f, 1.0f};
        if (setup.cubeFace != 0)
            q = CubeFacePoint(setup, g.u, g.v);
        else
            ProjectedPoint(setup, g.u, g.v, q);
        u = (exact::Atan2F(-q.x, q.z) / (2.0f * kPi) + 0.5f) * setup.imageWidth - 0.5f;
        v = (0.5f - exact::AsinF(std::clamp(q.y, -1.0f, 1.0f)) / kPi) * setup.imageHeight - 0.5f;
    }
    const Vec3f step =
        EquirectangularPoint(setup, u + settings.LightDirection[0] * 0.01f, v + settings.LightDirection[1] * 0.01f);
    float c = 0.0f, sn = 0.0f;
    exact::SinCosF(s.lightTilt, sn, c);
    return LightToward(s, g, step, sn, c);
}

MapRow EquirectangularLightRow(const TileShading& s, std::int32_t y) {
    const float v = static_cast<float>(s.zoom * y + s.context->request.panY);
    return EquirectangularRow(*s.setup, v + s.settings->LightDirection[1] * 0.01f);
}

Vec3f EquirectangularPixelLight(const TileShading& s, const MapColumns& columns, std::int32_t x, MapRow lightRow,
                                const PixelGeometry& g) {
    const Vec3f step = EquirectangularPointOf(columns.lightStep[x - columns.left], lightRow);
    return LightToward(s, g, step, columns.tiltSine, columns.tiltCosine);
}

}  // namespace orbivane
