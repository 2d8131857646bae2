/*
 * Fills a TileShading from the job's settings, tile set-up and render context, so that the pixel
 * code reads ready constants. It keeps pointers into the job's data, which must outlive the
 * shading. The order matters in places: the light must be final before the tilt, half vector and
 * fades are taken from it, and iceThreshold before frozenCoverage.
 */
#include "render/shading/tile_shading.h"
#include "procgen/exact_math.h"

#include <algorithm>
#include <cmath>

#include "procgen/cell_coverage.h"
#include "render/set_up_render.h"

namespace orbivane {

float ColourUnits(std::uint16_t channel, bool eightBit) {
    // A full 65535 becomes 255 or 32767.
    return static_cast<float>(eightBit ? (channel >> 8) : (channel >> 1));
}

namespace {
Colour3 Units(const Rgb16& c, bool eightBit) {
    return {ColourUnits(c.red, eightBit), ColourUnits(c.green, eightBit), ColourUnits(c.blue, eightBit)};
}
}  // namespace

void PrepareTileShading(const TileJob& job, TileShading& s) { PrepareTileShading(job, s, job.context->request.mode); }

void PrepareTileShading(const TileJob& job, TileShading& s, OutputMode mode) {
    const RenderContext& context = *job.context;
    const PlanetSettings& settings = *job.settings;
    const TileSetup& setup = job.cells->setup;
    s.context = &context;
    s.tables = &context.tables;
    s.settings = &settings;
    s.setup = &setup;
    s.mode = TraitsOf(mode);
    s.zoom = EffectiveZoom(context.request);
    s.map = setup.mapProjection != 0;
    // The tile's set-up says whether the render's mode is lit; another mode of its set says so itself.
    s.lit = mode == context.request.mode ? setup.lit != 0 : s.mode.lit;
    s.perPixelLight = s.mode.perPixelLight;
    s.hypsometric = s.mode.hypsometric;

    const bool eightBit = context.request.bitsPerChannel <= 8;
    // Colours are read in 0..32767 units on every host deeper than 8 bits, so
    // float hosts share the 16-bit scale: full 32768 comes out as 1.0.
    s.full = eightBit ? 255.0f : 32768.0f;
    s.half = eightBit ? 128.0f : 16384.0f;
    // Keeps the glint's peak nearly the same share of full: 80 / 255 against 10240 / 32768.
    s.glintUnit = eightBit ? 1.0f : 128.0f;

    s.light = {-settings.LightDirection[0], -settings.LightDirection[1], settings.LightDirection[2]};
    if (settings.Backlighting) s.light.z = -s.light.z;
    // For a unit light this runs from 0, straight along the view axis, to a quarter turn, side on.
    s.lightTilt = static_cast<float>((s.light.x * s.light.x + s.light.y * s.light.y) * 1.5707963265);
    s.brightnessComp = 1.0f;
    if (s.hypsometric) {
        // Capping the tilt 0.06 short of a quarter turn, before the cosine, holds brightnessComp
        // to about 16.7.
        s.lightTilt = std::min(s.lightTilt, 1.5107963265f);
        s.brightnessComp = 1.0f / std::max(0.01f, exact::CosF(s.lightTilt));
    }
    // Multiplying by 4 before dividing keeps the quarter pixels: radius 101 at zoom 3 gives 134,
    // where dividing first would give 132. The 64-bit product is clamped before it is narrowed.
    const std::int64_t quarters =
        static_cast<std::int64_t>(PlanetRadiusPixels(settings.PlanetSize, SelectionHeight(context.request),
                                                     SelectionWidth(context.request))) *
        4 / s.zoom;
    s.discLimit = static_cast<std::int32_t>(std::clamp<std::int64_t>(quarters, 0, 2147483647));
    s.land = Units(settings.LandColour, eightBit);
    s.desert = Units(settings.DesertColour, eightBit);
    s.ice = Units(settings.IceColour, eightBit);
    s.frozenSea = {s.ice.r * 0.9f, s.ice.g * 0.9f, s.ice.b};
    s.city = Units(settings.CityColour, eightBit);
    s.cloud = Units(settings.CloudColour, eightBit);
    s.colourFreq = static_cast<float>(settings.LandComplexity * 0.01 / 0.57 * 1.5);
    // Desert 3 gives 0 and 73 gives 1; lower settings go slightly negative.
    s.desertAmount = static_cast<float>((settings.Desert * 0.01 - 0.03) * 1.4285714285714286);
    // Ice 0 gives 3, 50 gives 0 and 100 gives -3, so more ice means a lower threshold.
    s.iceThreshold = static_cast<float>(3.0 - settings.Ice * 0.01 * 6.0);
    s.frozenCoverage = CellCoverage(0.0f, 0.0f, 0.0f, 0.0f, s.iceThreshold);
    const Vec3f sum = s.light + Vec3f{0.0f, 0.0f, 1.0f};
    // A light from exactly behind cancels the view axis and leaves no direction. Normalised would
    // return +z and put a glint mid-disc; -z gives points facing the viewer a negative product and
    // so no glint.
    s.halfVector = (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f) ? Vec3f{0.0f, 0.0f, -1.0f} : Normalised(sum);

    const RenderTables& tables = context.tables;
    s.cloudsOn = tables.cloudEdges > 0.0f && settings.CloudCoverage > 0 && s.mode.clouds;
    // A count of 0 makes every city's density 0, and no light shines.
    s.cityLightsOn = s.mode.cities && settings.Cities != 0;

    s.sunsetStrength = static_cast<float>(settings.Sunset * 0.01);
    s.airDepth = tables.airDepth;
    const float brightness = static_cast<float>(settings.AirBrightness * 0.04);
    const Colour3 airColour = Units(settings.AirColour, eightBit);
    s.air = {airColour.r * brightness, airColour.g * brightness, airColour.b * brightness};
    const float a = s.airDepth;
    const float inner = 1.0f / (1.0f + a);
    const float shell = std::sqrt(std::max(0.0f, 1.0f - inner * inner));
    // An airDepth of 0.25 gives inner 0.8, shell 0.6 and twilight 0.3. The floor keeps twilight a
    // usable divisor when there is no air.
    s.twilight = std::max(0.076770388f, 0.5f * shell);
    s.shellLimit = -shell;
    s.frontFade = s.map ? 1.0f : std::clamp(1.0f - s.light.z, 0.0f, 1.0f);
    // Stays 1 until light.z passes -0.8, is 0.5 at -0.9 and 0 at -1.
    s.backFade = 1.0f - std::clamp((-s.light.z - 0.8f) * 5.0f, 0.0f, 1.0f);
    // Starts only past -0.9: light.z = -0.95 gives 0.5, squared to 0.25.
    const float halo = std::clamp((-s.light.z - 0.9f) * 10.0f, 0.0f, 1.0f);
    s.haloGate = halo * halo;
    // Tests the colour after brightness is applied, so a brightness of 0 also turns the air off.
    s.airOn = (s.air.r != 0.0f || s.air.g != 0.0f || s.air.b != 0.0f) && a > 0.0f && s.mode.air;
    s.compositeAir = s.mode.treatment == ModeTreatment::Composite && context.request.editableTransparency;
}

}  // namespace orbivane
