#include "procgen/build_pyramid.h"

#include "parallel/worker_pool.h"
#include "procgen/pyramid_reduction.h"

namespace orbivane {
namespace {

struct LevelJob {
    TilePlan plan;
};

}  // namespace

Status BuildPyramid(TiledImage& image, int firstLevel) {
    if (IsEmpty(image)) return Status::Ok;
    image.pyramidBuilt = false;
    for (int l = firstLevel < 0 ? 0 : firstLevel; l < image.coarsestLevel; ++l) {
        const LevelSize& next = image.levels[l + 1];
        // A level of one job is reduced here: a worker thread would cost more than the job.
        if (next.width <= kRenderTileSize && next.height <= kRenderTileSize) {
            ReduceLevelJob(image, l, Rect32{0, 0, next.height, next.width});
            continue;
        }
        JobSet<LevelJob> jobs;
        jobs.area = Rect32{0, 0, next.height, next.width};
        jobs.partition = 0;
        // Each job writes only its own rectangle of level l + 1 and reads level l.
        jobs.run = [&image, l](LevelJob& job) { ReduceLevelJob(image, l, job.plan.tileRect); };
        if (const Status status = RunJobs(jobs); !IsOk(status)) return status;
    }
    image.pyramidBuilt = true;
    return Status::Ok;
}

}  // namespace orbivane
