/*
 * Fills the image side of the context: the filter kernel, the built-in maps and the pyramids made
 * from the crater patches.
 */
#include "render/set_up_hooks.h"

#include "render/image_loading.h"

namespace orbivane {

void BuildSamplerKernel(RenderContext& context) { BuildFilterKernel(context.tables.filterKernel); }

Status LoadRenderImages(RenderContext& context, const PlanetSettings&) {
    if (const Status loaded = LoadAllBuiltInMaps(context); !IsOk(loaded)) return loaded;
    // Images point at the context's own kernel table, so a kernel rebuilt there reaches them
    // without linking again.
    for (TiledImage* image : {&context.moonMap, &context.craterPatches[0], &context.craterPatches[1],
                              &context.craterPatches[2], &context.craterPatches[3]})
        image->kernel = &context.tables.filterKernel;
    // Needs the patches loaded, so it follows the check above.
    MakeGrey8Pyramids(context.craterPatches, 4, context.craterPyramids, context.craterPyramidStorage);
    context.builtInMapSize = kMoonMapSize;
    context.builtInMapLevels = context.moonMap.coarsestLevel;
    // The real-clouds image comes with the render's inputs (context.request.clouds);
    // without one, RealClouds behaves as off.
    return Status::Ok;
}

}  // namespace orbivane
