#include "render/shading/tile_passes.h"

#include <algorithm>
#include <cmath>

#include "procgen/cell_coverage.h"
#include "procgen/noise_batch.h"
#include "render/output/pixel_finish.h"
#include "render/shading/clouds.h"
#include "render/shading/hypsometric_colours.h"
#include "render/shading/light_and_air.h"
#include "render/shading/shade_tile.h"
#include "render/shading/surface_colour.h"

namespace orbivane {
namespace {

// The land colour's noise for count pixels at once: a warp read at the
// colour-frequency point, then two octaves at the warped point.
void LandNoiseSpan(const TileShading& s, PixelCell* const* cells, const Vec3f* p, int count, float* n, float* alt) {
    const float f = s.colourFreq;
    float x[kMostSpanPoints], y[kMostSpanPoints], z[kMostSpanPoints], warp[kMostSpanPoints];
    float octaves[kMostSpanPoints], first[kMostSpanPoints];
    for (int i = 0; i < count; ++i) {
        x[i] = f * p[i].x, y[i] = f * p[i].y, z[i] = f * p[i].z;
        x[i] += f * cells[i]->v[kBaseNoise];
        octaves[i] = 2.0f;
    }
    Noise3Many(s.tables->noise, x, y, z, warp, static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        y[i] += f * warp[i];
        z[i] += f * 1.333333f * cells[i]->v[kTextureRelief];
    }
    FractalNoise3Span(s.tables->noise, x, y, z, octaves, static_cast<std::size_t>(count), 4.0f,
                      s.tables->complexityGain * 0.9f, n, first, alt);
}

Colour3 HypsometricColour(const TileShading& s, const PixelCell& cell) {
    const float ink = std::min(1.0f, cell.v[kContourInk]) / static_cast<float>(s.zoom);
    HslColour h = HypsoColour(cell.v[kContourBand]);
    if (ink > 0.0f) {
        h.lightness *= 1.0f - 0.25f * ink;
        h.saturation += 0.08f * ink * (1.0f - h.saturation);
    }
    return Scale(HslToRgbMatched(h.hue, h.saturation, h.lightness), s.brightnessComp * s.full);
}

// City lights on the night side; adds them to colour and returns what was added.
Colour3 AddCityLights(const TileShading& s, const PixelCell& cell, const LandResult& land, const DayLight& day,
                      float coverage, float equator, Colour3& colour) {
    const float shade = s.mode.halfShade ? 0.5f : day.shade;
    if (!(s.cityLightsOn && shade < 0.7f && land.iceMix == 0.0f && coverage > 0.0f)) return {0.0f, 0.0f, 0.0f};
    // Where cities stand and how bright each one is belong to the place on
    // the planet, so that lights travel with the land in an animation and a
    // place looks the same at every size.
    const auto place = static_cast<std::uint32_t>(cell.v[kPlaceHash]);
    const auto r = static_cast<std::int32_t>(place & 0xFFu);
    const auto sparkle = static_cast<std::int32_t>((place >> 8) & 0x7FFFu);
    const float a = 1.0f - (cell.v[kSeaRelative] - s.tables->seaLevelShift) * 4.0f;
    if (!(a > 0.0f && a < 1.0f)) return {0.0f, 0.0f, 0.0f};
    const float cityDensity = equator * equator * static_cast<float>(s.settings->Cities) * 0.03f * a * a *
                              std::fabs(10.0f * land.n) * 200.0f * (land.alt + 0.18f);
    if (!(static_cast<float>(r) < cityDensity - 2.0f)) return {0.0f, 0.0f, 0.0f};
    const float dim = (1.0f - shade) * (1.0f - shade) * 0.03f * static_cast<float>(10 + sparkle % 64);
    const Colour3 add = Scale(s.city, dim);
    colour = {colour.r + add.r, colour.g + add.g, colour.b + add.b};
    return add;
}

struct CloudResult {
    float density = 0.0f, opacity = 0.0f;
};

// What pass two keeps of a pixel between its stages.
struct ShadedPixel {
    PixelGeometry g;
    PixelCell* cell;
    OutputCell* output;
    Vec3f light;
    float latitude;
    DayLight day;
    Colour3 colour;
    float frozen, coverage, bump;
    CloudResult cloud;
    Colour3 cityLight;
};

// The cloud densities at the points of a stretch's pixels, once one mode of
// a pass has found them, for the others.
struct StretchClouds {
    bool known = false;
    float density[kMostSpanPoints];
};

// Cloud shadows on the ground, then the lit clouds over the colour, for the
// pixels listed: the shadow and cloud densities of all of them in one span
// (the cloud densities already known where an unlit mode needs no more),
// then the densities at the light-displaced points of those that need them.
void AddClouds(const TileShading& s, ShadedPixel* px, const int* list, int count, StretchClouds& clouds) {
    const RenderTables& tables = *s.tables;
    Vec3f q[2 * kMostSpanPoints];
    float latitude[2 * kMostSpanPoints], density[2 * kMostSpanPoints];
    int shadowAt[kMostSpanPoints];
    if (clouds.known && !s.lit) {
        std::copy(clouds.density, clouds.density + count, density);
        std::fill(shadowAt, shadowAt + count, -1);
    } else {
        int m = 0;
        for (int j = 0; j < count; ++j) {
            const ShadedPixel& a = px[list[j]];
            q[m] = a.g.p, latitude[m] = a.latitude, ++m;
            shadowAt[j] = -1;
            if (s.lit && a.bump > 0.0f) {
                shadowAt[j] = m;
                q[m] = ShadowPoint(tables.cloudHeightScale * a.g.p, a.light), latitude[m] = a.latitude, ++m;
            }
        }
        TurnPoints(s.context->cloudsTurned, s.context->cloudTurn, q, m);
        CloudDensitySpan(s, q, latitude, m, density);
    }
    int lifted[kMostSpanPoints];
    int n = 0;
    for (int j = 0, at = 0; j < count; ++j) {
        ShadedPixel& a = px[list[j]];
        if (shadowAt[j] >= 0) {
            const float shadow = Clamp01(tables.cloudEdges * density[shadowAt[j]]);
            a.colour = Scale(a.colour, 1.0f - tables.cloudShadows * shadow);
        }
        a.cloud.density = density[at];
        clouds.density[j] = a.cloud.density;
        a.cloud.opacity = Clamp01(tables.cloudEdges * a.cloud.density);
        at += shadowAt[j] >= 0 ? 2 : 1;
        if (a.cloud.opacity > 0.0f && a.day.day && s.lit) {
            lifted[n] = list[j];
            q[n] = LitPoint(a.g.p, a.light), latitude[n] = a.latitude, ++n;
        }
    }
    clouds.known = true;
    // A grey map of the clouds reads nothing of their colour.
    if (IsGreyOutput(s.mode.output)) return;
    TurnPoints(s.context->cloudsTurned, s.context->cloudTurn, q, n);
    CloudDensitySpan(s, q, latitude, n, density);
    for (int j = 0, next = 0; j < count; ++j) {
        ShadedPixel& a = px[list[j]];
        float bumpTerm = 0.0f;
        if (next < n && lifted[next] == list[j])
            bumpTerm = (density[next++] - a.cloud.density) * static_cast<float>(s.settings->CloudTexture) * 0.15f;
        const float v = a.day.d + bumpTerm;
        float cloudLight = v <= 0.0f ? 0.0f : (v <= 1.0f ? v : 1.0f);
        cloudLight = 1.0f - (1.0f - cloudLight) * (1.0f - cloudLight);
        const Colour3 cloud{s.cloud.r * cloudLight * a.day.sunset.r, s.cloud.g * cloudLight * a.day.sunset.g,
                            s.cloud.b * cloudLight * a.day.sunset.b};
        a.colour = Lerp(a.colour, cloud, a.cloud.opacity);
    }
}

// The grey of the modes whose output is a grey map (IsGreyOutput), in colour units.
float GreyOutput(const TileShading& s, const PixelCell& cell, float frozen, float coverage, const CloudResult& cloud) {
    switch (s.mode.output) {
        case ModeOutput::Height:
        case ModeOutput::HeightAboveSea: {
            const float h = cell.v[kSurfaceHeight];
            return HeightGrey(s,
                              s.mode.output == ModeOutput::HeightAboveSea ? std::max(h, s.tables->seaLevelShift) : h);
        }
        case ModeOutput::OceanMask: return s.full * (1.0f - (1.0f - frozen) * (1.0f - coverage));
        case ModeOutput::CloudOpacity: return s.full * cloud.opacity;
        case ModeOutput::CloudDensity: return s.half * cloud.density;
        case ModeOutput::CityLights:
        case ModeOutput::Colour: break;
    }
    return 0.0f;
}

// The modes whose output is a grey map or the city lights alone replace the colour.
Colour3 ModeOutput(const TileShading& s, const PixelCell& cell, const Colour3& colour, float frozen, float coverage,
                   const CloudResult& cloud, const Colour3& cityLight) {
    if (s.mode.output == ModeOutput::CityLights) return cityLight;
    if (s.mode.output == ModeOutput::Colour) return colour;
    const float v = GreyOutput(s, cell, frozen, coverage, cloud);
    return {v, v, v};
}

// The coast's coverage of pixel (x, y) and that of the frozen sea, from the
// corners pass one left in it and the cells to its left and above.
void SetCoverage(const TileShading& s, const CellBuffer& cells, std::int32_t x, std::int32_t y, ShadedPixel& a) {
    const PixelCell& cell = *a.cell;
    const PixelCell* ca = cells.At(x - 1, y - 1);
    const PixelCell* cb = cells.At(x, y - 1);
    const PixelCell* cc = cells.At(x - 1, y);
    a.coverage = CellCoverage(ca->v[kSurfaceHeight], cb->v[kSurfaceHeight], cc->v[kSurfaceHeight],
                              cell.v[kSurfaceHeight], s.tables->seaLevelShift);
    a.frozen = s.frozenCoverage;
}

// A stretch of a row in pass two: its pixels from column x0 of row y, and
// the n of them on the planet (their indices, and their land noise and altitude).
struct PlanetStretch {
    std::int32_t x0, y;
    int count;
    ShadedPixel* px;
    const int* planet;
    int n;
    const float* landN;
    const float* landAlt;
    // The f pixels of the stretch that pass two finishes (their indices); the
    // rest, a globe's pixels that nothing reaches, are stored black already.
    const int* finishing;
    int f;
};

// What a mode's output reads of the surface: its colour (the city lights
// read the land's ice and the coast too), or the coast and the frozen sea alone.
bool ReadsSurfaceColour(const TileShading& s) {
    return (s.mode.output == ModeOutput::Colour && !s.mode.airOnly) || s.cityLightsOn;
}
bool ReadsCoverage(const TileShading& s) { return ReadsSurfaceColour(s) || s.mode.output == ModeOutput::OceanMask; }

// The inputs of the surface colours of a stretch's pixels on the planet, for
// their span; each pixel's coverage is already set.
void FillSurfaceSpan(const PlanetStretch& stretch, SurfaceSpan& span) {
    const int n = stretch.n;
    for (int j = 0; j < n; ++j) {
        const ShadedPixel& a = stretch.px[stretch.planet[j]];
        const PixelCell& cell = *a.cell;
        span.px[j] = a.g.p.x, span.py[j] = a.g.p.y, span.pz[j] = a.g.p.z;
        span.lx[j] = a.light.x, span.ly[j] = a.light.y, span.lz[j] = a.light.z;
        span.baseNoise[j] = cell.v[kBaseNoise];
        span.textureRelief[j] = cell.v[kTextureRelief];
        span.craterRelief[j] = cell.v[kCraterRelief];
        span.surfaceHeight[j] = cell.v[kSurfaceHeight];
        span.litHeight[j] = cell.v[kLitHeight];
        span.latitude[j] = a.latitude;
        span.n[j] = stretch.landN[j];
        span.alt[j] = stretch.landAlt[j];
        span.coverage[j] = a.coverage;
        span.frozen[j] = a.frozen;
    }
    // The lanes past the last pixel work on zeros.
    for (int j = n; j < std::min(n + 16, SurfaceSpan::kSize); ++j) {
        for (const auto a : kSurfaceSpanInputs) (span.*a)[j] = 0.0f;
    }
}

// The surface colour of a stretch's pixels on the planet in a mode, with the
// city sparkle of each place: from the span's vector lanes (its inputs
// filled), or pixel by pixel.
void SurfaceColours(const TileShading& s, const PlanetStretch& stretch, bool spanColours, SurfaceSpan& span) {
    const int n = stretch.n;
    if (spanColours) SurfaceColourSpan(s, span, n);
    for (int j = 0; j < n; ++j) {
        ShadedPixel& a = stretch.px[stretch.planet[j]];
        const PixelCell& cell = *a.cell;
        const float equator = 1.0f - std::fabs(a.latitude);
        LandResult land{};
        if (spanColours) {
            a.day.d = span.d[j];
            a.day.shade = span.shade[j];
            a.day.night = span.night[j];
            a.day.sunset = {span.sunsetR[j], span.sunsetG[j], span.sunsetB[j]};
            a.day.day = span.day[j] != 0.0f;
            a.bump = span.bump[j];
            a.colour = {span.r[j], span.g[j], span.b[j]};
            land.n = stretch.landN[j];
            land.alt = stretch.landAlt[j];
            land.iceMix = span.iceMix[j];
        } else {
            a.day = LightAt(s, a.g.p, a.light);
            Colour3 sea = SeaColour(s, a.g.p, cell, a.day, a.frozen);
            if (s.hypsometric) {
                land.colour = HypsometricColour(s, cell);
            } else {
                land = LandColour(s, cell, a.latitude, stretch.landN[j], stretch.landAlt[j]);
            }
            a.bump = ApplyLighting(s, cell, a.day, land.colour, sea);
            a.colour = MixSurface(s, land.colour, sea, a.coverage, a.day);
        }
        a.cityLight = AddCityLights(s, cell, land, a.day, a.coverage, equator, a.colour);
    }
}

// The disc edge, the air and the output step of a stretch's pixels in vector
// lanes (for a tile FinishSpanApplies to), into their cells as StoreOutput
// leaves them.
void FinishStretch(const TileShading& s, const ShadedPixel* px, const int* list, int count, FinishSpan& span) {
    for (int i = 0; i < count; ++i) {
        const ShadedPixel& a = px[list[i]];
        span.r[i] = a.colour.r, span.g[i] = a.colour.g, span.b[i] = a.colour.b;
        span.onPlanet[i] = a.g.onPlanet ? 1.0f : 0.0f;
        span.px[i] = a.g.p.x, span.py[i] = a.g.p.y, span.pz[i] = a.g.p.z;
        span.dx[i] = a.g.dx, span.dy[i] = a.g.dy, span.nx[i] = a.g.nx, span.ny[i] = a.g.ny;
        span.discCoverage[i] = a.g.discCoverage;
        span.lx[i] = a.light.x, span.ly[i] = a.light.y, span.lz[i] = a.light.z;
    }
    // The lanes past the last pixel work on zeros.
    for (int i = count; i < std::min(count + 16, FinishSpan::kSize); ++i) {
        for (const auto a : kFinishSpanInputs) (span.*a)[i] = 0.0f;
    }
    FinishSpanLanes(s, span, count);
    for (int i = 0; i < count; ++i) {  // no air opacity outside the composite
        const ShadedPixel& a = px[list[i]];
        StoreFinishedPixel({span.outR[i], span.outG[i], span.outB[i]}, 0.0f, a.g.discCoverage, *a.output);
    }
}

// A graticule line over a finished pixel: half way to white.
void DrawGraticule(OutputCell& out) {
    for (int c = 0; c < 3; ++c) out.colour[c] = out.colour[c] + (1.0f - out.colour[c]) * 0.5f;
}

// What one stretch of pass two shares among its modes beyond its pixels: the
// surface span's inputs, the cloud densities and the graticule's pixels.
struct StretchShared {
    SurfaceSpan surface;
    FinishSpan finish;
    StretchClouds clouds;
    bool graticule[kMostSpanPoints];
};

// A stretch's pixels in one mode, into plane `plane` of their finished
// pixels: the surface colour (where the mode's output reads it), the clouds,
// then the edge, the air and the output, for the stretch's finishing pixels.
void ShadeStretch(const PassState& pass, const TileShading& s, int plane, const PlanetStretch& stretch,
                  bool spanColours, StretchShared& shared) {
    ShadedPixel* px = stretch.px;
    const int count = stretch.count, n = stretch.n, f = stretch.f;
    const int* finishing = stretch.finishing;
    for (int j = 0; j < f; ++j) {
        ShadedPixel& a = px[finishing[j]];
        a.output = pass.cells.Output(stretch.x0 + finishing[j], stretch.y, plane);
        a.colour = {0.0f, 0.0f, 0.0f};
        a.day = DayLight{};
        a.bump = 0.0f;
        a.cloud = CloudResult{};
        a.cityLight = {0.0f, 0.0f, 0.0f};
    }
    if (ReadsSurfaceColour(s)) SurfaceColours(s, stretch, spanColours, shared.surface);
    if (s.cloudsOn) AddClouds(s, px, stretch.planet, n, shared.clouds);
    if (FinishSpanApplies(s)) {
        FinishStretch(s, px, finishing, f, shared.finish);
    } else if (IsGreyOutput(s.mode.output) && !s.airOn) {
        // The grey replaces the colour, whatever its edge.
        for (int j = 0; j < f; ++j) {
            const ShadedPixel& a = px[finishing[j]];
            StoreGreyOutput(s, GreyOutput(s, *a.cell, a.frozen, a.coverage, a.cloud), a.g.discCoverage, *a.output);
        }
    } else {
        for (int j = 0; j < f; ++j) {
            ShadedPixel& a = px[finishing[j]];
            if (a.g.onPlanet) a.colour = DiscEdge(s, a.g, a.colour);
            float airOpacity = 0.0f;
            if (s.airOn) airOpacity = AddAir(s, a.g, a.light, a.colour).opacity;
            if (s.mode.airOnly && !s.airOn) a.colour = {0.0f, 0.0f, 0.0f};
            a.colour = ModeOutput(s, *a.cell, a.colour, a.frozen, a.coverage, a.cloud, a.cityLight);
            StoreOutput(s, a.colour, airOpacity, a.g.discCoverage, *a.output);
        }
    }
    // A map's pixels outside its projection's map show what lies under them.
    if (s.map && n < count)
        for (int j = 0; j < f; ++j)
            if (!px[finishing[j]].g.onPlanet) px[finishing[j]].output->words[3] = kOutsideMap;
    if (s.setup->graticule > 0.0f)
        for (int j = 0; j < f; ++j)
            if (shared.graticule[finishing[j]]) DrawGraticule(*px[finishing[j]].output);
}

}  // namespace

// Pass two over a row of the tile (the row's plan), a stretch at a time: the
// land noise, the coast's coverage and the graticule of every pixel that
// shows the surface first, shared by the pass's modes; then each mode's
// surface colour, clouds (their densities found once), edge, air and output.
// A pixel that shows no surface keeps a black colour under its air; a globe's
// pixel that nothing reaches is stored black at once. A row reads pass one's
// cells of its own row and the row above, and pass two's of the row above.
void PassTwo(const PassState& pass, const RowPlan& row) {
    const TileShading& s = pass.s;
    CellBuffer& cells = pass.cells;
    const Rect32& t = pass.tile;
    ShadedPixel px[kMostSpanPoints];
    int planet[kMostSpanPoints], finishing[kMostSpanPoints];
    PixelCell* landCell[kMostSpanPoints];
    Vec3f landPoint[kMostSpanPoints];
    float landN[kMostSpanPoints], landAlt[kMostSpanPoints];
    const bool spanColours = SurfaceSpanApplies(s);
    bool coverage = false, colours = false;
    for (int k = 0; k < pass.modeCount; ++k) {
        coverage = coverage || ReadsCoverage(*pass.modes[k]);
        colours = colours || ReadsSurfaceColour(*pass.modes[k]);
    }
    StretchShared shared;
    // The finishing lanes leave a globe's pixel that nothing reaches black,
    // and no map is drawn over it.
    const bool blackSpace = pass.modeCount == 1 && FinishSpanApplies(s) && !s.map && !(s.setup->graticule > 0.0f) &&
                            !s.context->request.shadeUnseenSurface;
    const std::int32_t y = row.y;
    for (std::int32_t x0 = t.left; x0 < t.right; x0 += kMostSpanPoints) {
        const int count = static_cast<int>(std::min(t.right - x0, kMostSpanPoints));
        int n = 0, f = 0;
        const int at = static_cast<int>(x0 - row.left);
        for (int i = 0; i < count; ++i) {
            if (blackSpace && row.space[at + i]) {
                StoreFinishedPixel({0.0f, 0.0f, 0.0f}, 0.0f, row.g[at + i].discCoverage, *cells.Output(x0 + i, y));
                continue;
            }
            finishing[f++] = i;
            ShadedPixel& a = px[i];
            a.g = row.g[at + i];
            a.cell = cells.At(x0 + i, y);
            PrefetchCellAhead<0>(*a.cell, kCellsAhead);
            a.light = row.light[at + i];
            a.frozen = a.coverage = 0.0f;
            if (!row.surface[at + i]) continue;
            a.latitude = a.cell->v[kLatitude];
            landCell[n] = a.cell;
            landPoint[n] = s.context->surfaceTurned ? Transform(s.context->surfaceTurn, a.g.p) : a.g.p;
            planet[n++] = i;
        }
        if (!s.hypsometric) LandNoiseSpan(s, landCell, landPoint, n, landN, landAlt);
        const PlanetStretch stretch{x0, y, count, px, planet, n, landN, landAlt, finishing, f};
        if (coverage)
            for (int j = 0; j < n; ++j) SetCoverage(s, cells, x0 + planet[j], y, px[planet[j]]);
        if (colours && spanColours) FillSurfaceSpan(stretch, shared.surface);
        if (s.setup->graticule > 0.0f)
            for (int j = 0; j < f; ++j) {
                const ShadedPixel& a = px[finishing[j]];
                shared.graticule[finishing[j]] = a.g.onPlanet && OnGraticule(s, a.g.u, a.g.v);
            }
        shared.clouds.known = false;
        for (int k = 0; k < pass.modeCount; ++k) ShadeStretch(pass, *pass.modes[k], k, stretch, spanColours, shared);
    }
}

}  // namespace orbivane
