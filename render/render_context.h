// The renderer's fixed inputs and per-render constants. SetUpRender fills them
// on the calling thread; worker threads only read them while tiles are shaded.
#pragma once

#include <cstdint>

#include "procgen/filter_kernel.h"
#include "procgen/noise.h"
#include "procgen/tiled_image.h"
#include "settings/planet_settings.h"

namespace orbivane {

constexpr int kMaxStorms = 200;
constexpr int kMaxCraters = 100;

struct CraterRecord {
    float centre[3];
    float pole[3];
    float radius;
    float inverseRadius;
    float logRadius;
};
static_assert(sizeof(CraterRecord) == 9 * sizeof(float));

// A satellite picture for real clouds, owned by the caller for the length of a
// render: the grey pyramid (its kernel set), its mip-level count, the size in
// pixels of the planet's disc inside it and where the visible disc lies.
struct CloudImageInput {
    const TiledImage* image = nullptr;
    std::int32_t levels = 0;
    float discSize = 0.0f;
    float offsetX = 0.0f, scaleX = 1.0f;
    float offsetY = 0.0f, scaleY = 1.0f;
};

struct RenderTables {
    float channelMax;  // 255 for 8-bit hosts, 32768 otherwise
    float seaLevelShift;
    float lodShift;
    float craterTexture;
    float complexityGain;
    float axis[3];
    float seaColour[3];
    float deepSeaColour[3];
    float stormX[kMaxStorms];
    float stormY[kMaxStorms];
    float stormZ[kMaxStorms];
    float stormSize[kMaxStorms];
    float stormSize2[kMaxStorms];
    float stormSwirl[kMaxStorms];
    CraterRecord craters[kMaxCraters];
    std::int32_t cloudOctaves;
    std::int32_t cloudOctavesMinusOne;
    std::int32_t cloudOctaveRest;
    float cloudOctaveScale;
    float cloudCoverage;
    float cloudCoverageLow;
    float cloudEdges;
    float cloudShadows;
    float cloudHeightScale;
    float airDepth;
    float detail;
    FilterKernelTable filterKernel;
    NoiseTables noise;
};

struct RenderContext {
    Rect32 filterRect{};                  // the area to render: the host's filter rectangle, or the preview's
    // The selection's size that places and sizes the planet; 0 x 0: the area's.
    // A preview renders a reduced area of a larger selection.
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::int32_t hostBitsPerChannel = 8;  // 8, 16, or 32 for float
    std::int32_t radiusPixels = 1;
    std::int32_t stormsPlaced = 0;
    std::int32_t cratersPlaced = 0;
    std::int32_t builtInMapSize = 0;
    std::int32_t builtInMapLevels = 0;  // mip levels of the built-in maps

    // The built-in maps: the moon disc (RealLuna) and the four crater-relief patches.
    TiledImage moonMap;
    TiledImage craterPatches[4];

    // The real-clouds image of the render's inputs; no image when none is loaded.
    CloudImageInput clouds;

    // What the host output tells the shading about the host image.
    bool editableTransparency = false;  // a layer whose transparency the filter may change

    // The axis rotation (up onto the planet's axis), row-major, for map points.
    float axisRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    RenderTables tables{};
};

// The selection's size that places and sizes the planet.
inline std::int32_t SelectionWidth(const RenderContext& c) {
    return c.imageWidth > 0 ? c.imageWidth : c.filterRect.right - c.filterRect.left;
}
inline std::int32_t SelectionHeight(const RenderContext& c) {
    return c.imageHeight > 0 ? c.imageHeight : c.filterRect.bottom - c.filterRect.top;
}

struct TileSetup {
    float imageWidth, imageHeight;
    std::int32_t useRealClouds;
    float one;
    float coriolis;
    float radius;  // R
    std::uint8_t mapProjection;
    std::uint8_t lit;
    float lnR, ln2R;
    float cloudLevel, cloudLevelFraction;
    float mapLevel, mapLevelFraction;
    std::int32_t centreX, centreY;
    float landTexture;
};

}  // namespace orbivane
