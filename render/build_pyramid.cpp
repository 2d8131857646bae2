#include "render/build_pyramid.h"

#include "render/job_dispatcher.h"

namespace orbivane {

void BuildPyramid(TiledImage& image, int firstLevel) {
    if (IsEmpty(image)) return;
    for (int l = firstLevel < 0 ? 0 : firstLevel; l < image.coarsestLevel; ++l) {
        const LevelSize& next = image.levels[l + 1];
        JobRequest request;
        request.jobCode = JOB_REDUCE_LEVEL;
        request.area = Rect32{0, 0, next.height, next.width};
        request.arguments[0] = reinterpret_cast<std::uintptr_t>(&image);
        request.arguments[1] = static_cast<std::uintptr_t>(l);
        request.partition = 0;
        RunJobs(request);
    }
    image.pyramidBuilt = true;
}

}  // namespace orbivane
