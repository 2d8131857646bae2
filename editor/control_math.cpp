/*
 * Converts between settings values and pixel positions for sliders and direction balls, and
 * between numbers and text. The functions keep no state; only UpdateDirectionDisplays changes its
 * argument, using CompassAngle for the angles.
 */
#include "editor/control_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "procgen/float_to_int.h"

namespace orbivane::editor {

int ThumbX(const ControlRect& slider, int value, int minimum, int maximum) {
    // A range of at least 1 avoids division by zero. For a track from 130 to 265 and values 0 to
    // 100, value 50 gives 131 + 50 * 120 / 100 = 191.
    const int range = std::max(1, maximum - minimum);
    return slider.left + 1 + (value - minimum) * (slider.right - (slider.left + 1) - 14) / range;
}

int DragSliderValue(const ControlRect& slider, int mouseX, int minimum, int maximum) {
    const int range = std::max(1, maximum - minimum);
    const int x = mouseX - 4;
    // On the same track, mouse x 196 gives 61 * 100 / 121 = 50.
    const int value = minimum + (x - (slider.left + 1)) * range / (slider.right - (slider.left + 1) - 13);
    return std::clamp(value, minimum, maximum);
}

std::string FormatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double ParseNumber(const std::string& text) { return std::atof(text.substr(0, 255).c_str()); }

double ClampToRange(double value, int minimum, int maximum) {
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

BallMarker MarkBall(const ControlRect& ball, const Direction& d) {
    BallMarker m;
    m.markerX = ball.left + 42 + static_cast<int>(33.0f * d.x);
    m.markerY = ball.top + 41 + static_cast<int>(33.0f * d.y);
    m.lineX = ball.left + 41 + static_cast<int>((33.0f * d.x + 0.5f) / 2.9f);
    m.lineY = ball.top + 40 + static_cast<int>((33.0f * d.y + 0.5f) / 2.9f);
    m.front = d.z >= 0.0f;
    return m;
}

Direction DragBall(const ControlRect& ball, int mouseX, int mouseY, bool ctrl) {
    const float dx = static_cast<float>(mouseX - ball.left - 43);
    const float dy = static_cast<float>(mouseY - ball.top - 41);
    const float r = std::sqrt(dx * dx + dy * dy);
    // Inside 33 pixels the offset is scaled by 33 and z fills the vector up to length 1. Farther
    // out the point is pulled to the rim: an offset of (66, 0) gives (1, 0, 0). z is never
    // negative.
    const float d = std::max(r, 33.0f);
    Direction v{dx / d, dy / d, 0.0f};
    if (ctrl) v.x = v.y = 0.0f;
    v.z = std::sqrt(std::max(1.0f - v.x * v.x - v.y * v.y, 0.0f));
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) v = {v.x / length, v.y / length, v.z / length};
    return v;
}

std::int32_t CompassAngle(std::int32_t h, std::int32_t v) {
    // Handled first, since the division below needs a v other than 0.
    if (v == 0) return h == 0 ? 0 : (h < 0 ? 270 : 90);
    double angle = std::atan(static_cast<double>(h) / -static_cast<double>(v)) * 180.0 / 3.14159265358979323846;
    // atan covers only half a turn, so points below the centre get 180 added: (10, 10) gives -45 +
    // 180 = 135.
    if (v >= 0) angle += 180.0;
    if (angle < 0.0) angle += 360.0;
    return static_cast<std::int32_t>(angle);
}

void UpdateDirectionDisplays(PlanetSettings& settings) {
    const auto display = [](const float* d, std::int32_t& angle, float& tilt) {
        const auto h = TruncateToInt32(33.0f * d[0]);
        const auto v = TruncateToInt32(33.0f * d[1]);
        // Turns the compass reading back by 90 degrees, so right reads 0 and up reads 270.
        angle = (CompassAngle(h, v) + 270) % 360;
        tilt = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    };
    display(settings.AxisDirection, settings.axisDisplayAngle, settings.axisDisplayTilt);
    display(settings.LightDirection, settings.lightDisplayAngle, settings.lightDisplayTilt);
}

}  // namespace orbivane::editor
