// Runs jobs over the rectangles of a tile plan on one worker thread per
// processor, and hands finished tiles back to the calling thread in the order
// they complete.
#pragma once

#include <cstdint>
#include <memory>

#include "render/pixel_cell.h"
#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

constexpr std::int32_t JOB_RENDER = 2;
constexpr std::int32_t JOB_REDUCE_LEVEL = -1000;
constexpr std::int32_t JOB_REDUCE_ALTERNATIVE = -1001;  // recognised, never submitted
constexpr std::int32_t JOB_NONE = 999;

constexpr std::int32_t kRenderTileSize = 256;
constexpr int kMaxWorkers = 100;
constexpr int kJobArgumentCount = 4;

struct TilePlan {
    std::int32_t width = 0, height = 0;
    std::int32_t across = 0, total = 0;
    std::int32_t jobIndex = 0;
    std::int32_t cellsWide = 0, cellsHigh = 0;
    std::int32_t partition = 0;
    Rect32 area{};                  // top, left, bottom, right
    Rect32 tileRect{-1, -1, -1, -1};  // relative to the area's top-left corner
};

struct TileJob;

// One tile's cells with a one-cell border on every side, addressed by area
// coordinates. Reads outside return 0 and writes outside are ignored.
struct CellBuffer {
    std::int32_t id = 0, altId = 1000;
    TileJob* owner = nullptr;
    std::int32_t width = 0, height = 0;  // tile width + 2, tile height + 2
    std::int32_t originX = 0, originY = 0;  // area coordinates of cell (0, 0)
    std::unique_ptr<PixelCell[]> cells;
    TileSetup setup{};

    PixelCell* At(std::int32_t x, std::int32_t y) {
        const std::int32_t cx = x - originX;
        const std::int32_t cy = y - originY;
        if (cx < 0 || cy < 0 || cx >= width || cy >= height) return nullptr;
        return &cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(cx)];
    }
    float Read(std::int32_t x, std::int32_t y, int channel) {
        const PixelCell* c = At(x, y);
        return c ? c->v[channel] : 0.0f;
    }
    void Write(std::int32_t x, std::int32_t y, int channel, float value) {
        if (PixelCell* c = At(x, y)) c->v[channel] = value;
    }
};

struct TileJob {
    std::int32_t jobCode = JOB_NONE;
    std::int32_t status = -1;
    TilePlan plan;
    RenderContext* context = nullptr;
    const PlanetSettings* settings = nullptr;
    CellBuffer* cells = nullptr;
    std::int32_t cellCount = 0;
    std::uintptr_t arguments[kJobArgumentCount] = {};
};

// What the caller supplies: the shading of a render tile (on a worker), the
// hand-over of a finished tile and the progress report (both on the calling
// thread). Any of them may be null.
struct JobHooks {
    void (*shadeTile)(TileJob& job, void* user) = nullptr;
    void (*finishTile)(TileJob& job, void* user) = nullptr;
    void (*progress)(std::int32_t done, std::int32_t total, void* user) = nullptr;
    void* user = nullptr;
};

struct JobRequest {
    std::int32_t jobCode = JOB_RENDER;
    Rect32 area{};  // used by the reduction jobs; other jobs cover the context's filterRect
    std::uintptr_t arguments[kJobArgumentCount] = {};
    std::int32_t partition = 0;
    RenderContext* context = nullptr;
    const PlanetSettings* settings = nullptr;
    JobHooks hooks;
    bool reportProgress = false;  // armed for renders into the host image only
};

// The plan for an area and partition mode (jobIndex 0, tileRect all -1).
TilePlan MakeTilePlan(const Rect32& area, std::int32_t partition);
// The rectangle of job n, relative to the area's top-left corner.
Rect32 JobRectangle(const TilePlan& plan, std::int32_t n);
// Processors (or ORBIVANE_WORKERS), limited by the job count and to 100;
// partition modes 1 and 7 use one worker.
int WorkerCount(std::int32_t total, std::int32_t partition);

// Runs every job of the plan and returns when all have completed: 0, or -108
// when a job's memory could not be had (that job is counted as done).
std::int32_t RunJobs(const JobRequest& request);

}  // namespace orbivane
