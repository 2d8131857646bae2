// Where a render's finished tiles go: the host image, the editor's preview or
// an export image. A sink has two halves: a row converter, on the worker that
// shaded the row, from the row's finished pixels into the sink's own form;
// and a commit, on the render's calling thread, from a tile's converted rows
// into the sink's image, tile by tile in completion order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rect32.h"
#include "base/status.h"
#include "render/shading/pixel_cell.h"
#include "render/tile_job.h"

namespace orbivane {

// What a sink needs of every tile of a render, asked once before the first.
struct SinkNeeds {
    // The bytes per pixel of the sink's converted form, in the tile's own
    // memory (0: the sink converts nothing there).
    std::size_t convertedPixelBytes = 0;
    // Whether the commit reads the tile's finished pixels: they are then kept
    // for every row of the tile, else only for the row being converted.
    bool finishedPixels = false;
};

// A shaded tile as the render driver hands it to a sink.
struct FinishedTile {
    Rect32 imageRect{};  // the tile's pixels in image coordinates
    Rect32 tileRect{};   // the same pixels relative to the render area's top-left corner
    std::int32_t jobIndex = 0;
    const CellBuffer* cells = nullptr;
    // The plane of the cells' finished pixels this tile stands for (a map
    // set's sinks each take one).
    std::int32_t plane = 0;
    // Whether the finished pixels of every row are kept (SinkNeeds::finishedPixels);
    // otherwise only those of the row being converted are there.
    bool pixelsKept = false;
    // The tile's converted form, width x height x SinkNeeds::convertedPixelBytes
    // bytes, laid out as the sink's row converter writes it.
    std::uint8_t* converted = nullptr;

    std::int32_t Width() const { return imageRect.right - imageRect.left; }
    std::int32_t Height() const { return imageRect.bottom - imageRect.top; }
    // The finished pixel (x, y) of the image, which must lie inside imageRect;
    // a row's pixels follow one another in memory.
    const OutputCell& At(std::int32_t x, std::int32_t y) const {
        return *cells->Output(x - imageRect.left + tileRect.left, y - imageRect.top + tileRect.top, plane);
    }
};

class PixelSink {
public:
    virtual ~PixelSink() = default;
    virtual SinkNeeds Needs() const = 0;
    // Row y (image coordinates) of the tile into the sink's own form, on the
    // worker that shaded it, just after it is shaded; a tile's rows come in
    // order, the top one first. Workers call it for several tiles at once: it
    // may write only the tile's converted form or memory no other tile's
    // pixels share, and read only what stays unchanged while the render runs.
    virtual void ConvertRow(const FinishedTile& tile, std::int32_t y) const = 0;
    // The tile's converted rows into the sink's image, on the render's calling
    // thread, in completion order, once all of them are converted. A result
    // other than Ok stops the output: no later tile is shaded or committed,
    // and the render returns that result.
    virtual Status Commit(const FinishedTile& tile) = 0;
    // Progress of the render, on the calling thread, at most every 2 seconds,
    // for renders that ask for it.
    virtual void Progress(std::int32_t /*done*/, std::int32_t /*total*/) {}
};

}  // namespace orbivane
