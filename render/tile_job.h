// A render tile as the worker pool runs it: its rectangle of the plan, the
// context and settings it shades, and its bordered cell buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "parallel/worker_pool.h"
#include "render/render_context.h"
#include "render/shading/pixel_cell.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Tile memory: aligned to 2 MB and, for 2 MB or more where the system offers
// it, in huge pages, so that a tile's cells cost a few page faults rather than
// one per 4 KB and stay within a few address-translation entries.
struct TileMemoryFree {
    void operator()(void* memory) const;
};
template <class T>
using TileMemory = std::unique_ptr<T[], TileMemoryFree>;
using CellMemory = TileMemory<PixelCell>;
using OutputMemory = TileMemory<OutputCell>;
// Memory for count records of a trivial type, their values undefined; null
// when it cannot be had.
void* AllocateTileBytes(std::size_t count, std::size_t size);
inline CellMemory AllocateCells(std::size_t count) {
    return CellMemory(static_cast<PixelCell*>(AllocateTileBytes(count, sizeof(PixelCell))));
}
inline OutputMemory AllocateOutputs(std::size_t count) {
    return OutputMemory(static_cast<OutputCell*>(AllocateTileBytes(count, sizeof(OutputCell))));
}

// One tile's cells with a one-cell border on every side, addressed by area
// coordinates (reads outside return 0 and writes outside are ignored), the
// tile's finished pixels and its converted form. The cells hold every row of
// the tile, or only the last two rows shaded: row y at (y - originY) &
// rowMask. The finished pixels are every row's, or (outputRowMask 0) the last
// row's, in outputPlanes planes (one per mode of a map set): a row of a plane
// lies whole in memory, the planes of a row one after another.
struct CellBuffer {
    std::int32_t width = 0, height = 0;     // tile width + 2, tile height + 2
    std::int32_t originX = 0, originY = 0;  // area coordinates of cell (0, 0)
    std::int32_t rowMask = -1;              // -1: every row; 1: the last two
    std::int32_t outputRowMask = -1;        // -1: every row; 0: the last one
    std::int32_t outputPlanes = 1;
    CellMemory cells;
    OutputMemory outputs;  // (width - 2) x (height - 2) x outputPlanes, the tile's own pixels
    TileSetup setup{};
    // The tile's pixels in the sink's own form, as its row converter writes
    // them (kept with the cells from one tile to the next).
    std::unique_ptr<std::uint8_t[]> converted;

    PixelCell* At(std::int32_t x, std::int32_t y) {
        const std::int32_t cx = x - originX;
        const std::int32_t cy = y - originY;
        if (cx < 0 || cy < 0 || cx >= width || cy >= height) return nullptr;
        return &cells[static_cast<std::size_t>(cy & rowMask) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(cx)];
    }
    const PixelCell* At(std::int32_t x, std::int32_t y) const { return const_cast<CellBuffer*>(this)->At(x, y); }
    float Read(std::int32_t x, std::int32_t y, int channel) const {
        const PixelCell* c = At(x, y);
        return c ? c->v[channel] : 0.0f;
    }
    void Write(std::int32_t x, std::int32_t y, int channel, float value) {
        if (PixelCell* c = At(x, y)) c->v[channel] = value;
    }
    // The finished pixel (x, y) of the tile itself in a plane, or null outside it.
    OutputCell* Output(std::int32_t x, std::int32_t y, std::int32_t plane = 0) {
        const std::int32_t cx = x - originX - 1;
        const std::int32_t cy = y - originY - 1;
        if (cx < 0 || cy < 0 || cx >= width - 2 || cy >= height - 2) return nullptr;
        const std::size_t row = static_cast<std::size_t>(cy & outputRowMask) * static_cast<std::size_t>(outputPlanes) +
                                static_cast<std::size_t>(plane);
        return &outputs[row * static_cast<std::size_t>(width - 2) + static_cast<std::size_t>(cx)];
    }
    const OutputCell* Output(std::int32_t x, std::int32_t y, std::int32_t plane = 0) const {
        return const_cast<CellBuffer*>(this)->Output(x, y, plane);
    }
};

// A cell buffer and the number of cells, of finished pixels and of converted
// bytes its memory holds.
struct PooledCells {
    std::unique_ptr<CellBuffer> buffer;
    std::size_t capacity = 0, outputCapacity = 0, convertedCapacity = 0;
};

struct TileJob {
    TilePlan plan;
    const RenderContext* context = nullptr;
    const PlanetSettings* settings = nullptr;
    CellBuffer* cells = nullptr;  // the job's cells, in `pooled`
    PooledCells pooled;
    bool rowsConverted = false;  // every row of the tile went through the sink's row converter
};

// Cell buffers for the tiles of one run: a finished tile's buffer goes to the
// next tile that starts (a job writes every cell it reads), and what is left
// at the end is kept for later runs of the process, up to a budget (fresh
// memory for every preview re-render costs a page fault per 4 KB of cells).
class CellPool {
public:
    CellPool() = default;
    CellPool(const CellPool&) = delete;
    CellPool& operator=(const CellPool&) = delete;
    ~CellPool();
    // Sizes the job's cells for its rectangle with the border ring (every row,
    // or the two rows that rowMask 1 keeps), its finished pixels (every row,
    // or the one that outputRowMask 0 keeps, in outputPlanes planes) and its
    // converted form (convertedPixelBytes for each pixel); MemoryFull when
    // they cannot be had.
    Status Prepare(TileJob& job, std::int32_t rowMask, std::int32_t outputRowMask = -1,
                   std::size_t convertedPixelBytes = 0, std::int32_t outputPlanes = 1);
    // Takes the job's cells back for the next job.
    void Release(TileJob& job);

private:
    std::vector<PooledCells> spare_;
};

}  // namespace orbivane
