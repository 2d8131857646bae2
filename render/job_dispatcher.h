// The worker pool: runs one job per rectangle of a tile plan on a few worker
// threads (one per slot, kept for the whole run), at most one running job per
// processor, and hands finished jobs back to the calling thread in the order
// they complete.
//
// Contract while RunJobs runs:
// - A job's `run` executes on a worker. It may write only its own TileJob and
//   CellBuffer, and whatever the caller set aside for that one rectangle; it
//   may read anything the caller does not change while jobs run (the render
//   context, the settings, shared images).
// - `finish` and `progress` execute on the calling thread, one at a time, never
//   at the same time as another call of either. `finish` sees a job whose `run`
//   has returned; the slot's next job may already be running. The job's cells
//   go to a later job (of this run or a later one) when it returns: every job
//   writes each cell it reads.
// - The caller's thread touches nothing a running job reads until RunJobs returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "render/pixel_cell.h"
#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

constexpr std::int32_t kRenderTileSize = 256;
constexpr int kMaxWorkers = 100;

struct TilePlan {
    std::int32_t width = 0, height = 0;
    std::int32_t across = 0, total = 0;
    std::int32_t jobIndex = 0;
    std::int32_t cellsWide = 0, cellsHigh = 0;
    std::int32_t partition = 0;
    Rect32 area{};                    // top, left, bottom, right
    Rect32 tileRect{-1, -1, -1, -1};  // relative to the area's top-left corner
};

// One tile's cells with a one-cell border on every side, addressed by area
// coordinates. Reads outside return 0 and writes outside are ignored.
struct CellBuffer {
    std::int32_t width = 0, height = 0;     // tile width + 2, tile height + 2
    std::int32_t originX = 0, originY = 0;  // area coordinates of cell (0, 0)
    std::unique_ptr<PixelCell[]> cells;
    TileSetup setup{};

    PixelCell* At(std::int32_t x, std::int32_t y) {
        const std::int32_t cx = x - originX;
        const std::int32_t cy = y - originY;
        if (cx < 0 || cy < 0 || cx >= width || cy >= height) return nullptr;
        return &cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(cx)];
    }
    const PixelCell* At(std::int32_t x, std::int32_t y) const { return const_cast<CellBuffer*>(this)->At(x, y); }
    float Read(std::int32_t x, std::int32_t y, int channel) const {
        const PixelCell* c = At(x, y);
        return c ? c->v[channel] : 0.0f;
    }
    void Write(std::int32_t x, std::int32_t y, int channel, float value) {
        if (PixelCell* c = At(x, y)) c->v[channel] = value;
    }
};

// One job: its rectangle of the plan and, for jobs that ask for them, its cells.
// Render jobs also carry the context and settings they shade.
struct TileJob {
    TilePlan plan;
    const RenderContext* context = nullptr;
    const PlanetSettings* settings = nullptr;
    CellBuffer* cells = nullptr;
};

struct JobRequest {
    Rect32 area{};
    std::int32_t partition = 0;
    bool withCells = false;                    // give each job a bordered cell buffer of its rectangle
    const RenderContext* context = nullptr;    // copied into every job
    const PlanetSettings* settings = nullptr;  // copied into every job
    std::function<void(TileJob&)> run;         // on a worker
    std::function<void(TileJob&)> finish;      // on the calling thread, in completion order
    std::function<void(std::int32_t done, std::int32_t total)> progress;  // calling thread, every 2 s
};

// The plan for an area and partition mode (jobIndex 0, tileRect all -1).
TilePlan MakeTilePlan(const Rect32& area, std::int32_t partition);
// The rectangle of job n, relative to the area's top-left corner.
Rect32 JobRectangle(const TilePlan& plan, std::int32_t n);
// Processors (or ORBIVANE_WORKERS), limited by the job count and to 100;
// partition modes 1 and 7 use one worker.
int WorkerCount(std::int32_t total, std::int32_t partition);

// Runs every job of the plan and returns when all have completed: 0, or -108
// when a job's memory could not be had (that job is counted as done and is
// neither run nor finished).
std::int32_t RunJobs(const JobRequest& request);

}  // namespace orbivane
