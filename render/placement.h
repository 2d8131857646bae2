// Storm and crater placement: both read the seed-byte stream from fixed
// starting positions, so the same settings give the same planet at any image
// size and on any number of threads.
#pragma once

#include <cstdint>

#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Draws a direction from three stream bytes at k (k advances), retrying with
// the next bytes while the point lies outside the unit ball; after 16 failures
// gives (0, 0, 1).
void RandomUnitVector(const NoiseTables& noise, std::int32_t& k, float out[3]);

float StormSizeFactor(const PlanetSettings& settings);
float CraterSizeFactor(const PlanetSettings& settings);

// Fills the storm arrays and stormsPlaced (before the axis rotation).
void PlaceStorms(RenderContext& context, const PlanetSettings& settings);

// Fills the crater records and cratersPlaced.
void PlaceCraters(RenderContext& context, const PlanetSettings& settings);

// The rotation that carries up = (0, 1, 0) onto a = (-x, -y, z) of the axis,
// as a row-major 3 x 3 matrix built from a unit quaternion.
void AxisRotation(const float axisDirection[3], double matrix[3][3]);

// The rotation by degrees (reduced modulo 360) about the unit axis along axis,
// right-handed, row-major into m: the one that carries a point of the view onto
// a planet turned eastward by that angle. False, with m the identity, when the
// reduced angle is 0 or not a number.
bool TurnRotation(const float axis[3], double degrees, float m[9]);

// Applies the axis rotation to every placed storm position.
void RotateStorms(RenderContext& context, const PlanetSettings& settings);

}  // namespace orbivane
