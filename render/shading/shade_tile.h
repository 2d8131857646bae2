// The render job: shades one tile of the planet into its cell buffer.
#pragma once

#include "render/shading/tile_shading.h"
#include "render/tile_job.h"

namespace orbivane {

// Called by ShadeTile when a row of the tile is finished (y in area
// coordinates), before the next row's pass two starts.
struct RowFinished {
    void (*call)(void* context, std::int32_t y) = nullptr;
    void* context = nullptr;
};

// Pass 1 over the tile and its border ring, the contour pass in mode 13, then
// pass 2 with surface, clouds, air and the output step. Writes only the job's
// cells and finished pixels.
void ShadeTile(TileJob& job, RowFinished rowFinished = {});

// The rows of cells ShadeTile needs at once for a render (a CellBuffer's
// rowMask): every row for the contour modes, whose contours read all around a
// pixel, else the last two.
std::int32_t ShadingRowMask(const RenderRequest& request);

// The output step of a pixel: mode-specific grey values, the soft clip and the
// truncation to the host's steps. colour is in colour units.
void StoreOutput(const TileShading& s, const Colour3& colour, float airOpacity, float discCoverage, OutputCell& out);

// The grey of the height maps (modes 6 and 14), in colour units: height 0 is half.
float HeightGrey(const TileShading& s, float height);

// Soft clip of a normalised colour: over-bright colours keep their hue and
// wash toward white.
Colour3 SoftClip(Colour3 c);

}  // namespace orbivane
