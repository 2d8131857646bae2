#include "render/build_pyramid.h"

#include "procgen/pyramid_reduction.h"
#include "render/job_dispatcher.h"

namespace orbivane {

void BuildPyramid(TiledImage& image, int firstLevel) {
    if (IsEmpty(image)) return;
    for (int l = firstLevel < 0 ? 0 : firstLevel; l < image.coarsestLevel; ++l) {
        const LevelSize& next = image.levels[l + 1];
        JobRequest request;
        request.area = Rect32{0, 0, next.height, next.width};
        request.partition = 0;
        // Each job writes only its own rectangle of level l + 1 and reads level l.
        request.run = [&image, l](TileJob& job) { ReduceLevelJob(image, l, job.plan.tileRect); };
        RunJobs(request);
    }
    image.pyramidBuilt = true;
}

}  // namespace orbivane
