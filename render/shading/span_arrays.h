// A span of pixels holds one float array per quantity, its quantities named
// once in a list macro, LIST(X) calling X(name) for each: the span's arrays
// and the table of them, for code that treats every array alike (the padding
// past the last pixel, the tests' comparisons), both come from the list.
#pragma once

// In a span struct with kSize: float name[kSize]; for each name of a list.
#define ORBIVANE_SPAN_ARRAY(name) float name[kSize];

namespace orbivane {

// The most points one span call works on at once.
constexpr int kMostSpanPoints = 256;

// One of a span's arrays, as a member.
template <class Span>
using SpanArray = float (Span::*)[Span::kSize];

}  // namespace orbivane
