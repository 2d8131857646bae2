#include "render/set_up_render.h"
#include "procgen/exact_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "procgen/float_to_int.h"
#include "render/placement.h"
#include "render/set_up_hooks.h"
#include "render/shading/clouds.h"
#include "render/shading/colour_space.h"
#include "settings/output_modes.h"

namespace orbivane {
namespace {

constexpr double kLn384 = 5.950642552587727;

// The size that sets the render's detail: the selection's, or for a cube
// face of side N the equirectangular map's it is drawn to match, 4N x 2N.
std::int32_t FilterWidth(const RenderContext& c) {
    return CubeFaceOf(c.request) != 0 ? 4 * SelectionWidth(c.request) : SelectionWidth(c.request);
}
std::int32_t FilterHeight(const RenderContext& c) {
    return CubeFaceOf(c.request) != 0 ? 2 * SelectionWidth(c.request) : SelectionHeight(c.request);
}

void SetSeaColours(RenderTables& t, const PlanetSettings& settings) {
    const double r = High8(settings.SeaColour.red) / 256.0;
    const double g = High8(settings.SeaColour.green) / 256.0;
    const double b = High8(settings.SeaColour.blue) / 256.0;
    Hsl hsl = RgbToHsl(r, g, b);
    hsl.hue += 0.06;
    if (hsl.hue > 1.0) hsl.hue -= 1.0;
    if (hsl.hue < 0.0) hsl.hue += 1.0;
    hsl.lightness *= 0.9;
    const Rgb deep = HslToRgb(hsl.hue, hsl.saturation, hsl.lightness);
    t.seaColour[0] = static_cast<float>(t.channelMax * r);
    t.seaColour[1] = static_cast<float>(t.channelMax * g);
    t.seaColour[2] = static_cast<float>(t.channelMax * b);
    t.deepSeaColour[0] = static_cast<float>(t.channelMax * deep.red);
    t.deepSeaColour[1] = static_cast<float>(t.channelMax * deep.green);
    t.deepSeaColour[2] = static_cast<float>(t.channelMax * deep.blue);
}

void SetCloudConstants(RenderTables& t, const PlanetSettings& settings, std::int32_t rv) {
    t.detail = static_cast<float>(exact::Log2(rv - 0.5));
    if (std::isnan(t.detail)) t.detail = static_cast<float>(1.0 / exact::Log(2.0));
    t.cloudOctaves = static_cast<std::int32_t>((1.0 - settings.CloudViscosity * 0.01) * 7.0);
    if (t.detail < static_cast<float>(t.cloudOctaves)) t.cloudOctaves = static_cast<std::int32_t>(t.detail);
    t.cloudOctaveRest = static_cast<std::int32_t>(t.detail - static_cast<float>(t.cloudOctaves));
    // Scripts may push the viscosity far past 100; the extra octaves it asks for then
    // grow without bound. No slider position and no image size come near this cap.
    t.cloudOctaveRest = std::min(t.cloudOctaveRest, kMostCloudOctaves);
    t.cloudOctavesMinusOne = t.cloudOctaves - 1;
    float scale = 1.0f;
    for (std::int32_t i = 0; i < t.cloudOctaves; ++i) scale *= 2.0987f;
    t.cloudOctaveScale = scale;

    t.cloudCoverage = static_cast<float>(static_cast<double>(std::int64_t{settings.CloudCoverage} - 50) * 0.01);
    t.cloudCoverageLow = std::min(0.0f, t.cloudCoverage);
    if (t.cloudCoverageLow < -1000000.0f) t.cloudCoverageLow = -1000000.0f;
    t.cloudEdges = static_cast<float>(settings.CloudEdges * 0.05);
    t.cloudShadows = static_cast<float>(settings.CloudShadows * 0.01);
    t.cloudHeightScale = static_cast<float>(1.0 - settings.CloudHeight * 0.0005);
    t.airDepth = static_cast<float>(settings.AirDepth * 0.01 * 0.3);
}

// Clamped mip level for sampling an image whose disc is `size` pixels across,
// for a planet of diameter 2R.
void MipLevel(float ln2R, float size, std::int32_t levels, float& level, float& fraction) {
    float t = 0.0f;
    if (size > 0.0f) t = static_cast<float>((ln2R - exact::LogF(size)) / -exact::Log(2.0));
    if (!(t > 0.0f)) t = 0.0f;
    if (t > static_cast<float>(levels)) t = static_cast<float>(levels);
    level = std::trunc(t);
    fraction = t - level;
}

}  // namespace

std::int32_t PlanetRadiusPixels(std::int32_t planetSize, std::int32_t height, std::int32_t width) {
    // 64-bit square: scripts may store any size, and the square must not overflow.
    const std::int64_t q = (static_cast<std::int64_t>(planetSize) * planetSize) / 10;
    const float r = static_cast<float>(q) / 1000.0f * static_cast<float>(std::min(height, width));
    if (!(r >= 1.0f)) return 1;
    if (r >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

namespace {

// The planet radius R a tile's shading uses: the disc radius less half a
// pixel, or half the image height for map projections.
float ShadingRadius(const RenderContext& context, const PlanetSettings& settings) {
    const std::int32_t width = FilterWidth(context);
    const std::int32_t height = FilterHeight(context);
    const std::int32_t zoom = EffectiveZoom(context.request);
    float r = static_cast<float>(PlanetRadiusPixels(settings.PlanetSize, height, width) / zoom) - 0.5f;
    if (r == 0.0f) r = 1.0f;
    if (UsesMapProjection(context.request.mode)) {
        r = static_cast<float>(static_cast<float>(height) * 0.5 / zoom);
        if (r == 0.0f) r = 1.0f;
    }
    return r;
}

// Values every tile's shading reads alike, written before any tile runs.
void SetSharedTileConstants(RenderContext& context, const PlanetSettings& settings) {
    RenderTables& t = context.tables;
    const float ln2R = exact::LogF(2.0f * ShadingRadius(context, settings));
    t.lodShift = static_cast<float>(ln2R - kLn384);
    t.axis[0] = -settings.AxisDirection[0];
    t.axis[1] = -settings.AxisDirection[1];
    t.axis[2] = settings.AxisDirection[2];
    t.complexityGain = static_cast<float>(settings.LandComplexity * 0.01 * 0.225 + 0.6);
    const double turn = std::isfinite(context.request.turnDegrees) ? context.request.turnDegrees : 0.0;
    const double drift = std::isfinite(context.request.cloudDriftDegrees) ? context.request.cloudDriftDegrees : 0.0;
    context.surfaceTurned = TurnRotation(t.axis, turn, context.surfaceTurn);
    context.cloudsTurned = TurnRotation(t.axis, std::fmod(turn, 360.0) + std::fmod(drift, 360.0), context.cloudTurn);
}

}  // namespace

Status SetUpRender(RenderContext& context, const PlanetSettings& settings, const RenderRequest& request) {
    context.request = request;
    RenderTables& t = context.tables;
    const std::int32_t width = FilterWidth(context);
    const std::int32_t height = FilterHeight(context);
    const std::int32_t zoom = EffectiveZoom(context.request);

    // 1. Channel scale of the host image.
    t.channelMax = context.request.bitsPerChannel <= 8 ? 255.0f : 32768.0f;

    // 2. The host output keeps no row scratch buffer: it writes finished tiles.

    // 3. Seed bytes and the sampler's filter kernel.
    BuildSeedBytes(t.noise, settings.RandomSeed);
    BuildSamplerKernel(context);

    // 4, 5. Sea level and sea colours.
    const double x = static_cast<double>(std::int64_t{settings.SeaLevel} - 50) * 0.02;
    t.seaLevelShift = static_cast<float>(x * std::fabs(x) * 50 * 0.008);
    SetSeaColours(t, settings);

    // 6. The read-outs of the editor's direction balls are the editor's own.

    // 7. Planet radius at the render's reduction.
    context.radiusPixels = PlanetRadiusPixels(settings.PlanetSize, height, width) / zoom;
    if (context.radiusPixels == 0) context.radiusPixels = 1;

    // 8. The lattice noise.
    BuildSeedBytes(t.noise, settings.RandomSeed);
    InitLatticeNoise(t.noise);

    // 9, 10. Storms, turned with the planet's axis.
    PlaceStorms(context, settings);
    RotateStorms(context, settings);
    double rotation[3][3];
    AxisRotation(settings.AxisDirection, rotation);
    for (int i = 0; i < 9; ++i) context.axisRotation[i] = static_cast<float>(rotation[i / 3][i % 3]);

    // 11, 12. Craters.
    PlaceCraters(context, settings);
    t.craterTexture = static_cast<float>(settings.CraterTexture * 0.01 * 0.002 * 2);

    // 13, 14. Detail level and cloud constants.
    const std::int32_t rv = PlanetRadiusPixels(settings.PlanetSize, height, width) / zoom;
    SetCloudConstants(t, settings, rv);

    // 15. Built-in maps and the real-clouds image.
    if (const Status loaded = LoadRenderImages(context, settings); !IsOk(loaded)) return loaded;

    // 16. The host output keeps no bookkeeping here; the values every tile
    // would compute alike are written once, before any tile runs.
    SetSharedTileConstants(context, settings);
    return Status::Ok;
}

void SetUpTile(const RenderContext& context, const PlanetSettings& settings, TileSetup& tile) {
    const std::int32_t width = FilterWidth(context);
    const std::int32_t height = FilterHeight(context);
    const std::int32_t zoom = EffectiveZoom(context.request);

    tile.imageWidth = static_cast<float>(width);
    tile.imageHeight = static_cast<float>(height);
    tile.useRealClouds = context.request.clouds.image != nullptr ? settings.RealClouds : 0;
    tile.one = 1.0f;
    tile.coriolis = static_cast<float>(settings.CloudCoriolis * 0.04);
    tile.mapProjection = UsesMapProjection(context.request.mode) ? 1 : 0;
    tile.cubeFace = static_cast<std::uint8_t>(CubeFaceOf(context.request));
    tile.projection = static_cast<std::uint8_t>(MapProjectionOf(context.request));
    tile.graticule = static_cast<float>(GraticuleOf(context.request));
    tile.faceSize = static_cast<float>(SelectionWidth(context.request));
    const float r = ShadingRadius(context, settings);
    tile.radius = r;
    tile.lnR = exact::LogF(r);
    tile.ln2R = exact::LogF(2.0f * r);

    MipLevel(tile.ln2R, context.request.clouds.image != nullptr ? context.request.clouds.discSize : 0.0f,
             context.request.clouds.levels, tile.cloudLevel, tile.cloudLevelFraction);
    MipLevel(tile.ln2R, static_cast<float>(context.builtInMapSize), context.builtInMapLevels, tile.mapLevel,
             tile.mapLevelFraction);

    tile.centreX = TruncateToInt32((width * static_cast<double>(settings.CentreX) - context.request.panX) / zoom);
    tile.centreY = TruncateToInt32((height * static_cast<double>(settings.CentreY) - context.request.panY) / zoom);
    tile.lit = IsLitMode(context.request.mode) ? 1 : 0;
    tile.landTexture = static_cast<float>(settings.LandTexture * 0.02);
}

}  // namespace orbivane
