// The hypsometric map's colours: a height band's hue, saturation and
// lightness, and HSL to RGB at a matched lightness.
#pragma once

#include "render/shading/colour_space.h"
#include "render/shading/tile_shading.h"

namespace orbivane {

struct HslColour {
    float hue, saturation, lightness;
};
HslColour HypsoColour(float band);
Colour3 HslToRgbMatched(float hue, float saturation, float lightness);

}  // namespace orbivane
