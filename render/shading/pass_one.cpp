#include "render/shading/tile_passes.h"

#include <algorithm>
#include <cmath>

#include "procgen/cell_coverage.h"
#include "procgen/exact_math.h"
#include "procgen/float_to_int.h"
#include "render/shading/craters.h"
#include "render/shading/terrain.h"

namespace orbivane {
namespace {

// 24 bits that name a place on the planet: its surface point on a fixed grid
// (2048 steps across the planet), mixed. The same place gives the same bits
// at every render size, turn and tile.
float PlaceHash(Vec3f p) {
    const auto grid = [](float c) {
        return static_cast<std::uint32_t>(TruncateToInt32(std::floor(c * 1024.0f)) + 4096);
    };
    std::uint32_t h = grid(p.x) * 73856093u ^ grid(p.y) * 19349663u ^ grid(p.z) * 83492791u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu);
}

constexpr float kMapViewCos = 0.70710677f;

// What pass one works out in a cell: nothing (no pixel shown reads it), the
// surface height (for the coast of a pixel to its right or below), or all of
// it, the height at the light-displaced point included (for its own pixel).
enum class CellNeed : std::uint8_t { kNothing, kHeight, kEverything };

// A cell's need from the pixels that read it: its own, the one to its right
// and the two below (below: the next row's plan, nullptr when the tile
// shades no row below).
inline CellNeed NeedOf(const RowPlan& row, const RowPlan* below, int i) {
    if (!row.g[i].onPlanet) return CellNeed::kNothing;
    if (row.surface[i]) return CellNeed::kEverything;
    const bool right = i + 1 < row.count;
    const bool read =
        (right && row.surface[i + 1]) || (below != nullptr && (below->surface[i] || (right && below->surface[i + 1])));
    return read ? CellNeed::kHeight : CellNeed::kNothing;
}

}  // namespace

// Pass one over a row of cells (the row's plan), every cell cleared first:
// the terrain noise of the row's cells in shared batches, then the craters
// and the heights at the light-displaced points the same way, each cell as
// far as its need (every cell in full with everyCell). Every value is the
// one a pixel-by-pixel pass gives; only the order of independent calls
// differs. A row's cells depend on nothing but the row.
void PassOne(const PassState& pass, const RowPlan& row, const RowPlan* below, bool everyCell) {
    const TileShading& s = pass.s;
    CellBuffer& cells = pass.cells;
    const RenderTables& tables = *s.tables;
    const float landTexture = s.setup->landTexture;
    PixelCell* cell[kMostSpanPoints];
    bool full[kMostSpanPoints];
    Vec3f p[kMostSpanPoints], lifted[kMostSpanPoints], surface[kMostSpanPoints];
    Vec3f light[kMostSpanPoints];
    const bool turned = s.context->surfaceTurned;
    const float* turn = s.context->surfaceTurn;
    // The surface's points: the view's own, or those of a turned planet.
    const Vec3f* onSurface = turned ? surface : p;
    float lnView[kMostSpanPoints], octaves[kMostSpanPoints], liftedOctaves[kMostSpanPoints];
    float liftedLnView[kMostSpanPoints], crater[kMostSpanPoints];
    int liftedOf[kMostSpanPoints];
    Terrain terrain[kMostSpanPoints], liftedTerrain[kMostSpanPoints];
    const std::int32_t y = row.y;
    for (int i0 = 0; i0 < row.count; i0 += kMostSpanPoints) {
        const int i1 = std::min(row.count, i0 + kMostSpanPoints);
        int n = 0;
        for (int i = i0; i < i1; ++i) {
            // Every cell of the buffer passes here once. Cells off the planet,
            // and those no pixel reads, read as absent corners with no ice.
            PixelCell* c = cells.At(row.left + i, y);
            PrefetchCellAhead<1>(*c, kCellsAhead);
            ClearCell(*c);
            c->v[kSurfaceHeight] = kMissingCorner;
            const CellNeed need = everyCell && row.g[i].onPlanet ? CellNeed::kEverything : NeedOf(row, below, i);
            if (need == CellNeed::kNothing) continue;
            const PixelGeometry& g = row.g[i];
            cell[n] = c;
            full[n] = need == CellNeed::kEverything;
            p[n] = g.p;
            if (turned) surface[n] = Transform(turn, g.p);
            light[n] = row.light[i];
            cell[n]->v[kLatitude] = g.p.x * tables.axis[0] + g.p.y * tables.axis[1] + g.p.z * tables.axis[2];
            lnView[n] = exact::LogF(s.map ? kMapViewCos : g.p.z);
            octaves[n] = TerrainOctaves(s, lnView[n]);
            ++n;
        }
        TerrainHeightSpan(s, onSurface, octaves, n, terrain);
        CraterReliefSpan(s, onSurface, lnView, n, crater);
        int m = 0;
        for (int i = 0; i < n; ++i) {
            PixelCell& c = *cell[i];
            if (s.cityLightsOn) c.v[kPlaceHash] = PlaceHash(onSurface[i]);  // read by the city lights alone
            c.v[kRelief] = terrain[i].relief;
            c.v[kSeaRelative] = terrain[i].seaRelative;
            c.v[kBaseNoise] = terrain[i].baseNoise;
            const float textureRelief = landTexture * terrain[i].relief;
            c.v[kTextureRelief] = textureRelief;
            const float craterRelief = crater[i];
            c.v[kCraterRelief] = craterRelief;
            const float height = SurfaceHeight(craterRelief, textureRelief);
            c.v[kSurfaceHeight] = height;
            c.v[kLitHeight] = height;
            c.v[kIceSource] = 0.0f;
            // Only lit tiles read the height at the light-displaced point, and
            // only the cell's own pixel reads it.
            if (full[i] && s.lit && !(s.hypsometric && height < tables.seaLevelShift - 0.8f)) {
                lifted[m] = LitPoint(p[i], light[i]);
                liftedOctaves[m] = octaves[i];
                liftedOf[m] = i;
                ++m;
            }
        }
        TurnPoints(turned, turn, lifted, m);
        TerrainHeightSpan(s, lifted, liftedOctaves, m, liftedTerrain);
        for (int j = 0; j < m; ++j) liftedLnView[j] = lnView[liftedOf[j]];
        CraterReliefSpan(s, lifted, liftedLnView, m, crater);
        for (int j = 0; j < m; ++j)
            cell[liftedOf[j]]->v[kLitHeight] = SurfaceHeight(crater[j], landTexture * liftedTerrain[j].relief);
    }
}

}  // namespace orbivane
