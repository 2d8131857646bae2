// The map projections' geometry: the direction on the planet through a point
// of a map's plane, and that point of a longitude and latitude.
//
// The plane: u spans the map's width, -1 at its left edge and 1 at its right;
// v has u's scale, north up (pixel (i, j) of a W x H map has its centre at
// u = (i + 0.5) / W * 2 - 1, v = (1 - (j + 0.5) / H * 2) * H / W). Longitude 0
// and latitude 0 are at (0, 0), east to the right. Directions are in the
// maps' frame: +y the north pole, +z longitude 0, +x longitude 90 degrees west
// (the equirectangular map's), unit length.
//
// The forms (lambda the longitude, phi the latitude):
//   equirectangular u = lambda / pi, v = phi / pi
//   mercator        u = lambda / pi, v = ln tan(pi/4 + phi/2) / pi
//   peters          u = lambda / pi, v = 2 sin phi / pi (equal-area, standard parallels +-45)
//   mollweide       u = lambda cos theta / pi, v = sin theta / 2, 2 theta + sin 2 theta = pi sin phi
//   sinusoidal      u = lambda cos phi / pi, v = phi / pi
//   orthographic    (u, v) = (cos phi sin lambda, sin phi), the near hemisphere
//   stereographic   the same times 1 / (1 + cos phi cos lambda)
//   gnomonic        the same times 1 / (cos phi cos lambda), the near hemisphere
//   azimuthal       the same times sqrt(2 / (1 + cos phi cos lambda)) / 2 (equal-area)
//   icosahedral     the icosahedron with a vertex at each pole, its other ten
//                   at latitudes +-atan(1/2), the northern five at longitudes
//                   18 + 72k, the southern at -18 + 72k; unfolded as a strip of
//                   the ten faces about the equator between a row of the five
//                   northern faces above and the five southern below (each
//                   cap face on the strip's edge it shares), equilateral
//                   triangles of side 4/11 so that the net is 2 wide and
//                   centred on (0, 0); each face is the gnomonic projection
//                   of its part of the sphere from the centre
//   conical         equidistant, standard parallels 30 and 60 degrees north,
//                   the equator's centre at (0, 0), scaled so that the whole
//                   map (its apex up) fits a square map
#pragma once

#include <array>

#include "settings/map_projections.h"

namespace orbivane {

// The direction through plane point (u, v) of the projection's map; false
// where (u, v) lies outside the map (d is then left alone). The pixel path's
// form: IEEE-exact steps in double and the exact maths only, so every
// platform gives the same bits.
bool ProjectionDirection(MapProjection p, double u, double v, std::array<float, 3>& d);

// The plane point of longitude lambda and latitude phi (radians) in the
// projection; false where the projection does not show it: the far
// hemisphere of the orthographic and gnomonic maps (and their rim for the
// gnomonic one), the antipode of the stereographic and azimuthal ones, the
// poles of the mercator map. A reference in double, for tests and tools.
bool ProjectionPlanePoint(MapProjection p, double lambda, double phi, double& u, double& v);

// Whether some plane points of the projection lie outside its map (all but
// the mercator, stereographic and gnomonic maps, which reach every point).
bool ProjectionHasOutside(MapProjection p);

}  // namespace orbivane
