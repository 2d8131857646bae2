// Writing a render into its target: the host image, the editor's preview
// buffer or an export image.
#pragma once

#include <cstdint>

namespace orbivane {

constexpr std::int32_t kTargetHostImage = 0;
constexpr std::int32_t kTargetPreview = 1;
constexpr std::int32_t kTargetExport = 2;

// Runs one complete render to the target; the result goes to ResultSlot.
void RenderToTarget(std::int32_t target);

}  // namespace orbivane
