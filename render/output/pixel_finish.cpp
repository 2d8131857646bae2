/*
 * Takes a shaded surface colour through the disc's edge, the air and the output step, in that
 * order. The edge comes first because its coverage must dim the surface but not the air laid over
 * it. FinishPixel gathers one pixel from the span's arrays, runs these steps and writes the colour
 * back to the same index.
 */
#include "render/output/pixel_finish.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orbivane {

Colour3 SoftClip(Colour3 c) {
    c = {std::max(0.0f, c.r), std::max(0.0f, c.g), std::max(0.0f, c.b)};
    const float m = std::max({c.r, c.g, c.b});
    if (m > 1.0f) {
        const float e = 0.59f * std::max(0.0f, c.g - 1.0f) + 0.30f * std::max(0.0f, c.r - 1.0f) +
                        0.11f * std::max(0.0f, c.b - 1.0f);
        // {2, 0.5, 0.5} has m = 2, e = 0.3 and v = 0.6: red becomes 1 and the others 0.25 + 0.75 *
        // 0.6 = 0.7. Dividing by m keeps the hue, v pulls toward white.
        const float v = std::min(1.0f, 2.0f * e);
        const auto wash = [m, v](float ch) { return ch / m + (1.0f - ch / m) * v; };
        c = {wash(c.r), wash(c.g), wash(c.b)};
    }
    return c;
}

void StoreOutput(const TileShading& s, const Colour3& colour, float airOpacity, float discCoverage, OutputCell& out) {
    const Colour3 c = SoftClip({colour.r / s.full, colour.g / s.full, colour.b / s.full});
    // Truncation, not rounding: with full at 255, 0.5 becomes 127 / 255.
    StoreFinishedPixel(
        {std::trunc(c.r * s.full) / s.full, std::trunc(c.g * s.full) / s.full, std::trunc(c.b * s.full) / s.full},
        airOpacity, discCoverage, out);
}

void StoreGreyOutput(const TileShading& s, float v, float discCoverage, OutputCell& out) {
    // Below full the soft clip is the lower clamp alone.
    const float unit = v / s.full;
    const float clipped = unit > 1.0f ? SoftClip({unit, unit, unit}).g : std::max(0.0f, unit);
    const float stepped = std::trunc(clipped * s.full) / s.full;
    StoreFinishedPixel({stepped, stepped, stepped}, 0.0f, discCoverage, out);
}

Colour3 DiscEdge(const TileShading& s, const PixelGeometry& g, const Colour3& colour) {
    bool keep = true;
    if (!s.map) {
        // Four times the distance from the centre, cut to a whole number: a distance of 10.2 gives
        // 40, which must be below discLimit.
        const auto quarter = static_cast<std::int32_t>(std::sqrt(16.0f * (g.dx * g.dx + g.dy * g.dy)));
        keep = quarter < s.discLimit;
    }
    const Colour3 c =
        keep ? Colour3{std::trunc(colour.r), std::trunc(colour.g), std::trunc(colour.b)} : Colour3{0.0f, 0.0f, 0.0f};
    // Truncated before and after scaling: 200.7 at coverage 0.5 becomes 200, then 100.
    return {std::trunc(c.r * g.discCoverage), std::trunc(c.g * g.discCoverage), std::trunc(c.b * g.discCoverage)};
}

bool FinishSpanApplies(const TileShading& s) { return s.mode.output == ModeOutput::Colour && !s.compositeAir; }

void FinishPixel(const TileShading& s, FinishSpan& span, int i) {
    PixelGeometry g{};
    g.onPlanet = span.onPlanet[i] != 0.0f;
    g.p = {span.px[i], span.py[i], span.pz[i]};
    g.dx = span.dx[i], g.dy = span.dy[i];
    g.nx = span.nx[i], g.ny = span.ny[i];
    g.discCoverage = span.discCoverage[i];
    Colour3 colour{span.r[i], span.g[i], span.b[i]};
    if (g.onPlanet) colour = DiscEdge(s, g, colour);
    float airOpacity = 0.0f;
    if (s.airOn) airOpacity = AddAir(s, g, {span.lx[i], span.ly[i], span.lz[i]}, colour).opacity;
    if (s.mode.airOnly && !s.airOn) colour = {0.0f, 0.0f, 0.0f};
    OutputCell out{};
    StoreOutput(s, colour, airOpacity, g.discCoverage, out);
    // Only the three colours go back to the span; the cell's alpha and words are dropped.
    span.outR[i] = out.colour[0];
    span.outG[i] = out.colour[1];
    span.outB[i] = out.colour[2];
}

}  // namespace orbivane
