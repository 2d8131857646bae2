#include "render/set_up_hooks.h"

namespace orbivane {

// The image sampler and the built-in maps are not part of the renderer yet:
// until they are, a render has no kernel, no maps (builtInMapSize stays 0) and
// no cloud image, and every sampling path that needs them is off.
void BuildSamplerKernel(RenderContext&) {}

void LoadRenderImages(RenderContext& context, const PlanetSettings&) {
    context.builtInMapSize = 0;
    context.builtInMapLevels = 0;
    context.cloudImageLoaded = false;
}

}  // namespace orbivane
