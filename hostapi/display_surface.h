// Where a host's display-pixels service draws on this platform: the platform
// context handed with each call is one of these, owned by the plug-in's window.
#pragma once

#include <cstdint>

namespace hostapi {

struct DisplaySurface {
    std::uint32_t* pixels;  // 0xffRRGGBB
    std::int32_t width, height;
    std::int32_t rowBytes;
};

}  // namespace hostapi
