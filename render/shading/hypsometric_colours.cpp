/*
 * Gives a height band a blue hue below zero and an amber one from zero up, and converts HSL to RGB
 * so that the requested lightness becomes the result's weighted brightness.
 */
#include "render/shading/hypsometric_colours.h"

#include <algorithm>

#include "render/shading/colour_space.h"

namespace orbivane {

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
    // The weights add up to 1, so stretching the lightness around the mid colour's brightness m
    // makes the two agree: with m 0.4, lightness 0.7 gives l 0.75.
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
