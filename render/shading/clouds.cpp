#include "render/shading/clouds.h"
#include "procgen/exact_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "procgen/image_sampler.h"
#include "procgen/noise.h"
#include "procgen/noise_batch.h"
#include "render/shading/cloud_starts.h"
#include "render/shading/rotation_batch.h"

namespace orbivane {
namespace {

constexpr Vec3f kNoiseOffset{954.77f, 784.65323f, 6521.31354f};
constexpr float kLacunarity = 2.0987f;
constexpr float kGain = 0.6f;

constexpr int kCloudChunkDensities = 256;
constexpr int kMostDetailOctaves = 30;

float RealCloud(const TileShading& s, Vec3f q) {
    const CloudImageInput& c = s.context->request.clouds;
    const float u = (0.5f + 0.5f * q.x) * c.scaleX + c.offsetX;
    const float v = c.offsetY + c.scaleY * (0.5f + 0.5f * q.y);
    const float sample =
        SampleFilteredChannel(*c.image, static_cast<int>(s.setup->cloudLevel), s.setup->cloudLevelFraction, u, v);
    return sample * 0.005f + s.tables->cloudCoverageLow;
}

// The storms, in order, that can reach any of count points: a point within
// distance R of the first point m lies at least |centre - m| - R from a
// storm's centre, so a storm whose size that exceeds (with room for
// rounding) reaches none of them.
int StormsReaching(const TileShading& s, const Vec3f* q, int count, int* storms) {
    const RenderTables& t = *s.tables;
    const int placed = s.context->stormsPlaced;
    if (count <= 0) return 0;
    const float reach = ReachFromFirst(q, count);
    int kept = 0;
    for (int j = 0; j < placed; ++j) {
        const Vec3f v = Vec3f{t.stormX[j], t.stormY[j], t.stormZ[j]} - q[0];
        // Not-a-number in a point or a storm keeps the storm.
        if (std::sqrt(Dot(v, v)) - reach - 1e-4f >= t.stormSize[j]) continue;
        storms[kept++] = j;
    }
    return kept;
}

// Procedural densities of count points (at most kCloudChunkDensities): the
// warps of every point in one batch, then every point's octaves, summed in
// the order of the one-point form.
void ProceduralChunk(const TileShading& s, const Vec3f* q, const float* latitude, int count, int octaves, int rest,
                     const float* weight, float* out) {
    const RenderTables& t = *s.tables;
    const NoiseTables& noise = t.noise;
    float xs[kCloudChunkDensities], ys[kCloudChunkDensities], zs[kCloudChunkDensities], ns[kCloudChunkDensities];
    float startDensity[kCloudChunkDensities], bx[kCloudChunkDensities], by[kCloudChunkDensities],
        bz[kCloudChunkDensities];
    float sn[kCloudChunkDensities], cs[kCloudChunkDensities];
    CloudStartSpan starts;
    int storms[kMaxStorms];
    const int stormCount = StormsReaching(s, q, count, storms);
    for (int i = 0; i < count; ++i) {
        starts.x[i] = q[i].x, starts.y[i] = q[i].y, starts.z[i] = q[i].z;
        starts.latitude[i] = latitude[i];
    }
    // The lanes past the last point start zeros.
    for (int i = count; i < std::min(count + 16, CloudStartSpan::kSize); ++i)
        starts.x[i] = starts.y[i] = starts.z[i] = starts.latitude[i] = 0.0f;
    CloudStartLanes(s, storms, stormCount, starts, count);
    std::uint32_t previousBits = 0;
    for (int i = 0; i < count; ++i) {
        xs[i] = starts.wx[i], ys[i] = starts.wy[i], zs[i] = starts.wz[i];
        const float angle = (1.0f - latitude[i] * latitude[i]) * s.setup->coriolis;
        // A pixel's cloud points share its latitude, and so its turn (the
        // same bits, so that -0 is not taken for 0).
        std::uint32_t bits;
        std::memcpy(&bits, &angle, sizeof bits);
        if (i > 0 && bits == previousBits) {
            sn[i] = sn[i - 1];
            cs[i] = cs[i - 1];
            continue;
        }
        previousBits = bits;
        exact::SinCosF(angle * 0.5f, sn[i], cs[i]);
    }
    // The Coriolis turns of every point at once; the lanes past the last point turn zeros.
    for (int i = count; i < std::min(count + 16, kCloudChunkDensities); ++i)
        xs[i] = ys[i] = zs[i] = sn[i] = cs[i] = 0.0f;
    RotateTransposedSpan(Vec3f{t.axis[0], t.axis[1], t.axis[2]}, sn, cs, xs, ys, zs, count);
    Noise3Many(noise, xs, ys, zs, ns, static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vec3f turned{xs[i], ys[i], zs[i]};
        const float warp = s.setup->one * ns[i];
        const Vec3f w2 = 3.0f * (turned + Vec3f{warp, warp, warp}) + kNoiseOffset;
        const Vec3f w3 = t.cloudOctaveScale * (3.0f * q[i] + kNoiseOffset);
        startDensity[i] = starts.d[i];
        xs[i] = w2.x, ys[i] = w2.y, zs[i] = w2.z;
        bx[i] = w3.x, by[i] = w3.y, bz[i] = w3.z;
    }
    const NoiseSeriesPoints points{startDensity, xs, ys, zs, bx, by, bz};
    NoiseSeriesSums(noise, points, static_cast<std::size_t>(count), 1 + octaves, rest, kLacunarity, weight, out);
}

}  // namespace

CloudStart StartCloud(const TileShading& s, Vec3f q, float latitude, const int* storms, int stormCount) {
    const RenderTables& t = *s.tables;
    float d = t.cloudCoverage;
    const float a = std::fabs(latitude);
    if (a <= 0.7f)
        d -= (0.7f - a) * 0.3f;
    else
        d += (a - 0.7f) * 1.5f;

    Vec3f w = q;
    for (int k = 0; k < stormCount; ++k) {
        const int j = storms[k];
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
    return {d, w};
}

void CloudDensitySpan(const TileShading& s, const Vec3f* q, const float* latitude, int count, float* out) {
    if (s.setup->useRealClouds) {
        for (int i = 0; i < count; ++i) out[i] = RealCloud(s, q[i]);
        return;
    }
    const RenderTables& t = *s.tables;
    // The detail stays below 32 octaves; the rest is capped at set-up.
    const int octaves = std::clamp(t.cloudOctavesMinusOne - 1, 0, kMostDetailOctaves);
    const int rest = std::clamp(t.cloudOctaveRest - 1, 0, kMostCloudOctaves);
    // The weight of each noise point after the first: the gain multiplied in
    // once per detail octave, once more, then once per octave of the rest.
    float weight[1 + kMostDetailOctaves + kMostCloudOctaves];
    float amp = 1.0f;
    weight[0] = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        weight[1 + o] = amp;
        amp *= kGain;
    }
    amp *= kGain;
    for (int o = 0; o < rest; ++o) {
        weight[1 + octaves + o] = amp;
        amp *= kGain;
    }
    for (int begin = 0; begin < count; begin += kCloudChunkDensities) {
        const int n = std::min(kCloudChunkDensities, count - begin);
        ProceduralChunk(s, q + begin, latitude + begin, n, octaves, rest, weight, out + begin);
    }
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
