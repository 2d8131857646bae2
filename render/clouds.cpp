/*
 * Turns points into cloud densities, either by sampling the real-clouds image or by summing noise
 * octaves. CloudDensitySpan picks the path once for the whole span and cuts procedural work into
 * chunks that fit fixed stack arrays. In each chunk StartCloud gives every point a base density
 * and a turned position, one noise batch warps that position, and a second batch supplies the
 * octaves. ShadowPoint is independent of this path.
 */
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

constexpr int kCloudChunkPoints = 2048;

// The density's start at q: the base by latitude, the storms' bulges and
// swirls, and the Coriolis turn of the point the noise is read at.
struct CloudStart {
    float d;
    Vec3f w;
};

CloudStart StartCloud(const TileShading& s, Vec3f q, float latitude) {
    const RenderTables& t = *s.tables;
    // Coverage falls by 0.21 at latitude 0, is unchanged at 0.7 either side, and rises by 0.45 at
    // 1.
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
        // Distance is measured from the unturned q, so one storm's swirl never moves a point into
        // or out of another. The turns themselves accumulate in w, in storm order.
        const Vec3f v = centre - q;
        const float distance2 = Dot(v, v);
        if (distance2 < t.stormSize2[j]) {
            // Half way out, distance2 is a quarter of stormSize2, so r is 0.5, f is 0.125 and the
            // bulge adds 0.0375. Both effects fade to nothing at the rim.
            const float r = 1.0f - std::sqrt(distance2 / t.stormSize2[j]);
            const float f = r * r * r;
            d += kStormBulge * f;
            w = RotateTransposed(w, centre, f * t.stormSwirl[j]);
        }
    }
    const Vec3f axis{t.axis[0], t.axis[1], t.axis[2]};
    // The Coriolis turn follows the swirls; it is full at latitude 0 and vanishes at 1 and -1.
    return {d, RotateTransposed(w, axis, (1.0f - latitude * latitude) * s.setup->coriolis)};
}

float RealCloud(const TileShading& s, Vec3f q) {
    const CloudImageInput& c = s.context->clouds;
    const float u = (0.5f + 0.5f * q.x) * c.scaleX + c.offsetX;
    const float v = c.offsetY + c.scaleY * (0.5f + 0.5f * q.y);
    const float sample =
        SampleFilteredChannel(*c.image, static_cast<int>(s.setup->cloudLevel), s.setup->cloudLevelFraction, u, v);
    return sample * 0.005f + s.tables->cloudCoverageLow;
}

// Procedural densities of count points, at most kCloudChunkPoints noise points
// in all: the warps of every point in one batch, then every point's octaves
// in another, summed in the order of the one-point form.
void ProceduralChunk(const TileShading& s, const Vec3f* q, const float* latitude, int count, int octaves, int rest,
                     float* out) {
    const RenderTables& t = *s.tables;
    const NoiseTables& noise = t.noise;
    const int total = 1 + octaves + rest;
    // Both batches share these arrays. The second layout may overwrite the first batch's positions
    // because they have been used, while ns keeps the warps until the second noise call.
    float xs[kCloudChunkPoints], ys[kCloudChunkPoints], zs[kCloudChunkPoints], ns[kCloudChunkPoints];
    CloudStart start[kCloudChunkPoints];
    for (int i = 0; i < count; ++i) {
        start[i] = StartCloud(s, q[i], latitude[i]);
        xs[i] = start[i].w.x, ys[i] = start[i].w.y, zs[i] = start[i].w.z;
    }
    Noise3Many(noise, xs, ys, zs, ns, static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float warp = s.setup->one * ns[i];
        Vec3f w2 = 3.0f * (start[i].w + Vec3f{warp, warp, warp}) + kNoiseOffset;
        // Each point owns total consecutive entries: the warped base, the octaves, then the rest.
        // With 3 octaves and 2 rest, point 2 starts at entry 12 and its rest at 16.
        float* x = xs + i * total;
        float* y = ys + i * total;
        float* z = zs + i * total;
        const auto put = [&](int k, Vec3f v) { x[k] = v.x, y[k] = v.y, z[k] = v.z; };
        put(0, w2);
        for (int o = 0; o < octaves; ++o) {
            w2 = kLacunarity * w2;
            put(1 + o, w2);
        }
        // The rest starts from q, not w, so swirls, the Coriolis turn and the warp leave this
        // detail in place.
        Vec3f w3 = t.cloudOctaveScale * (3.0f * q[i] + kNoiseOffset);
        for (int o = 0; o < rest; ++o) {
            put(1 + octaves + o, w3);
            w3 = kLacunarity * w3;
        }
    }
    Noise3Many(noise, xs, ys, zs, ns, static_cast<std::size_t>(count) * static_cast<std::size_t>(total));
    for (int i = 0; i < count; ++i) {
        const float* n = ns + i * total;
        float d = start[i].d + n[0];
        float amp = 1.0f;
        for (int o = 0; o < octaves; ++o) {
            d += amp * n[1 + o];
            amp *= kGain;
        }
        // This extra step leaves a gap in the weights: with 2 octaves they are 1 and 0.6, then the
        // rest begins at 0.216 instead of 0.36.
        amp *= kGain;
        for (int o = 0; o < rest; ++o) {
            d += amp * n[1 + octaves + o];
            amp *= kGain;
        }
        out[i] = d;
    }
}

}  // namespace

void CloudDensitySpan(const TileShading& s, const Vec3f* q, const float* latitude, int count, float* out) {
    if (s.setup->useRealClouds) {
        for (int i = 0; i < count; ++i) out[i] = RealCloud(s, q[i]);
        return;
    }
    const RenderTables& t = *s.tables;
    const int octaves = std::max(0, t.cloudOctavesMinusOne - 1);
    const int rest = std::max(0, t.cloudOctaveRest - 1);
    // At most 1 + 30 + 48 points per density (the detail is below 32 octaves,
    // the rest capped at 48), so a chunk holds at least 25 densities.
    const int total = 1 + octaves + rest;
    // Must be at least 1, or the loop would not advance. A total of 9 gives 227 densities per
    // chunk.
    const int perChunk = kCloudChunkPoints / total;
    for (int begin = 0; begin < count; begin += perChunk) {
        const int n = std::min(perChunk, count - begin);
        ProceduralChunk(s, q + begin, latitude + begin, n, octaves, rest, out + begin);
    }
}

Vec3f ShadowPoint(Vec3f g, Vec3f light) {
    const Vec3f d = light + g;
    const float b = 2.0f * Dot(g, d);
    const float c = Dot(g, g) - 1.0f;
    const float disc = b * b - 4.0f * c;
    if (disc < 0.0f) return {1.0f, 0.0f, 0.0f};
    float t = (-b - std::sqrt(disc)) / 2.0f;
    // A negative smaller root lies behind g, so the larger one is taken; that is the case whenever
    // g is inside the unit sphere, where c is negative.
    if (t < 0.0f) t = (std::sqrt(disc) - b) / 2.0f;
    return g + t * d;
}

}  // namespace orbivane
