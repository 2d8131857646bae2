#include "render/render_driver.h"

#include <atomic>
#include <limits>

#include "base/floating_point_environment.h"

#include "render/set_up_render.h"
#include "render/shading/shade_tile.h"

namespace orbivane {
namespace {

// The tiles' side: halved (down to 64) while a render that asks for it would
// have fewer tiles than workers. A map set's tiles, each the work of several
// renders, have half the side, so that the workers' last round is short.
std::int32_t TileSideFor(const RenderRequest& render) {
    std::int32_t side = render.mapSet != 0 ? kRenderTileSize / 2 : kRenderTileSize;
    if (!render.smallTilesForWorkers) return side;
    while (side > 64) {
        const TilePlan plan = MakeTilePlan(render.area, 0, side);
        if (plan.total >= WorkerCount(std::numeric_limits<std::int32_t>::max(), 0)) break;
        side /= 2;
    }
    return side;
}

// A tile as its sink sees it.
FinishedTile TileOf(const TileJob& job, const Rect32& area, const SinkNeeds& needs) {
    const Rect32& t = job.plan.tileRect;
    FinishedTile tile;
    tile.imageRect = Rect32{t.top + area.top, t.left + area.left, t.bottom + area.top, t.right + area.left};
    tile.tileRect = t;
    tile.jobIndex = job.plan.jobIndex;
    tile.cells = job.cells;
    tile.pixelsKept = needs.finishedPixels;
    tile.converted = job.cells != nullptr ? job.cells->converted.get() : nullptr;
    return tile;
}

// A tile's rows through the sink's row converter as they are shaded.
class ConvertRows final : public RowFinished {
public:
    ConvertRows(const PixelSink& sink, const FinishedTile& tile) : sink_(sink), tile_(tile) {}
    void operator()(std::int32_t y) override {
        sink_.ConvertRow(tile_, y - tile_.tileRect.top + tile_.imageRect.top);
        ++rows_;
    }
    bool AllRows() const { return rows_ == tile_.Height(); }

private:
    const PixelSink& sink_;
    const FinishedTile& tile_;
    std::int32_t rows_ = 0;
};

}  // namespace

Status RenderPlanet(RenderContext& context, const PlanetSettings& settings, const RenderRequest& render,
                    PixelSink& sink) {
    const ScopedFloatingPointEnvironment environment;  // for the set-up and the sink on this thread
    if (render.mapSet != 0 && !(MapSetValid(render.mapSet) && (render.mapSet & MapSetBit(render.mode)) != 0))
        return Status::BadParameters;
    if (const Status setUp = SetUpRender(context, settings, render); !IsOk(setUp)) return setUp;

    // Set on the calling thread when the sink refuses a tile; workers then skip their shading.
    std::atomic<bool> abandoned{false};
    Status sinkResult = Status::Ok;
    const SinkNeeds needs = sink.Needs();
    CellPool cells;
    JobSet<TileJob> jobs;
    jobs.area = render.area;
    jobs.partition = 0;
    jobs.tileSide = TileSideFor(render);
    const std::int32_t rowMask = ShadingRowMask(render);
    const std::int32_t planes = OutputPlanesOf(render);
    jobs.prepare = [&](TileJob& job) {
        job.context = &context;
        job.settings = &settings;
        return cells.Prepare(job, rowMask, needs.finishedPixels ? -1 : 0, needs.convertedPixelBytes, planes);
    };
    jobs.release = [&cells](TileJob& job) { cells.Release(job); };
    jobs.run = [&](TileJob& job) {
        if (abandoned.load(std::memory_order_relaxed)) return;
        SetUpTile(*job.context, *job.settings, job.cells->setup);
        const FinishedTile tile = TileOf(job, render.area, needs);
        ConvertRows rows(sink, tile);
        ShadeTile(job, &rows);
        job.rowsConverted = rows.AllRows();
    };
    jobs.finish = [&](TileJob& job) {
        // A tile left part shaded (its run failed, which RunJobs returns) is not committed.
        if (!IsOk(sinkResult) || !job.rowsConverted) return;
        sinkResult = sink.Commit(TileOf(job, render.area, needs));
        if (!IsOk(sinkResult)) abandoned.store(true, std::memory_order_relaxed);
    };
    if (render.reportProgress)
        jobs.progress = [&sink](std::int32_t done, std::int32_t total) { sink.Progress(done, total); };
    const Status dispatched = RunJobs(jobs);
    return !IsOk(sinkResult) ? sinkResult : dispatched;
}

}  // namespace orbivane
