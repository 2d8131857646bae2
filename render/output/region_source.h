// Where the host sinks get the host's buffers for a tile: the frame asks the
// host through its filter record; tests and benchmarks hand over memory.
#pragma once

#include <cstdint>

#include "base/rect32.h"
#include "base/status.h"

namespace orbivane {

// The host's buffers for one tile, each starting at the tile's first pixel.
struct HostRegion {
    const std::uint8_t* in = nullptr;  // the source pixels (null: black, opaque)
    std::int32_t inRowBytes = 0;
    std::uint8_t* out = nullptr;
    std::int32_t outRowBytes = 0;
    Rect32 outRect{};                    // where the host's out buffer may be written, image coordinates
    const std::uint8_t* mask = nullptr;  // 8-bit selection mask (null: everything selected)
    std::int32_t maskRowBytes = 0;
};

class RegionSource {
public:
    virtual ~RegionSource() = default;
    // The host's buffers for the pixels of rect (render pixels), each starting
    // at rect's first pixel; Ok, or the host's error (the buffers are then not
    // valid, and the render stops).
    virtual Status Fetch(const Rect32& rect, HostRegion& region) = 0;
    // The render's progress, for sources whose host shows it.
    virtual void Progress(std::int32_t /*done*/, std::int32_t /*total*/) {}
    // Whether a fetched region may come with a selection mask (asked once per render).
    virtual bool MayGiveMask() const { return true; }
};

}  // namespace orbivane
