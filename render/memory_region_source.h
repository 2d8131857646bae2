// A host image held in memory as interleaved samples, as a region source:
// for the tests and benchmarks that drive the real host sinks without a
// filter record. At zoom 1 the sinks write straight into the image; in a
// reduced view they get a copy of every zoom-th pixel to read (what they
// write then goes to that copy).
#pragma once

#include <cstdint>
#include <vector>

#include "render/output/region_source.h"

namespace orbivane {

class MemoryRegionSource : public RegionSource {
public:
    // The image: width x height pixels of pixelBytes, rows rowBytes apart.
    MemoryRegionSource(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pixelBytes,
                       std::int32_t rowBytes, std::int32_t zoom = 1, std::int32_t panX = 0, std::int32_t panY = 0);
    Status Fetch(const Rect32& rect, HostRegion& region) override;
    bool MayGiveMask() const override { return false; }

private:
    std::uint8_t* pixels_;
    std::int32_t width_, height_, pixelBytes_, rowBytes_;
    std::int32_t zoom_, panX_, panY_;
    std::vector<std::uint8_t> copy_;
};

}  // namespace orbivane
