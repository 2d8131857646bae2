// Everything a tile's shading reads that depends only on the settings and the
// tile: colour units, light, colours, cloud and air constants. Built once at
// the start of every tile.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render/render_context.h"
#include "render/shading/vec3.h"
#include "render/tile_job.h"
#include "settings/planet_settings.h"

namespace orbivane {

struct Colour3 {
    float r, g, b;
};

// A value clamped to 0..1; a colour mixed toward another by t, or scaled.
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline Colour3 Lerp(const Colour3& a, const Colour3& b, float t) {
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}
inline Colour3 Scale(const Colour3& a, float t) { return {a.r * t, a.g * t, a.b * t}; }

struct TileShading {
    const RenderContext* context;
    const RenderTables* tables;
    const PlanetSettings* settings;
    const TileSetup* setup;
    OutputModeInfo mode;  // what the render's output mode draws
    std::int32_t zoom;
    bool map;
    bool lit;
    bool perPixelLight;  // the light follows the map point
    bool hypsometric;    // contour colours by height

    // Colour units: 8-bit hosts use 0..255 (full 255), others 0..32767 (full 32768).
    float full, half, glintUnit;

    Vec3f light;  // L
    float lightTilt;
    float brightnessComp;
    std::int32_t discLimit;  // disc radius in quarter pixels
    Colour3 land, desert, ice, frozenSea, city, cloud;
    float colourFreq;
    float desertAmount;
    float iceThreshold;
    // The frozen sea's coverage of every pixel: pass one leaves each cell's
    // ice source 0, so it is CellCoverage of four zeros at iceThreshold.
    float frozenCoverage;
    Vec3f halfVector;  // H

    // Clouds.
    bool cloudsOn;
    bool cityLightsOn;

    // Light and air.
    float sunsetStrength;
    float airDepth;  // a
    Colour3 air;     // A
    float twilight;  // w
    float shellLimit;
    float frontFade;  // fL
    float backFade;
    float haloGate;
    bool airOn;
    bool compositeAir;  // the composite mode over a layer with editable transparency
};

// The shading of the job's tile in the render's output mode, or in another
// mode of its map set.
void PrepareTileShading(const TileJob& job, TileShading& shading);
void PrepareTileShading(const TileJob& job, TileShading& shading, OutputMode mode);

// A colour channel of the settings in colour units.
float ColourUnits(std::uint16_t channel, bool eightBit);

}  // namespace orbivane
