// A row of finished cells into the host's interleaved samples, in vector
// lanes that repeat OutputColour and WriteBufferPixel's arithmetic in their
// order, for the layouts and styles most renders have.
#pragma once

#include <cstdint>

#include "render/output/output_pixel.h"
#include "render/shading/pixel_cell.h"

namespace orbivane {

// Whether HostSampleRow serves the layout and style: 8- and 16-bit samples,
// colour or grey, with or without transparency, a mode that does not
// composite over the source.
bool HostSampleRowApplies(const SampleLayout& layout, const OutputStyle& style);

// The samples of count cells of a row (cells[i] for pixel i, one after
// another in memory) into out, packed, each pixel as
// WriteBufferPixel(OutputColour(...)) writes it.
void HostSampleRow(const OutputCell* cells, int count, const SampleLayout& layout, const OutputStyle& style,
                   std::uint8_t* out);

// The instruction set HostSampleRow runs on.
const char* HostSampleTarget();

}  // namespace orbivane
