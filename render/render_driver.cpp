#include "render/render_driver.h"

#include <atomic>
#include <limits>

#include "base/floating_point_environment.h"

#include "render/set_up_render.h"
#include "render/shading/shade_tile.h"

namespace orbivane {
namespace {

// The tiles' side: halved (down to 64) while a render that asks for it would
// have fewer tiles than workers.
std::int32_t TileSideFor(const RenderRequest& render) {
    std::int32_t side = kRenderTileSize;
    if (!render.smallTilesForWorkers) return side;
    while (side > 64) {
        const TilePlan plan = MakeTilePlan(render.area, 0, side);
        if (plan.total >= WorkerCount(std::numeric_limits<std::int32_t>::max(), 0)) break;
        side /= 2;
    }
    return side;
}

}  // namespace

Status RenderPlanet(RenderContext& context, const PlanetSettings& settings, const RenderRequest& render,
                    PixelSink& sink) {
    const ScopedFloatingPointEnvironment environment;  // for the set-up and the sink on this thread
    if (const Status setUp = SetUpRender(context, settings, render); !IsOk(setUp)) return setUp;

    // Set on the calling thread when the sink refuses a tile; workers then skip their shading.
    std::atomic<bool> abandoned{false};
    Status sinkResult = Status::Ok;
    CellPool cells;
    JobSet<TileJob> jobs;
    jobs.area = render.area;
    jobs.partition = 0;
    jobs.tileSide = TileSideFor(render);
    const std::int32_t rowMask = ShadingRowMask(render);
    // A sink that finishes rows as they are shaded needs only the last row's pixels kept.
    const bool rowsOnWorker = sink.FinishesRows();
    jobs.prepare = [&](TileJob& job) {
        job.context = &context;
        job.settings = &settings;
        return cells.Prepare(job, rowMask, rowsOnWorker ? 0 : -1);
    };
    jobs.release = [&cells](TileJob& job) { cells.Release(job); };
    const auto finished = [&render, rowsOnWorker](const TileJob& job) {
        const Rect32& t = job.plan.tileRect;
        const Rect32& a = render.area;
        FinishedTile tile;
        tile.cells = job.cells;
        tile.tileRect = t;
        tile.imageRect = Rect32{t.top + a.top, t.left + a.left, t.bottom + a.top, t.right + a.left};
        tile.jobIndex = job.plan.jobIndex;
        tile.finishedOnWorker = job.finishedOnWorker;
        tile.pixelsKept = !rowsOnWorker;
        return tile;
    };
    // A row of a tile through the sink on the worker that shaded it.
    struct RowOnWorker {
        const PixelSink* sink;
        TileJob* job;
        FinishedTile tile;
        std::int32_t rows = 0;
        static void Call(void* context, std::int32_t y) {
            auto* r = static_cast<RowOnWorker*>(context);
            r->sink->FinishRow(r->tile, y + r->tile.imageRect.top - r->tile.tileRect.top, r->job->cells->samples);
            ++r->rows;
        }
    };
    jobs.run = [&abandoned, &sink, &finished, rowsOnWorker](TileJob& job) {
        if (abandoned.load(std::memory_order_relaxed)) return;
        SetUpTile(*job.context, *job.settings, job.cells->setup);
        if (rowsOnWorker) {
            RowOnWorker row{&sink, &job, finished(job)};
            ShadeTile(job, RowFinished{&RowOnWorker::Call, &row});
            job.finishedOnWorker = row.rows == row.tile.tileRect.bottom - row.tile.tileRect.top;
            return;
        }
        ShadeTile(job);
        job.finishedOnWorker = sink.FinishOnWorker(finished(job), job.cells->samples);
    };
    jobs.finish = [&](TileJob& job) {
        if (!IsOk(sinkResult)) return;
        sinkResult = sink.TakeTile(finished(job));
        if (!IsOk(sinkResult)) abandoned.store(true, std::memory_order_relaxed);
    };
    if (render.reportProgress)
        jobs.progress = [&sink](std::int32_t done, std::int32_t total) { sink.Progress(done, total); };
    const Status dispatched = RunJobs(jobs);
    return !IsOk(sinkResult) ? sinkResult : dispatched;
}

}  // namespace orbivane
