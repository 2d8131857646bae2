// Set-up steps that belong to the image side of the renderer: the sampler's
// filter kernel and the images a render samples (the built-in maps and the
// real-clouds image).
#pragma once

#include "base/status.h"
#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Builds the resampling kernel of the image sampler into the context.
void BuildSamplerKernel(RenderContext& context);

// Loads the five built-in maps; a failure stops the render.
Status LoadRenderImages(RenderContext& context, const PlanetSettings& settings);

}  // namespace orbivane
