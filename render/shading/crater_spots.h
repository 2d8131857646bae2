// Where a crater record's patch is read for a point: one point at a time, and
// for a run of points at once in vector lanes that repeat the one-point
// arithmetic in its order.
#pragma once

#include <cmath>
#include <cstdint>

#include "render/shading/tile_shading.h"
#include "render/shading/vec3.h"

namespace orbivane {

// Where crater record j's patch is read for a point: the patch, its level and
// the blend toward the next, and the patch coordinates.
struct CraterSpot {
    int patch;
    int level;
    float fraction;
    float u, v;
};

// The patch coordinates' signs of record j: the patches are read turned four ways.
inline const float* CraterSigns(int j) {
    static constexpr float kSigns[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    return kSigns[(j / 4) % 4];
}

// False (no term) when p lies outside record j's square.
inline bool FindCraterSpot(const TileShading& s, int j, Vec3f p, float lnView, CraterSpot& spot) {
    const RenderTables& tables = *s.tables;
    const CraterRecord& c = tables.craters[j];
    const float a = c.centre[0] * p.x + c.centre[1] * p.y + c.centre[2] * p.z;
    if (!(std::fabs(a) < c.radius)) return false;
    const float b = c.pole[0] * p.x + c.pole[1] * p.y + c.pole[2] * p.z;
    if (!(std::fabs(b) < c.radius)) return false;
    const float* sign = CraterSigns(j);
    // Mip level for the crater's size in pixels; there is nothing finer than level 0.
    float level = -(tables.lodShift + c.logRadius + lnView) * 1.442695f;
    if (!(level > 0.0f)) level = 0.0f;
    if (level > 19.0f) level = 19.0f;
    const float whole = std::trunc(level);
    spot.patch = j % 4;
    spot.level = static_cast<int>(whole);
    spot.fraction = level - whole;
    spot.u = sign[0] * a * c.inverseRadius + 0.5f;
    spot.v = sign[1] * b * c.inverseRadius + 0.5f;
    return true;
}

// A run of nearby points and, after FindCraterSpots, one record's spots for
// them: hit[i] is 1 where FindCraterSpot finds a spot for point i, and the
// spot's level, fraction and coordinates are then those it gives.
struct CraterSpotRun {
    static constexpr int kSize = 16;
    float x[kSize], y[kSize], z[kSize], lnView[kSize];
    std::int32_t hit[kSize], level[kSize];
    float fraction[kSize], u[kSize], v[kSize];
};

// Record j's spots for the first count points of the run (at most kSize).
void FindCraterSpots(const TileShading& s, int j, int count, CraterSpotRun& run);

// The instruction set FindCraterSpots runs on.
const char* CraterSpotsTarget();

}  // namespace orbivane
