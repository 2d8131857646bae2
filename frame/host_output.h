// Writing a render into its target: the host image, the editor's preview
// buffer or an export image. Everything here runs on the host's thread.
#pragma once

#include <cstdint>

#include "settings/planet_settings.h"

namespace orbivane {

struct TileJob;

constexpr std::int32_t kTargetHostImage = 0;
constexpr std::int32_t kTargetPreview = 1;
constexpr std::int32_t kTargetExport = 2;

// Runs one complete render to the target; failures go to ResultSlot.
void RenderToTarget(std::int32_t target);

namespace output {

struct Colour4 {
    float r, g, b, a;
};

// Sets the host's input, output and mask rectangles (and rates, planes,
// padding) for a tile at the current zoom.
void RequestRegion(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right);
// advanceState; a non-zero result is stored in ResultSlot and returned.
std::int16_t FetchRegion();
// Converts and writes every pixel of a finished tile; jobRect in image coordinates.
void WriteTile(const TileJob& job, const Rect32& jobRect);

void PutPixel(std::int32_t x, std::int32_t y, Colour4 colour, const Rect32& jobRect, const float coverage[4]);
Colour4 ReadPixel(std::int32_t x, std::int32_t y, const Rect32& jobRect);
float MaskValue(std::int32_t x, std::int32_t y, const Rect32& jobRect);
void WritePixel(std::int32_t x, std::int32_t y, const Colour4& colour, const Rect32& jobRect);

// Over-range light spills into the other channels (8- and 16-bit hosts).
void SpillOverflow(Colour4& colour);
// The output mode's treatment of the colour against the source pixel.
void ModeColourFix(Colour4& colour, const Colour4& source, std::int32_t mode, const float coverage[4],
                   bool editableTransparency);

// Copies the host's pixels into the instance's 8-bit planar preview image.
void FetchSourceForPreview();

}  // namespace output
}  // namespace orbivane
