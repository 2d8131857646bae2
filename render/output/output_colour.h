// A finished pixel's colour for the output mode: the clamps and spill of
// over-range light, grey conversion and the mode's treatment against the
// source pixel; then what lies under it, through the selection mask or the
// preview's checkerboard. Colours are in 0..1 (float output keeps light over 1).
#pragma once

#include <algorithm>
#include <cstdint>

#include "procgen/float_to_int.h"
#include "render/shading/pixel_cell.h"
#include "settings/output_modes.h"

namespace orbivane {

struct Colour4 {
    float r, g, b, a;
};

// What the output mode's treatment needs to know of the render.
struct OutputStyle {
    bool isFloat = false;
    bool grey = false;
    bool editableTransparency = false;
    ModeTreatment treatment = ModeTreatment::Over;  // the output mode's
    // A map whose projection leaves pixels outside its map (IsOutsideMap):
    // they show the source pixel, or transparency where it is editable.
    bool mapOutside = false;

    // Whether the output colour depends on the source pixel (before any mask).
    bool ReadsSource() const {
        return !editableTransparency && ((!isFloat && treatment == ModeTreatment::Composite) || mapOutside);
    }
};

// Over-range light spills into the other channels (8- and 16-bit hosts).
void SpillOverflow(Colour4& colour);
// The output mode's treatment of the colour against the source pixel.
[[gnu::always_inline]] inline void ModeColourFix(Colour4& colour, const Colour4& source, ModeTreatment treatment,
                                                 const float coverage[4], bool editableTransparency) {
    float k[3] = {RoundHalfAway(colour.r * 32768.0f), RoundHalfAway(colour.g * 32768.0f),
                  RoundHalfAway(colour.b * 32768.0f)};
    if (treatment == ModeTreatment::Composite) {
        if (editableTransparency) {
            colour.a = std::clamp(coverage[0], 0.0f, 1.0f);
        } else {
            const float keep = 1.0f - coverage[1];
            k[0] = RoundHalfAway(k[0] + source.r * 32768.0f * keep);
            k[1] = RoundHalfAway(k[1] + source.g * 32768.0f * keep);
            k[2] = RoundHalfAway(k[2] + source.b * 32768.0f * keep);
        }
        for (float& v : k) v = std::min(v, 32768.0f);
    } else if (treatment == ModeTreatment::Opaque) {
        colour.a = 1.0f;
        for (float& v : k) v = std::clamp(v, 0.0f, 32768.0f);
    }
    colour.r = k[0] / 32768.0f;
    colour.g = k[1] / 32768.0f;
    colour.b = k[2] / 32768.0f;
}
// The shaded colour as it goes over the source pixel: alpha, clamps, spill,
// grey, then the mode's treatment (not for float) and the upper clamps.
// Inline, like the other per-pixel steps here: the sinks call them for every
// pixel, and a four-float record returned from another file goes through memory.
[[gnu::always_inline]] inline Colour4 OutputColour(Colour4 colour, const Colour4& source, const OutputStyle& style,
                                                   const float coverage[4]) {
    if (!style.isFloat) colour.a *= 1.007f;
    colour.a = std::clamp(colour.a, 0.0f, 1.0f);
    colour.r = std::max(0.0f, colour.r);
    colour.g = std::max(0.0f, colour.g);
    colour.b = std::max(0.0f, colour.b);
    // Spill only with over-range light, so the colour stays in registers otherwise.
    if (!style.isFloat && (colour.r > 1.0f || colour.g > 1.0f || colour.b > 1.0f)) SpillOverflow(colour);
    if (style.grey) colour.r = colour.g = colour.b = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
    if (!style.isFloat) {
        ModeColourFix(colour, source, style.treatment, coverage, style.editableTransparency);
        colour.r = std::min(colour.r, 1.0f);
        colour.g = std::min(colour.g, 1.0f);
        colour.b = std::min(colour.b, 1.0f);
    } else {
        colour.r = std::min(colour.r, 65535.0f);
        colour.g = std::min(colour.g, 65535.0f);
        colour.b = std::min(colour.b, 65535.0f);
    }
    return colour;
}
// The same for a finished pixel: its colour with its words.
[[gnu::always_inline]] inline Colour4 OutputColour(const OutputCell& cell, const Colour4& source,
                                                   const OutputStyle& style) {
    if (IsOutsideMap(cell)) return style.editableTransparency ? Colour4{0.0f, 0.0f, 0.0f, 0.0f} : source;
    return OutputColour(Colour4{cell.colour[0], cell.colour[1], cell.colour[2], cell.colour[3]}, source, style,
                        cell.words);
}

// The preview's checkerboard at (x, y): light squares 1, dark 0.8, opaque.
inline Colour4 CheckerboardAt(std::int32_t x, std::int32_t y) {
    const float b = ((x ^ y) & 8) == 0 ? 1.0f : 0.8f;
    return {b, b, b, 1.0f};
}
// The colour by its transparency over an opaque grey background.
inline Colour4 OverGrey(const Colour4& colour, const Colour4& background) {
    const float b = background.g, a = colour.a;
    return {b + (colour.r - b) * a, b + (colour.g - b) * a, b + (colour.b - b) * a, 1.0f};
}
// The selection mask's blend of the colour over the source (m in 0..1).
inline Colour4 MaskBlend(const Colour4& colour, const Colour4& source, float m) {
    if (!(m < 1.0f)) return colour;
    return {source.r + m * (colour.r - source.r), source.g + m * (colour.g - source.g),
            source.b + m * (colour.b - source.b), source.a + m * (colour.a - source.a)};
}

}  // namespace orbivane
