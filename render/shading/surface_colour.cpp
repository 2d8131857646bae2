/*
 * Turns a pixel's stored heights and noise into its surface colour by a chain of blends and
 * scalings. SurfaceColourPixel runs the chain for one index of a span: the daylight comes first,
 * then unlit land and sea, which ApplyLighting scales in place, and last the mix by coast
 * coverage. The functions share no mutable state; they read the tile's shading and hand results on
 * by value or reference.
 */
#include "render/shading/surface_colour.h"

#include <algorithm>

namespace orbivane {

LandResult LandColour(const TileShading& s, const PixelCell& cell, float latitude, float n, float alt) {
    const float baseNoise = cell.v[kBaseNoise];
    const float textureRelief = cell.v[kTextureRelief];
    const float craterRelief = cell.v[kCraterRelief];
    const float f = s.colourFreq;
    LandResult out;
    out.n = n;
    out.alt = alt;
    const float lat2 = latitude * latitude;
    const float hf = f * cell.v[kSurfaceHeight];
    out.desertMix = Clamp01(craterRelief * 15.0f + (f * out.n - lat2 + s.desertAmount) * 4.0f);
    Colour3 c = Lerp(s.land, s.desert, out.desertMix);
    // Takes effect past a squared latitude of 0.6. At 1.0 it is 0.4, which without relief gives a
    // saturation of 0.2, raised to the floor of 0.5.
    const float polar = std::clamp(lat2 - 0.6f, 0.0f, 2.0f);
    const float saturation =
        std::clamp(textureRelief * 10.0f + 1.0f - (2.0f * polar - craterRelief * 20.0f), 0.5f, 1.3f);
    const float grey = 0.3f * c.r + 0.5f * c.g + 0.2f * c.b;
    c = {grey + saturation * (c.r - grey), grey + saturation * (c.g - grey), grey + saturation * (c.b - grey)};
    // Low ground darkens three times as fast as high ground: hf of 0.1 adds 0.1, hf of -0.1 adds
    // 0.3.
    float dark = (textureRelief + craterRelief) * 0.3f + polar + (hf >= 0.0f ? hf : -3.0f * hf);
    dark = std::clamp(out.alt + dark, -1.0f, 0.65f);
    c = Scale(c, 1.0f - dark);
    // Each channel moves toward a neighbour by the same share, so their sum is kept. A negative
    // turn can push a channel below zero, hence the clamp at the end.
    const float turn = baseNoise * (1.0f - textureRelief);
    c = {c.r + turn * (c.b - c.r), c.g + turn * (c.r - c.g), c.b + turn * (c.g - c.b)};
    // With no texture relief and a threshold of 0, ice starts at a squared latitude of 0.7 and is
    // full at 0.825.
    out.iceMix = Clamp01(textureRelief * 8.0f + (lat2 - 0.7f) * 8.0f - s.iceThreshold);
    c = Lerp(c, s.ice, out.iceMix);
    const float turn2 = out.alt * (1.0f - out.desertMix);
    c = {c.r + turn2 * (c.g - c.r), c.g + turn2 * (c.b - c.g), c.b + turn2 * (c.r - c.b)};
    // Replaces the whole blend, while iceMix and desertMix keep the values computed above.
    if (s.settings->LunarClimate) c = Scale(s.land, cell.v[kRelief] * 1.3f + 0.5f);
    out.colour = {std::max(0.0f, c.r), std::max(0.0f, c.g), std::max(0.0f, c.b)};
    return out;
}

Colour3 SeaColour(const TileShading& s, Vec3f p, const PixelCell& cell, const DayLight& day, float frozen) {
    const RenderTables& tables = *s.tables;
    // Noise 0.32 under the shift gives 128 / 256 = 0.5; the cap of 255 / 256 stops just short of
    // the deep colour.
    const float depth = std::clamp((tables.seaLevelShift - cell.v[kBaseNoise]) * 400.0f, 0.0f, 255.0f) / 256.0f;
    const Colour3 shallow{tables.seaColour[0], tables.seaColour[1], tables.seaColour[2]};
    const Colour3 deep{tables.deepSeaColour[0], tables.deepSeaColour[1], tables.deepSeaColour[2]};
    Colour3 sea = Lerp(shallow, deep, depth);
    if (!s.map) {
        // Zero unless the dot product exceeds 1 - 1/120; the fifth power below then narrows the
        // spot.
        const float glint = Clamp01(1.0f - 120.0f * (1.0f - Dot(p, s.halfVector)));
        const float g2 = glint * glint;
        const float add = g2 * g2 * glint * s.glintUnit * 80.0f;
        sea = {sea.r + add, sea.g + add, sea.b + add};
    }
    Colour3 iceSea = s.frozenSea;
    if (s.lit) iceSea = Scale(iceSea, day.d >= 0.0f ? day.shade : day.night);
    return Lerp(sea, iceSea, frozen);
}

float ApplyLighting(const TileShading& s, const PixelCell& cell, const DayLight& day, Colour3& land, Colour3& sea) {
    // An unlit tile keeps its colours, so a bump of 0 here does not mean dark land.
    if (!s.lit) return 0.0f;
    float bump = std::max(0.0f, day.d + (cell.v[kLitHeight] - cell.v[kSurfaceHeight]) * 6000.0f * 0.01f);
    if (s.settings->LunarClimate) {
        // Lifts the middle tones: 0.5 becomes 0.875, while 0 and 1 stay put.
        const float inverse = 1.0f - bump;
        bump = (bump > 0.0f || s.map) ? 1.0f - inverse * inverse * inverse : 0.0f;
    }
    land = Scale(land, bump);
    sea = Scale(sea, std::max(0.0f, day.d));
    return bump;
}

Colour3 MixSurface(const TileShading& s, const Colour3& land, const Colour3& sea, float coverage, const DayLight& day) {
    // Skips the sunset tint as well as the coast mix.
    if (s.mode.landOnly) return land;
    const Colour3 c = Lerp(sea, land, coverage);
    return {c.r * day.sunset.r, c.g * day.sunset.g, c.b * day.sunset.b};
}

// A span carries no kRelief, which LandColour needs for the lunar climate.
bool SurfaceSpanApplies(const TileShading& s) { return !s.hypsometric && !s.settings->LunarClimate; }

void SurfaceColourPixel(const TileShading& s, SurfaceSpan& span, int i) {
    PixelCell cell;
    cell.v[kBaseNoise] = span.baseNoise[i];
    cell.v[kTextureRelief] = span.textureRelief[i];
    cell.v[kCraterRelief] = span.craterRelief[i];
    cell.v[kSurfaceHeight] = span.surfaceHeight[i];
    cell.v[kLitHeight] = span.litHeight[i];
    const Vec3f p{span.px[i], span.py[i], span.pz[i]};
    const DayLight day = LightAt(s, p, Vec3f{span.lx[i], span.ly[i], span.lz[i]});
    Colour3 sea = SeaColour(s, p, cell, day, span.frozen[i]);
    LandResult land = LandColour(s, cell, span.latitude[i], span.n[i], span.alt[i]);
    // Must precede MixSurface, since it changes both colours in place.
    span.bump[i] = ApplyLighting(s, cell, day, land.colour, sea);
    const Colour3 colour = MixSurface(s, land.colour, sea, span.coverage[i], day);
    span.d[i] = day.d;
    span.shade[i] = day.shade;
    span.night[i] = day.night;
    span.sunsetR[i] = day.sunset.r;
    span.sunsetG[i] = day.sunset.g;
    span.sunsetB[i] = day.sunset.b;
    span.day[i] = day.day ? 1.0f : 0.0f;
    span.r[i] = colour.r;
    span.g[i] = colour.g;
    span.b[i] = colour.b;
    span.iceMix[i] = land.iceMix;
}

}  // namespace orbivane
