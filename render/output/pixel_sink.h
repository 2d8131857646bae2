// Where a render's finished tiles go: the host image, the editor's preview
// buffer or an export image. A sink resolves its own format and stride once
// per render, before the first tile.
#pragma once

#include <cstdint>
#include <vector>

#include "render/shading/pixel_cell.h"
#include "render/tile_job.h"

namespace orbivane {

// A shaded tile as the render driver hands it over: its finished pixels.
struct FinishedTile {
    const CellBuffer* cells = nullptr;
    Rect32 tileRect{};   // relative to the render area's top-left corner
    Rect32 imageRect{};  // the same pixels in image coordinates
    std::int32_t jobIndex = 0;
    // Set when the sink's FinishOnWorker or FinishRow did the tile's work on the worker.
    bool finishedOnWorker = false;
    // False when the sink finished the tile's rows on the worker as they were
    // shaded: only the last row's finished pixels are kept, and At must not be
    // read after the tile is shaded.
    bool pixelsKept = true;

    // The finished pixel (x, y) of the image, which must lie inside imageRect;
    // a row's pixels follow one another in memory.
    const OutputCell& At(std::int32_t x, std::int32_t y) const {
        return *cells->Output(x - imageRect.left + tileRect.left, y - imageRect.top + tileRect.top);
    }
};

class PixelSink {
public:
    virtual ~PixelSink() = default;
    // Takes one finished tile, on the render's calling thread, in completion
    // order. A result other than Ok stops the output: no later tile is shaded
    // or handed over, and the render returns that result.
    virtual Status TakeTile(const FinishedTile& tile) = 0;
    // The part of a tile's output that needs nothing from the calling thread,
    // done on the worker that shaded it, before TakeTile; true when it did
    // something TakeTile then relies on. Workers call it for several tiles at
    // once: it may write only samples (the tile's own buffer) or memory no
    // other tile's pixels share, and read only what stays unchanged while the
    // render runs.
    virtual bool FinishOnWorker(const FinishedTile& /*tile*/, std::vector<std::uint8_t>& /*samples*/) const {
        return false;
    }
    // Whether every tile's output is done on the workers a row at a time, by
    // FinishRow as each row is shaded, so that TakeTile needs none of the
    // tile's finished pixels (asked once per render, before the first tile).
    virtual bool FinishesRows() const { return false; }
    // Row y (image coordinates) of the tile, on the worker, just after it is
    // shaded; a tile's rows come in order, the top one first. The same rules
    // as for FinishOnWorker hold.
    virtual void FinishRow(const FinishedTile& /*tile*/, std::int32_t /*y*/,
                           std::vector<std::uint8_t>& /*samples*/) const {}
    // Progress of the render, on the calling thread, at most every 2 seconds,
    // for renders that ask for it.
    virtual void Progress(std::int32_t /*done*/, std::int32_t /*total*/) {}
};

}  // namespace orbivane
