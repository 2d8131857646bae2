/*
 * Both conversions work through the largest channel v and the smallest m, with hue counted in
 * sixths of a turn starting at red.
 */
#include "render/shading/colour_space.h"

#include <algorithm>

namespace orbivane {

Hsl RgbToHsl(double r, double g, double b) {
    Hsl out{0.0, 0.0, 0.0};
    const double v = std::max({r, g, b});
    const double m = std::min({r, g, b});
    out.lightness = (m + v) / 2.0;
    if (out.lightness <= 0.0) return out;
    const double vm = v - m;
    // A grey has no spread to divide by, so it keeps hue and saturation 0.
    if (vm <= 0.0) return out;
    out.saturation = vm / (out.lightness <= 0.5 ? v + m : 2.0 - v - m);
    const double r2 = (v - r) / vm;
    const double g2 = (v - g) / vm;
    const double b2 = (v - b) / vm;
    double h;
    // h runs from 0 to 6: (1, 0.5, 0) has g2 = 0.5 and gives 0.5, while pure red has b2 = 1 and
    // gives 6, hence hue 1.
    if (r == v)
        h = (g == m ? 5.0 + b2 : 1.0 - g2);
    else if (g == v)
        h = (b == m ? 1.0 + r2 : 3.0 - b2);
    else
        h = (r == m ? 3.0 + g2 : 5.0 - r2);
    out.hue = h / 6.0;
    return out;
}

Rgb HslToRgb(double hue, double saturation, double lightness) {
    const double v =
        lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    if (v <= 0.0) return Rgb{0.0, 0.0, 0.0};
    const double m = 2.0 * lightness - v;
    const double sv = (v - m) / v;
    const double h = hue * 6.0;
    int sextant = static_cast<int>(h);
    const double fraction = h - sextant;
    const double vsf = v * sv * fraction;
    const double rising = m + vsf;
    const double falling = v - vsf;
    // Hue 1 gives sextant 6 with fraction 0, which folds back to red.
    if (sextant > 5) sextant = 0;
    switch (sextant) {
        case 1: return Rgb{falling, v, m};
        case 2: return Rgb{m, v, rising};
        case 3: return Rgb{m, falling, v};
        case 4: return Rgb{rising, m, v};
        case 5: return Rgb{v, m, falling};
        default: return Rgb{v, rising, m};
    }
}

}  // namespace orbivane
