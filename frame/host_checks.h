// What the module checks of the rectangles, planes and pixel buffers a host
// hands over before it uses them: each check says whether they are usable.
#pragma once

#include <cstdint>

#include "base/rect32.h"
#include "render/output/region_source.h"
#include "settings/output_modes.h"

namespace orbivane {

// The buffer space prepare asks for at a filter width: the host output's row
// buffer of (width + 4) rows of 128 bytes, and 1032 bytes more.
std::int64_t BufferSpaceFor(std::int64_t width);

// A filter rectangle the module can render: not inverted, and its width and
// height (with a tile's step to spare), the buffer space prepare asks for and
// the count of the render's tiles each fit the 32 bits that hold them.
bool FilterRectUsable(const Rect32& filter);

// With editable transparency, the transparency sample the record names
// (inLayerPlanes) lies within the pixel, after its colour samples.
bool TransparencySampleUsable();

// A map set's image: its planes are the set's groups, each mode's colour
// planes and, with editable transparency, its transparency.
bool MapSetPlanesUsable(MapSet set);

// A host buffer of rect's pixels, rows rowBytes apart, holds `columns` x
// `rows` pixels of pixelBytes from its first one.
bool BufferHolds(const Rect32& rect, std::int32_t rowBytes, std::int64_t columns, std::int64_t rows,
                 std::int64_t pixelBytes);

// The buffers advanceState handed over for the tile asked for (pixelBytes a
// pixel) reach as far as the sinks read and write them: the input and the
// mask the whole tile, the output the part of the tile its rectangle covers.
bool RegionHoldsTile(const Rect32& tile, const HostRegion& region, std::int64_t pixelBytes);

}  // namespace orbivane
