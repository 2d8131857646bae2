#include "render/clouds.h"

#include <algorithm>
#include <cmath>

#include "procgen/image_sampler.h"
#include "procgen/noise.h"
#include "procgen/noise_batch.h"

namespace orbivane {
namespace {

constexpr float kStormBulge = 0.3f;
constexpr Vec3f kNoiseOffset{954.77f, 784.65323f, 6521.31354f};
constexpr float kLacunarity = 2.0987f;
constexpr float kGain = 0.6f;
constexpr int kMostCloudPoints = 64;

inline float Noise(const NoiseTables& t, Vec3f p) {
    const float point[3] = {p.x, p.y, p.z};
    return Noise3(t, point);
}

}  // namespace

float ProceduralClouds(const TileShading& s, Vec3f q, float latitude) {
    const RenderTables& t = *s.tables;
    const NoiseTables& noise = t.noise;
    float d = t.cloudCoverage;
    const float a = std::fabs(latitude);
    if (a <= 0.7f)
        d -= (0.7f - a) * 0.3f;
    else
        d += (a - 0.7f) * 1.5f;

    Vec3f w = q;
    const int storms = s.context->stormsPlaced;
    for (int j = 0; j < storms; ++j) {
        const Vec3f centre{t.stormX[j], t.stormY[j], t.stormZ[j]};
        const Vec3f v = centre - q;
        const float distance2 = Dot(v, v);
        if (distance2 < t.stormSize2[j]) {
            const float r = 1.0f - std::sqrt(distance2 / t.stormSize2[j]);
            const float f = r * r * r;
            d += kStormBulge * f;
            w = RotateTransposed(w, centre, f * t.stormSwirl[j]);
        }
    }
    const Vec3f axis{t.axis[0], t.axis[1], t.axis[2]};
    w = RotateTransposed(w, axis, (1.0f - latitude * latitude) * s.setup->coriolis);

    const float warp = s.setup->one * Noise(noise, w);
    Vec3f w2 = 3.0f * (w + Vec3f{warp, warp, warp}) + kNoiseOffset;
    const int octaves = std::max(0, t.cloudOctavesMinusOne - 1);
    const int rest = std::max(0, t.cloudOctaveRest - 1);
    const int total = 1 + octaves + rest;
    if (total <= kMostCloudPoints && WorthBatching(static_cast<std::size_t>(total), Noise3BatchLanes())) {
        // Every point first, made as one by one below; their values in one batch,
        // summed in the same order.
        float xs[kMostCloudPoints], ys[kMostCloudPoints], zs[kMostCloudPoints], ns[kMostCloudPoints];
        const auto put = [&](int k, Vec3f v) { xs[k] = v.x, ys[k] = v.y, zs[k] = v.z; };
        put(0, w2);
        for (int i = 0; i < octaves; ++i) {
            w2 = kLacunarity * w2;
            put(1 + i, w2);
        }
        Vec3f w3 = t.cloudOctaveScale * (3.0f * q + kNoiseOffset);
        for (int i = 0; i < rest; ++i) {
            put(1 + octaves + i, w3);
            w3 = kLacunarity * w3;
        }
        Noise3Batch(noise, xs, ys, zs, ns, static_cast<std::size_t>(total));
        d += ns[0];
        float amp = 1.0f;
        for (int i = 0; i < octaves; ++i) {
            d += amp * ns[1 + i];
            amp *= kGain;
        }
        amp *= kGain;
        for (int i = 0; i < rest; ++i) {
            d += amp * ns[1 + octaves + i];
            amp *= kGain;
        }
        return d;
    }
    d += Noise(noise, w2);
    float amp = 1.0f;
    for (int i = 0; i < t.cloudOctavesMinusOne - 1; ++i) {
        w2 = kLacunarity * w2;
        d += amp * Noise(noise, w2);
        amp *= kGain;
    }
    Vec3f w3 = t.cloudOctaveScale * (3.0f * q + kNoiseOffset);
    amp *= kGain;
    for (int i = 0; i < t.cloudOctaveRest - 1; ++i) {
        d += amp * Noise(noise, w3);
        amp *= kGain;
        w3 = kLacunarity * w3;
    }
    return d;
}

float CloudDensity(const TileShading& s, Vec3f q, float latitude) {
    if (s.setup->useRealClouds) {
        const CloudImageInput& c = s.context->clouds;
        const float u = (0.5f + 0.5f * q.x) * c.scaleX + c.offsetX;
        const float v = c.offsetY + c.scaleY * (0.5f + 0.5f * q.y);
        const float sample =
            SampleFilteredChannel(*c.image, static_cast<int>(s.setup->cloudLevel), s.setup->cloudLevelFraction, u, v);
        return sample * 0.005f + s.tables->cloudCoverageLow;
    }
    return ProceduralClouds(s, q, latitude);
}

Vec3f ShadowPoint(Vec3f g, Vec3f light) {
    const Vec3f d = light + g;
    const float b = 2.0f * Dot(g, d);
    const float c = Dot(g, g) - 1.0f;
    const float disc = b * b - 4.0f * c;
    if (disc < 0.0f) return {1.0f, 0.0f, 0.0f};
    float t = (-b - std::sqrt(disc)) / 2.0f;
    if (t < 0.0f) t = (std::sqrt(disc) - b) / 2.0f;
    return g + t * d;
}

}  // namespace orbivane
