// The render job: shades one tile of the planet into its cell buffer.
#pragma once

#include "render/shading/tile_shading.h"
#include "render/tile_job.h"

namespace orbivane {

// Told by ShadeTile of each row of the tile as it is finished (y in area
// coordinates), before the next row's pass two starts.
class RowFinished {
public:
    virtual void operator()(std::int32_t y) = 0;

protected:
    ~RowFinished() = default;
};

// Pass 1 over the tile and its border ring, the contour pass in mode 13, then
// pass 2 with surface, clouds, air and the output step. Writes only the job's
// cells and finished pixels.
void ShadeTile(TileJob& job, RowFinished* rowFinished = nullptr);

// The rows of cells ShadeTile needs at once for a render (a CellBuffer's
// rowMask): every row for the contour modes, whose contours read all around a
// pixel, else the last two.
std::int32_t ShadingRowMask(const RenderRequest& request);

// The grey of the height maps (modes 6 and 14), in colour units: height 0 is half.
float HeightGrey(const TileShading& s, float height);

}  // namespace orbivane
