// A rectangle of pixels as top, left, bottom, right (bottom and right excluded),
// shared by the settings, the renderer and the host interface.
#pragma once

#include <cstdint>

namespace orbivane {

struct Rect32 {
    std::int32_t top, left, bottom, right;
};

}  // namespace orbivane
