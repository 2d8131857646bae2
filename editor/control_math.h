// The arithmetic of the editor's custom controls, apart from any toolkit:
// slider thumbs and drags, number-box text, direction-ball markers and drags.
#pragma once

#include <cstdint>
#include <string>

#include "editor/control_table.h"
#include "settings/planet_settings.h"

namespace orbivane::editor {

// The thumb's left edge for a value (truncating integer arithmetic).
int ThumbX(const ControlRect& slider, int value, int minimum, int maximum);
// The value a drag gives for the mouse's x, clamped to the range.
int DragSliderValue(const ControlRect& slider, int mouseX, int minimum, int maximum);

// "%g" of a value: 37, 12.9.
std::string FormatNumber(double value);
// As atof reads it (at most 255 characters): text that does not start with a number reads 0.
double ParseNumber(const std::string& text);
double ClampToRange(double value, int minimum, int maximum);

struct Direction {
    float x = 0, y = 0, z = 1;
};

// The marker point and the start of the line drawn to it, for a ball at `ball`.
struct BallMarker {
    int markerX, markerY;
    int lineX, lineY;
    bool front;  // z >= 0: drawn in yellow, else magenta
};
BallMarker MarkBall(const ControlRect& ball, const Direction& d);

// The vector a drag gives for the mouse position; with Ctrl held it points at the viewer.
Direction DragBall(const ControlRect& ball, int mouseX, int mouseY, bool ctrl);

// Compass angle (0 up, 90 right, whole degrees) of the point (h, v) on a
// direction ball, v growing downward.
std::int32_t CompassAngle(std::int32_t h, std::int32_t v);

// Stores the read-outs of the direction balls (display angle and tilt of the
// axis and the light) from the settings' directions.
void UpdateDirectionDisplays(PlanetSettings& settings);

}  // namespace orbivane::editor
