// A row's finished pixels into a sink's own form, on the worker that shaded
// the row: packed interleaved samples (the host image's, an export image's
// RGBA), or the editor preview's 8-bit planes over the checkerboard. Both for
// styles that do not read the source, each pixel as OutputColour gives it
// over nothing. The common layouts' samples come from vector lanes that
// repeat OutputColour and WriteBufferPixel's arithmetic in their order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/output/output_colour.h"
#include "render/output/sample_layout.h"
#include "render/shading/pixel_cell.h"

namespace orbivane {

// count finished pixels (cells[i] for pixel i, one after another in memory)
// into out, packed pixels of the layout, each as
// WriteBufferPixel(OutputColour(...)) writes it.
void ConvertSampleRow(const OutputCell* cells, int count, const SampleLayout& layout, const OutputStyle& style,
                      std::uint8_t* out);

// count finished pixels of row y from column x on, over the checkerboard,
// into the preview's planes (one, or three `plane` bytes apart): pixel i at
// out[i].
void ConvertPreviewRow(const OutputCell* cells, int count, std::int32_t x, std::int32_t y, const OutputStyle& style,
                       int planes, std::size_t plane, std::uint8_t* out);

// Whether SampleRowLanes serves the layout and style: 8- and 16-bit samples,
// colour or grey, with or without transparency, a mode that does not
// composite over the source.
bool SampleRowLanesApply(const SampleLayout& layout, const OutputStyle& style);

// ConvertSampleRow in vector lanes, for a layout and style they serve.
void SampleRowLanes(const OutputCell* cells, int count, const SampleLayout& layout, const OutputStyle& style,
                    std::uint8_t* out);

// The instruction set SampleRowLanes runs on.
const char* SampleRowTarget();

}  // namespace orbivane
