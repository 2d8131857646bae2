// The picture a settings file's thumbnail is made from, with no toolkit: a
// square of 32-bit BGRA pixels scaled to a side of its own, as RGB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbivane::editor {

// The side x side square at (x, y) of BGRA rows `stride` bytes apart (alpha
// ignored), scaled to `to` x `to` RGB rows (3 bytes a pixel) with a triangle
// filter: shrinking, each pixel is a tent-weighted average of the source
// pixels within one output pixel of its centre; growing, it blends its
// nearest two in each direction. Empty when side or to is not positive.
std::vector<std::uint8_t> ScaleBgraSquareToRgb(const std::uint8_t* bgra, std::ptrdiff_t stride, int x, int y, int side,
                                               int to);

}  // namespace orbivane::editor
