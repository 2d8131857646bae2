// The renderer's fixed inputs and per-render constants. SetUpRender fills them
// on the calling thread; worker threads only read them while tiles are shaded.
#pragma once

#include <cstdint>
#include <vector>

#include "procgen/filter_kernel.h"
#include "procgen/grey8_pyramid.h"
#include "procgen/noise.h"
#include "procgen/tiled_image.h"
#include "render/render_request.h"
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

// One render's state: its request, and the tables SetUpRender derives from
// the settings and the request. Large (the built-in maps and tables), so it is
// made once and kept; never copied.
struct RenderContext {
    RenderContext() = default;
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    RenderRequest request;  // the render's request, as SetUpRender received it
    std::int32_t radiusPixels = 1;
    std::int32_t stormsPlaced = 0;
    std::int32_t cratersPlaced = 0;
    std::int32_t builtInMapSize = 0;
    std::int32_t builtInMapLevels = 0;  // mip levels of the built-in maps

    // The built-in maps: the moon disc (RealLuna) and the four crater-relief patches.
    TiledImage moonMap;
    TiledImage craterPatches[4];
    // The crater patches again, bordered for the quick reader (set up with
    // them), all four in one storage.
    Grey8Pyramid craterPyramids[4];
    std::vector<std::uint8_t> craterPyramidStorage;

    // The axis rotation (up onto the planet's axis), row-major, for map points.
    float axisRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // An animation frame's turns, as the rotations about the planet's axis
    // that carry a point of the view onto the surface and onto the cloud layer
    // (row-major); a render that turns nothing leaves the flags off and reads
    // every point as it is.
    bool surfaceTurned = false;
    bool cloudsTurned = false;
    float surfaceTurn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float cloudTurn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    RenderTables tables{};
};

struct TileSetup {
    float imageWidth, imageHeight;
    std::int32_t useRealClouds;
    float one;
    float coriolis;
    float radius;  // R
    std::uint8_t mapProjection;
    std::uint8_t cubeFace;  // 1..6: a cube-map face of faceSize pixels; 0: the equirectangular map
    // A map's projection (a MapProjection, 0 the equirectangular map) over
    // the selection's imageWidth x imageHeight.
    std::uint8_t projection;
    float graticule;  // degrees between a map's graticule lines; 0 none
    std::uint8_t lit;
    float lnR, ln2R;
    float cloudLevel, cloudLevelFraction;
    float mapLevel, mapLevelFraction;
    std::int32_t centreX, centreY;
    float landTexture;
    float faceSize;
};

}  // namespace orbivane
