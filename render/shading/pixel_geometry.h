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

// The equirectangular map's point of full-image position (u, v) in two parts
// that each depend on one coordinate: the longitude's sine and cosine (a
// column's part) and the latitude's height and the radius of its circle (a
// row's), combined by EquirectangularPointOf.
struct MapColumn {
    float sine, cosine;
};
struct MapRow {
    float height, radius;
};
MapColumn EquirectangularColumn(const TileSetup& setup, float u);
MapRow EquirectangularRow(const TileSetup& setup, float v);
inline Vec3f EquirectangularPointOf(MapColumn column, MapRow row) {
    return {-column.sine * row.radius, row.height, column.cosine * row.radius};
}

// Whether a tile draws the equirectangular map itself (a map mode with no
// cube face and no projection).
bool OnEquirectangularMap(const TileShading& s);

// What the rows of a tile of the equirectangular map share: the columns'
// parts of their pixels' points and of the points a step along the light
// away, from column `left` on, and the light's tilt. count is 0 for tiles
// that draw anything else.
struct MapColumns {
    static constexpr int kSize = kRenderTileSize + 2;
    std::int32_t left = 0;
    int count = 0;
    MapColumn point[kSize], lightStep[kSize];
    float tiltSine = 0.0f, tiltCosine = 1.0f;
};
void PlanMapColumns(const TileShading& s, std::int32_t left, int count, MapColumns& columns);

// Geometry of count pixels of row y from column x0 on, and PixelLight of a
// pixel of column x given its row's part of the stepped point
// (EquirectangularLightRow), for a tile of the equirectangular map whose
// columns hold them: the same bits.
void EquirectangularGeometryRow(const TileShading& s, const MapColumns& columns, std::int32_t x0, std::int32_t y,
                                int count, PixelGeometry* g);
MapRow EquirectangularLightRow(const TileShading& s, std::int32_t y);
Vec3f EquirectangularPixelLight(const TileShading& s, const MapColumns& columns, std::int32_t x, MapRow lightRow,
                                const PixelGeometry& g);

}  // namespace orbivane
