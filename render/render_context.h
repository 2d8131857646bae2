// The renderer's fixed inputs and per-render constants. SetUpRender fills them
// on the calling thread; worker threads only read them while tiles are shaded.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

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
    Rect32 filterRect{};            // the host's area to render, in image pixels
    std::int32_t hostBitsPerChannel = 8;  // 8, 16, or 32 for float
    std::int32_t radiusPixels = 1;
    std::int32_t stormsPlaced = 0;
    std::int32_t cratersPlaced = 0;
    std::int32_t builtInMapSize = 0;
    std::int32_t builtInMapLevels = 0;  // mip levels of the built-in maps

    // The built-in maps: the moon disc (RealLuna) and the four crater-relief patches.
    TiledImage moonMap;
    TiledImage craterPatches[4];

    // The real-clouds image: whether one is loaded, its mip-level count and
    // the size in pixels of the planet disc inside it.
    TiledImage cloudImage;
    bool cloudImageLoaded = false;
    std::int32_t cloudImageLevels = 0;
    float cloudDiscSize = 0.0f;
    float cloudOffsetX = 0.0f, cloudScaleX = 1.0f;  // the visible disc inside the cloud image
    float cloudOffsetY = 0.0f, cloudScaleY = 1.0f;

    // What the host output tells the shading about the host image.
    bool editableTransparency = false;  // a layer whose transparency the filter may change

    // Row scratch buffer of the host output, at least (width + 4) x 128 bytes.
    std::int32_t rowWidth = 0;
    std::int32_t rowHeight = 0;
    std::vector<std::uint8_t> rowBuffer;

    // Host-output bookkeeping, reset at the end of every set-up.
    std::int32_t outputStep = 0;
    bool outputBusy = false;

    // The axis rotation (up onto the planet's axis), row-major, for map points.
    float axisRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Set when the host output stops taking tiles: the remaining tiles need no shading.
    std::atomic<bool> outputAbandoned{false};

    // Result code for the host: set to -128 when set-up could not allocate.
    std::int16_t resultCode = 0;

    RenderTables tables{};
};

struct TileSetup {
    float imageWidth, imageHeight;
    float invWidth, invHeight;
    std::int32_t useRealClouds;
    float one;
    float coriolis;
    float radius;  // R
    std::uint8_t mapProjection;
    std::uint8_t lit;
    float lnR, ln2R;
    float lnCloudSize;
    float cloudLevel, cloudLevelFraction;
    float mapLevel, mapLevelFraction;
    std::int32_t centreX, centreY;
    float landTexture;
};

}  // namespace orbivane
