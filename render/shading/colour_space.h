// Hexcone conversions between RGB and hue, saturation, lightness (all 0..1).
#pragma once

namespace orbivane {

struct Hsl {
    double hue, saturation, lightness;
};
struct Rgb {
    double red, green, blue;
};

Hsl RgbToHsl(double red, double green, double blue);
Rgb HslToRgb(double hue, double saturation, double lightness);

}  // namespace orbivane
