#include "frame/host_output.h"

namespace orbivane {

// The planet's surface shading is not part of the renderer yet, so a run
// leaves the host's pixels as they are.
void RenderToTarget(std::int32_t) {}

}  // namespace orbivane
