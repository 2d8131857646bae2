#include "render/shading/surface.h"
#include "procgen/exact_math.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "procgen/cube_face.h"
#include "procgen/image_sampler.h"
#include "procgen/map_projection.h"
#include "procgen/noise.h"
#include "render/shading/colour_space.h"
#include "render/shading/crater_spots.h"

namespace orbivane {
namespace {
constexpr float kPi = 3.141592653f;
}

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

float TerrainOctaves(const TileShading& s, float lnView) {
    const float octaves = (s.setup->lnR + lnView) / 0.4604494165f - 2.0f;
    return (std::isnan(octaves) || octaves < 1.0f) ? 1.0f : octaves;
}

Terrain TerrainHeight(const TileShading& s, Vec3f p, float octaves) {
    Terrain t;
    if (s.settings->RealLuna) {
        const TileSetup& setup = *s.setup;
        const float sample = SampleFilteredChannel(s.context->moonMap, static_cast<int>(setup.mapLevel),
                                                   setup.mapLevelFraction, 0.5f + 0.5f * p.x, 0.5f + 0.5f * p.y);
        const float h = (sample - 128.0f) * 0.003f;
        t.baseNoise = h;
        t.seaRelative = h;
        t.relief = h * std::fabs(h);
        return t;
    }
    float point[3] = {1.5f * p.x, 1.5f * p.y, 1.5f * p.z};
    float first = 0.0f, alternating = 0.0f;
    const float n =
        FractalNoise3(s.tables->noise, point, 1.584786f, octaves, s.tables->complexityGain, &first, &alternating);
    const float h = n - s.tables->seaLevelShift;
    t.baseNoise = first;
    t.seaRelative = h;
    t.relief = h * std::fabs(h);
    return t;
}

void TerrainHeightSpan(const TileShading& s, const Vec3f* p, const float* octaves, int count, Terrain* out) {
    if (s.settings->RealLuna) {
        for (int i = 0; i < count; ++i) out[i] = TerrainHeight(s, p[i], octaves[i]);
        return;
    }
    float x[kMostSpanPoints], y[kMostSpanPoints], z[kMostSpanPoints];
    float sum[kMostSpanPoints], first[kMostSpanPoints], alternating[kMostSpanPoints];
    for (int begin = 0; begin < count; begin += kMostSpanPoints) {
        const int n = std::min(kMostSpanPoints, count - begin);
        for (int i = 0; i < n; ++i) {
            const Vec3f& q = p[begin + i];
            x[i] = 1.5f * q.x, y[i] = 1.5f * q.y, z[i] = 1.5f * q.z;
        }
        FractalNoise3Span(s.tables->noise, x, y, z, octaves + begin, static_cast<std::size_t>(n), 1.584786f,
                          s.tables->complexityGain, sum, first, alternating);
        for (int i = 0; i < n; ++i) {
            Terrain& t = out[begin + i];
            const float h = sum[i] - s.tables->seaLevelShift;
            t.baseNoise = first[i];
            t.seaRelative = h;
            t.relief = h * std::fabs(h);
        }
    }
}

namespace {

inline float CraterTermOf(const TileShading& s, int j, float sample) {
    return (sample - 128.0f) * s.tables->craterTexture * s.tables->craters[j].radius;
}

// Crater record j's term at p: its patch sampled where p lies inside the
// record's square; false (no term) outside it.
inline bool CraterTerm(const TileShading& s, int j, Vec3f p, float lnView, float& term) {
    CraterSpot spot;
    if (!FindCraterSpot(s, j, p, lnView, spot)) return false;
    const Grey8Pyramid& pyramid = s.context->craterPyramids[spot.patch];
    const float sample = pyramid.ready ? SampleGrey8Pyramid(pyramid, spot.level, spot.fraction, spot.u, spot.v)
                                       : SampleFilteredChannel(s.context->craterPatches[spot.patch], spot.level,
                                                               spot.fraction, spot.u, spot.v);
    term = CraterTermOf(s, j, sample);
    return true;
}

// Crater terms waiting for their patch reads, in the order they are summed.
class CraterTerms {
public:
    CraterTerms(const TileShading& s, float* out) : s_(s), out_(out) {}
    ~CraterTerms() { Flush(); }

    // Room for `records` more terms.
    void MakeRoom(int records) {
        if (reads_.count + 2 * records > Grey8Reads::kSize || count_ + records > kMostTerms) Flush();
    }

    // Record j's term for point i, read at spot.
    void Add(int i, int j, const CraterSpot& spot) {
        const Grey8Pyramid& pyramid = s_.context->craterPyramids[spot.patch];
        Term& t = terms_[count_++];
        t.point = i;
        t.record = j;
        t.fraction = t.sample = 0.0f;
        if (!pyramid.ready) {
            t.read = -1;
            t.sample =
                SampleFilteredChannel(s_.context->craterPatches[spot.patch], spot.level, spot.fraction, spot.u, spot.v);
            return;
        }
        // SampleGrey8Pyramid's steps, its reads left for the lanes.
        int level = spot.level;
        float fraction = spot.fraction;
        if (level > pyramid.coarsestLevel - 1) level = pyramid.coarsestLevel - 1;
        if (level < 0) level = 0;
        if (pyramid.coarsestLevel == 0) fraction = 0.0f;
        const Grey8Pyramid::Level& l = pyramid.levels[level];
        t.read = reads_.Add(l, l.widthf * spot.u - 0.5f, l.heightf * spot.v - 0.5f);
        t.fraction = fraction;
        if (fraction != 0.0f) {
            const Grey8Pyramid::Level& l1 = pyramid.levels[level + 1];
            reads_.Add(l1, l1.widthf * spot.u - 0.5f, l1.heightf * spot.v - 0.5f);
        }
    }

    // Reads every waiting patch value and sums the terms into their points.
    void Flush() {
        if (reads_.count > 0) FilterGrey8Reads(s_.context->craterPyramidStorage, *FirstReady(), reads_);
        for (int k = 0; k < count_; ++k) {
            const Term& t = terms_[k];
            float sample = t.sample;
            if (t.read >= 0) {
                sample = reads_.value[t.read];
                if (t.fraction != 0.0f) sample = sample + (reads_.value[t.read + 1] - sample) * t.fraction;
            }
            out_[t.point] += CraterTermOf(s_, t.record, sample);
        }
        count_ = 0;
        reads_.count = 0;
    }

private:
    static constexpr int kMostTerms = Grey8Reads::kSize;
    struct Term {
        int point, record;
        int read;  // the first read, or -1 when sample holds the value
        float fraction, sample;
    };
    const Grey8Pyramid* FirstReady() const {
        for (const Grey8Pyramid& p : s_.context->craterPyramids)
            if (p.ready) return &p;
        return nullptr;
    }

    const TileShading& s_;
    float* out_;
    Grey8Reads reads_;
    Term terms_[kMostTerms];
    int count_ = 0;
};

constexpr int kCraterRun = CraterSpotRun::kSize;
constexpr int kMostCulledCraters = 128;

}  // namespace

namespace {

float CraterReliefAt(const TileShading& s, Vec3f p, float lnView) {
    const int count = s.context->cratersPlaced - 1;
    float sum = 0.0f;
    for (int j = 0; j < count; ++j) {
        float term;
        if (CraterTerm(s, j, p, lnView, term)) sum += term;
    }
    return sum;
}

}  // namespace

float CraterRelief(const TileShading& s, Vec3f p, float viewCos) { return CraterReliefAt(s, p, exact::LogF(viewCos)); }

void CraterReliefSpan(const TileShading& s, const Vec3f* p, const float* lnView, int count, float* out) {
    const int craters = s.context->cratersPlaced - 1;
    if (count <= 0) return;
    if (craters > kMostCulledCraters) {
        for (int i = 0; i < count; ++i) out[i] = CraterReliefAt(s, p[i], lnView[i]);
        return;
    }
    // For a run of nearby points, only the records that can reach one of them:
    // a point within distance R of the run's first point m has centre . p
    // within |centre| R of centre . m, so a record whose |centre . m| (or
    // |pole . m|) exceeds its radius by more than that (with room for
    // rounding) reaches none of them. The terms of the rest are summed in
    // record order, as one point at a time sums them, once their patch reads
    // are done in vector lanes.
    CraterTerms terms(s, out);
    int near[kMostCulledCraters];
    float centreLength[kMostCulledCraters], poleLength[kMostCulledCraters];
    for (int j = 0; j < craters; ++j) {
        const CraterRecord& c = s.tables->craters[j];
        const Vec3f centre{c.centre[0], c.centre[1], c.centre[2]}, pole{c.pole[0], c.pole[1], c.pole[2]};
        centreLength[j] = std::sqrt(Dot(centre, centre));
        poleLength[j] = std::sqrt(Dot(pole, pole));
    }
    // The records of `from` that can reach a point within distance reach of
    // m's, in their order.
    const auto cull = [&](const int* from, int records, const Vec3f* m, int points, int* to) {
        const float reach = ReachFromFirst(m, points);
        int kept = 0;
        for (int r = 0; r < records; ++r) {
            const int j = from[r];
            const CraterRecord& c = s.tables->craters[j];
            const Vec3f centre{c.centre[0], c.centre[1], c.centre[2]}, pole{c.pole[0], c.pole[1], c.pole[2]};
            if (std::fabs(Dot(centre, m[0])) - centreLength[j] * reach >= c.radius) continue;
            if (std::fabs(Dot(pole, m[0])) - poleLength[j] * reach >= c.radius) continue;
            to[kept++] = j;
        }
        return kept;
    };
    // First the records that can reach the stretch, then those of them that
    // can reach each run.
    int every[kMostCulledCraters], stretch[kMostCulledCraters];
    for (int j = 0; j < craters; ++j) every[j] = j;
    const int reaching = cull(every, craters, p, count, stretch);
    // A run's spots come a record at a time, for all its points in lanes; each
    // point still gets its terms in record order.
    CraterSpotRun run;
    for (int begin = 0; begin < count; begin += kCraterRun) {
        const int n = std::min(kCraterRun, count - begin);
        const int candidates = cull(stretch, reaching, p + begin, n, near);
        for (int i = 0; i < CraterSpotRun::kSize; ++i) {
            const bool in = i < n;
            run.x[i] = in ? p[begin + i].x : 0.0f;
            run.y[i] = in ? p[begin + i].y : 0.0f;
            run.z[i] = in ? p[begin + i].z : 0.0f;
            run.lnView[i] = in ? lnView[begin + i] : 0.0f;
            if (in) out[begin + i] = 0.0f;
        }
        for (int q = 0; q < candidates; ++q) {
            const int j = near[q];
            terms.MakeRoom(n);
            FindCraterSpots(s, j, n, run);
            for (int i = 0; i < n; ++i) {
                if (run.hit[i] == 0) continue;
                terms.Add(begin + i, j, CraterSpot{j % 4, run.level[i], run.fraction[i], run.u[i], run.v[i]});
            }
        }
    }
    terms.Flush();
}

float SurfaceHeight(float craterRelief, float textureRelief) {
    float height = craterRelief + textureRelief;
    if (height < 0.0f) height = -(std::sqrt(std::fabs(height) + 0.5f) - 0.707106781186548f);
    return height;
}

HslColour HypsoColour(float band) {
    const float m = band + 1.0f;
    if (m < 1.0f) {
        const float d = 1.0f - m;
        const float t = (d + 2.0f) * 0.029f;
        return {0.666666f, t / (t + 1.0f), 0.7f - d * 0.015f};
    }
    const float t = std::min(0.7f, (m + 1.0f) * 0.04f);
    const float base = t / (t + 1.0f);
    return {0.12222222f, base + 0.3f * (t - base), 0.7f - m * 0.006f};
}

Colour3 HslToRgbMatched(float hue, float saturation, float lightness) {
    const Rgb mid = HslToRgb(hue, saturation, 0.5);
    const float m = std::clamp(static_cast<float>(0.28 * mid.red + 0.52 * mid.green + 0.2 * mid.blue), 0.0f, 1.0f);
    float l;
    if (lightness <= 0.0f)
        l = 0.0f;
    else if (lightness >= 1.0f)
        l = 1.0f;
    else if (lightness <= m)
        l = lightness / m * 0.5f;
    else
        l = 0.5f + 0.5f * (lightness - m) / (1.0f - m);
    const Rgb out = HslToRgb(hue, saturation, l);
    return {static_cast<float>(out.red), static_cast<float>(out.green), static_cast<float>(out.blue)};
}

}  // namespace orbivane
