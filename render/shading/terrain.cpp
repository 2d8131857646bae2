/*
 * Gives the terrain height either from the moon's map or from fractal noise, and reduces both to
 * the same three values, so callers need not know the source. TerrainOctaves supplies the octave
 * count that the noise path takes and the map path ignores. The single and the span version repeat
 * the same constants and must change together.
 */
#include "render/shading/terrain.h"

#include <algorithm>
#include <cmath>

#include "procgen/image_sampler.h"
#include "procgen/noise.h"

namespace orbivane {

float TerrainOctaves(const TileShading& s, float lnView) {
    // The divisor is the natural log of the 1.584786 passed to the noise, so the two belong
    // together. A sum of 2.3022 gives about 5 - 2 = 3 octaves. NaN needs its own test because it
    // fails every comparison.
    const float octaves = (s.setup->lnR + lnView) / 0.4604494165f - 2.0f;
    return (std::isnan(octaves) || octaves < 1.0f) ? 1.0f : octaves;
}

Terrain TerrainHeight(const TileShading& s, Vec3f p, float octaves) {
    Terrain t;
    if (s.settings->RealLuna) {
        const TileSetup& setup = *s.setup;
        const float sample = SampleFilteredChannel(s.context->moonMap, static_cast<int>(setup.mapLevel),
                                                   setup.mapLevelFraction, 0.5f + 0.5f * p.x, 0.5f + 0.5f * p.y);
        // A sample of 128 is height 0; 228 gives 0.3 and relief 0.09, 28 gives -0.3 and -0.09, the
        // sign kept by h * |h|.
        const float h = (sample - 128.0f) * 0.003f;
        t.baseNoise = h;
        t.seaRelative = h;
        t.relief = h * std::fabs(h);
        return t;
    }
    float point[3] = {1.5f * p.x, 1.5f * p.y, 1.5f * p.z};
    float first = 0.0f, alternating = 0.0f;
    const float n =
        FractalNoise3(s.tables->noise, point, 1.584786f, octaves, s.tables->complexityGain, &first, &alternating);
    const float h = n - s.tables->seaLevelShift;
    t.baseNoise = first;
    t.seaRelative = h;
    t.relief = h * std::fabs(h);
    return t;
}

void TerrainHeightSpan(const TileShading& s, const Vec3f* p, const float* octaves, int count, Terrain* out) {
    if (s.settings->RealLuna) {
        for (int i = 0; i < count; ++i) out[i] = TerrainHeight(s, p[i], octaves[i]);
        return;
    }
    float x[kMostSpanPoints], y[kMostSpanPoints], z[kMostSpanPoints];
    float sum[kMostSpanPoints], first[kMostSpanPoints], alternating[kMostSpanPoints];
    for (int begin = 0; begin < count; begin += kMostSpanPoints) {
        // The stack arrays hold kMostSpanPoints, so longer runs go in batches and the last takes
        // what is left.
        const int n = std::min(kMostSpanPoints, count - begin);
        for (int i = 0; i < n; ++i) {
            const Vec3f& q = p[begin + i];
            x[i] = 1.5f * q.x, y[i] = 1.5f * q.y, z[i] = 1.5f * q.z;
        }
        FractalNoise3Span(s.tables->noise, x, y, z, octaves + begin, static_cast<std::size_t>(n), 1.584786f,
                          s.tables->complexityGain, sum, first, alternating);
        for (int i = 0; i < n; ++i) {
            Terrain& t = out[begin + i];
            const float h = sum[i] - s.tables->seaLevelShift;
            t.baseNoise = first[i];
            t.seaRelative = h;
            t.relief = h * std::fabs(h);
        }
    }
}

float SurfaceHeight(float craterRelief, float textureRelief) {
    float height = craterRelief + textureRelief;
    // Subtracting the root of 0.5 makes the curve meet 0 at height 0, without a step at the join;
    // -1.5 becomes about -0.707.
    if (height < 0.0f) height = -(std::sqrt(std::fabs(height) + 0.5f) - 0.707106781186548f);
    return height;
}

}  // namespace orbivane
