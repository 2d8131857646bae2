#include "render/shading/tile_passes.h"

#include <algorithm>

#include "render/shading/geometry_row.h"

namespace orbivane {
namespace {

// Whether the colour of a pixel beyond the twilight band on the night side
// (p . L <= -w) is black before the air whatever the surface there: the lit
// colour output, whose sunset factors are 0 there, the land and sea as the
// light leaves them and the clouds unlit, with no city lights and no land
// shown unlit.
bool NightHidesSurface(const TileShading& s) {
    return s.lit && s.mode.output == ModeOutput::Colour && !s.mode.landOnly && !s.hypsometric && !s.cityLightsOn &&
           !s.context->request.shadeUnseenSurface;
}

// Whether a globe's pixel lies outside the air's shell, as AddAir and the
// finishing lanes find it (1 - rho^2 below 0 at the shell's scale).
bool OutsideAirShell(const TileShading& s, const PixelGeometry& g) {
    const float scale = s.setup->radius * (1.0f + s.airDepth);
    const float sx = g.dx / scale, sy = g.dy / scale;
    return 1.0f - (sx * sx + sy * sy) < 0.0f;
}

}  // namespace

// Row y's plan from the tile's left border to right (exclusive), on the
// equirectangular map from the tile's columns.
void PlanRow(const PassState& pass, const MapColumns& columns, std::int32_t y, std::int32_t right, RowPlan& row) {
    const TileShading& s = pass.s;
    const Rect32& t = pass.tile;
    const bool oneMode = pass.modeCount == 1;
    row.y = y;
    row.left = t.left - 1;
    row.count = static_cast<int>(right - row.left);
    const bool mapColumns = columns.count > 0;
    if (mapColumns)
        EquirectangularGeometryRow(s, columns, row.left, y, row.count, row.g);
    else
        for (int i = 0; i < row.count; i += kMostSpanPoints)
            GeometryRow(s, row.left + i, y, std::min(kMostSpanPoints, row.count - i), row.g + i);
    const MapRow lightRow = mapColumns && s.perPixelLight ? EquirectangularLightRow(s, y) : MapRow{0.0f, 0.0f};
    const bool shadedRow = y >= t.top && y < t.bottom;
    // A map set's modes show the surface wherever one of them does: none is left out.
    const bool night = oneMode && NightHidesSurface(s);
    const bool airAlone = oneMode && s.map && s.mode.airOnly && !s.context->request.shadeUnseenSurface;
    for (int i = 0; i < row.count; ++i) {
        const PixelGeometry& g = row.g[i];
        const std::int32_t x = row.left + i;
        row.light[i] = s.light;
        if (g.onPlanet && s.perPixelLight)
            row.light[i] = mapColumns ? EquirectangularPixelLight(s, columns, x, lightRow, g) : PixelLight(s, g);
        // LightAt's d, compared as the colour's night fade compares it.
        const bool hidden = airAlone || (night && Dot(g.p, row.light[i]) <= -s.twilight);
        row.surface[i] = shadedRow && x >= t.left && x < t.right && g.onPlanet && !hidden;
        row.space[i] = !s.map && !g.onPlanet && (!s.airOn || OutsideAirShell(s, g));
    }
}

}  // namespace orbivane
