// Where a pixel lies on the planet: on the globe's disc, on the equirectangular
// map, on a cube face or on a projection's map; a map's graticule; the
// per-pixel light of the modes whose light follows the map point.
#pragma once

#include "render/shading/tile_shading.h"

namespace orbivane {

struct PixelGeometry {
    bool onPlanet;
    Vec3f p;       // point on the unit sphere
    float dx, dy;  // centre minus pixel, globe only
    float nx, ny;
    float discCoverage;
    float u, v;  // full-image position, maps only
};

// Where pixel (x, y) of the area lies. Off-planet globe pixels have onPlanet false.
void Geometry(const TileShading& s, std::int32_t x, std::int32_t y, PixelGeometry& g);

// The map point of full-image position (u, v), after the axis rotation: on
// the equirectangular map, on the tile's cube face, or on the projection's
// map (its centre's point where (u, v) lies outside that map).
Vec3f MapPoint(const TileShading& s, float u, float v);

// Whether a map's graticule passes through the pixel at full-image position
// (u, v): a line of latitude or longitude, every setup's graticule degrees,
// lies between it and its neighbour to the right or below (a rendered pixel
// away). The map frame's longitude and latitude, which are the planet's own.
bool OnGraticule(const TileShading& s, float u, float v);

// The cube-map lookup direction (not unit length) of face coordinates s, t in
// 0..1 on face 1..6 (+x, -x, +y, -y, +z, -z), by the major-axis table of
// OpenGL's cube maps: row 0 of a face image is t = 0.
Vec3f CubeFaceDirection(int face, float s, float t);

// The per-pixel light of modes 12 and 13: p turned by lightTilt toward the
// point a small step along the light's x and y.
Vec3f PixelLight(const TileShading& s, const PixelGeometry& g);

}  // namespace orbivane
