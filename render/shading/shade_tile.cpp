#include "render/shading/shade_tile.h"

#include <utility>

#include "render/shading/contour_pass.h"
#include "render/shading/tile_passes.h"

namespace orbivane {

float HeightGrey(const TileShading& s, float height) {
    return s.half + height * (s.context->request.bitsPerChannel <= 8 ? s.full : s.half);
}

std::int32_t ShadingRowMask(const RenderRequest& request) { return TraitsOf(request.mode).hypsometric ? -1 : 1; }

void ShadeTile(TileJob& job, RowFinished* rowFinished) {
    if (job.cells == nullptr || job.context == nullptr || job.settings == nullptr) return;
    TileShading s;
    PrepareTileShading(job, s);
    // A map set's modes, each shaded as a render of its own; pass one finds
    // what any of them reads (the heights at the light-displaced points, the
    // places of the city lights).
    TileShading setModes[kOutputModeCount];
    const TileShading* modes[kOutputModeCount] = {&s};
    int modeCount = 1;
    if (job.context->request.mapSet != 0) {
        OutputMode inSet[kOutputModeCount];
        modeCount = MapSetModes(job.context->request.mapSet, inSet);
        for (int k = 0; k < modeCount; ++k) {
            PrepareTileShading(job, setModes[k], inSet[k]);
            modes[k] = &setModes[k];
            s.lit = s.lit || setModes[k].lit;
            s.cityLightsOn = s.cityLightsOn || setModes[k].cityLightsOn;
        }
    }
    CellBuffer& cells = *job.cells;
    const Rect32& t = job.plan.tileRect;
    const PassState pass{s, cells, t, modes, modeCount};
    RowPlan plans[2];
    RowPlan* row = &plans[0];
    RowPlan* next = &plans[1];
    MapColumns columns;
    PlanMapColumns(s, t.left - 1, static_cast<int>(t.right - t.left + 2), columns);
    if (s.hypsometric) {
        // The contours read the heights all around a pixel: pass one first for
        // the whole tile and its border ring, whose cells must then keep every
        // row.
        if (cells.rowMask >= 0) return;
        for (std::int32_t y = t.top - 1; y <= t.bottom; ++y) {
            PlanRow(pass, columns, y, t.right + 1, *row);
            PassOne(pass, *row, nullptr, true);
        }
        ContourPass(cells, t, s.tables->seaLevelShift);
        for (std::int32_t y = t.top; y < t.bottom; ++y) {
            PlanRow(pass, columns, y, t.right, *row);
            PassTwo(pass, *row);
            if (rowFinished != nullptr) (*rowFinished)(y);
        }
        return;
    }
    // Pass two's row y reads only rows y - 1 and y, so it follows pass one's row
    // y while that row's cells are still in the nearer caches (and the cells
    // need keep only those two rows); nothing reads the bottom border row or
    // the right border column, so pass one leaves them out. Each row is planned
    // once, before pass one of the row above, which learns from it which of its
    // cells the row's pixels read.
    PlanRow(pass, columns, t.top - 1, t.right, *row);
    PlanRow(pass, columns, t.top, t.right, *next);
    PassOne(pass, *row, next, false);
    for (std::int32_t y = t.top; y < t.bottom; ++y) {
        std::swap(row, next);
        const bool below = y + 1 < t.bottom;
        if (below) PlanRow(pass, columns, y + 1, t.right, *next);
        PassOne(pass, *row, below ? next : nullptr, false);
        PassTwo(pass, *row);
        if (rowFinished != nullptr) (*rowFinished)(y);
    }
}

}  // namespace orbivane
