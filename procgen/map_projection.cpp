/*
 * Converts between points (u, v) of a map plane and directions on the unit sphere, for each of the
 * projections in the two switches. ProjectionDirection goes from the plane to a direction, and
 * ProjectionPlanePoint goes from longitude and latitude in radians back to the plane, so a change
 * to one formula needs its inverse changed too. Directions have x pointing west, y north and z
 * toward the viewer at the map's centre. The icosahedral and conical maps also read constants that
 * are built on first use and shared by both ways.
 */
#include "procgen/map_projection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "procgen/exact_math.h"

namespace orbivane {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kE = 2.71828182845904523536;

// The direction of longitude lambda with latitude phi's sine and cosine.
void FromLongitude(double lambda, double sinPhi, double cosPhi, std::array<float, 3>& d) {
    // Longitude 0 on the equator is (0, 0, 1) and 90 degrees east is (-1, 0, 0). The sine and
    // cosine are taken instead of the latitude because several projections find the sine directly.
    d = {static_cast<float>(-exact::Sin(lambda) * cosPhi), static_cast<float>(sinPhi),
         static_cast<float>(exact::Cos(lambda) * cosPhi)};
}

// A direction given east, north and toward the viewer at (0, 0).
void FromView(double east, double north, double front, std::array<float, 3>& d) {
    // Nothing is normalised here: callers pass components that already have length 1.
    d = {static_cast<float>(-east), static_cast<float>(north), static_cast<float>(front)};
}

// The arc sine from the exact arc cosine, precise near 0 and +-1 alike.
double Asin(double x) {
    // Needs |x| <= 1, which the Mollweide case checks before calling.
    const double c = exact::Acos(std::sqrt(1.0 - x * x));  // |asin x|, from the cosine
    // For small x the root crowds toward 1: at x = 1e-9 it rounds to exactly 1 and the angle would
    // be lost, so below 0.7 the angle is taken from acos |x| instead. Both forms work on |x| and
    // copysign restores the sign.
    return std::fabs(x) < 0.7 ? std::copysign(kPi / 2.0 - exact::Acos(std::fabs(x)), x) : std::copysign(c, x);
}

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
std::array<double, 3> Cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The icosahedral net: each face's three corners on the sphere and in the plane.
struct NetFace {
    // corner[i] and net[i] are the same vertex, so one set of three weights carries a point
    // between the flat face and the map.
    std::array<std::array<double, 3>, 3> corner;  // unit vectors
    std::array<std::array<double, 2>, 3> net;     // plane points
    std::array<double, 3> centre;                 // the corners' mean, toward the face's middle
};
struct Net {
    std::array<NetFace, 20> faces;
};

const Net& Icosahedron() {
    static const Net net = [] {
        Net n{};
        // The net is five and a half sides wide, so with a side of 4/11 it runs from u = -1 to
        // exactly u = 1.
        const double side = 4.0 / 11.0, h = side * std::sqrt(3.0) / 2.0, x0 = -2.75 * side;
        // Sine and cosine of the latitude of the two rings of five vertices, about 26.6 degrees
        // north and south; their squares, 1/5 and 4/5, add up to 1.
        const double ringSin = 1.0 / std::sqrt(5.0), ringCos = 2.0 / std::sqrt(5.0);
        const auto ring = [&](double degrees, double sinPhi) {
            const double lambda = degrees * kPi / 180.0;
            return std::array<double, 3>{-exact::Sin(lambda) * ringCos, sinPhi, exact::Cos(lambda) * ringCos};
        };
        const std::array<double, 3> north{0, 1, 0}, south{0, -1, 0};
        std::size_t f = 0;
        // Each corner must be followed by its own plane point. The five turns of the loop below
        // make four calls each, which fills the 20 faces exactly.
        const auto add = [&](std::array<double, 3> a, std::array<double, 2> pa, std::array<double, 3> b,
                             std::array<double, 2> pb, std::array<double, 3> c, std::array<double, 2> pc) {
            NetFace& face = n.faces[f++];
            face.corner = {a, b, c};
            face.net = {pa, pb, pc};
            // Left shorter than a unit vector; all faces are alike, so their centres have equal
            // lengths and can be compared by dot product.
            for (int k = 0; k < 3; ++k) face.centre[k] = (a[k] + b[k] + c[k]) / 3.0;
        };
        // Each turn adds one strip of the net: a northern cap, two belt triangles and a southern
        // cap. Each pole therefore appears at five separate tips.
        for (int k = 0; k < 5; ++k) {
            // Northern ring corners k and k + 1, the southern ring's k and k + 1.
            const auto n0 = ring(-198.0 + 72.0 * k, ringSin), n1 = ring(-198.0 + 72.0 * (k + 1), ringSin);
            // The southern ring is turned 36 degrees from the northern one, matching the half side
            // between their plane points, so that u = 0 falls on longitude 0 in both.
            const auto s0 = ring(-162.0 + 72.0 * k, -ringSin), s1 = ring(-162.0 + 72.0 * (k + 1), -ringSin);
            const std::array<double, 2> pn0{x0 + k * side, h / 2}, pn1{x0 + (k + 1) * side, h / 2};
            const std::array<double, 2> ps0{x0 + (k + 0.5) * side, -h / 2}, ps1{x0 + (k + 1.5) * side, -h / 2};
            add(north, {x0 + (k + 0.5) * side, 1.5 * h}, n0, pn0, n1, pn1);
            add(n0, pn0, n1, pn1, s0, ps0);
            add(s0, ps0, s1, ps1, n1, pn1);
            add(s0, ps0, s1, ps1, south, {x0 + (k + 1) * side, -1.5 * h});
        }
        return n;
    }();
    return net;
}

bool IcosahedralDirection(double u, double v, std::array<float, 3>& d) {
    // Takes the first triangle that holds the point, and gives false in the gaps between the tips.
    // Example: (0, 0) is the middle of the edge from longitude 18 on the northern ring to -18 on
    // the southern one, so its weights are 0.5, 0.5 and 0 and the direction is (0, 0, 1).
    for (const NetFace& face : Icosahedron().faces) {
        const auto& [a, b, c] = face.net;
        // Twice the triangle's signed area. Faces are not all listed in the same turning sense,
        // and dividing by it makes the weights come out positive inside either way.
        const double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        const double w1 = ((u - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (v - a[1])) / det;
        const double w2 = ((b[0] - a[0]) * (v - a[1]) - (u - a[0]) * (b[1] - a[1])) / det;
        const double w0 = 1.0 - w1 - w2;
        constexpr double kEdge = -1.0e-12;  // the edges belong to both faces
        if (w0 < kEdge || w1 < kEdge || w2 < kEdge) continue;
        double q[3];
        // The blend lies on the flat face, inside the sphere; dividing by its length pushes it out
        // to the surface.
        for (int k = 0; k < 3; ++k) q[k] = w0 * face.corner[0][k] + w1 * face.corner[1][k] + w2 * face.corner[2][k];
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        // FromView negates its first argument, so x is negated here to arrive unchanged.
        FromView(-q[0] / length, q[1] / length, q[2] / length, d);
        return true;
    }
    return false;
}

bool IcosahedralPoint(const std::array<double, 3>& r, double& u, double& v) {
    const Net& net = Icosahedron();
    // The face whose centre is nearest in angle is the one the direction passes through. On a tie
    // the earlier face stays, so a direction on a cut of the net gets just one of its plane
    // points.
    const NetFace* best = &net.faces[0];
    for (const NetFace& face : net.faces)
        if (Dot(face.centre, r) > Dot(best->centre, r)) best = &face;
    const auto& [a, b, c] = best->corner;
    // Where the ray meets the face's plane, in the corners' weights.
    const std::array<double, 3> normal =
        Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
    // The normal's length and sign cancel in this quotient, so the corners' order does not matter.
    const double t = Dot(normal, a) / Dot(normal, r);
    const std::array<double, 3> q{r[0] * t, r[1] * t, r[2] * t};
    // A signed area scaled by the normal's length; only ratios of these are used, so the scale
    // drops out.
    const auto area = [&normal](const std::array<double, 3>& p0, const std::array<double, 3>& p1,
                                const std::array<double, 3>& p2) {
        return Dot(normal,
                   Cross({p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]}));
    };
    const double whole = area(a, b, c);
    // Each corner's weight is the share of the triangle opposite it. The last is the remainder,
    // which keeps the sum at 1.
    const double w0 = area(q, b, c) / whole, w1 = area(a, q, c) / whole, w2 = 1.0 - w0 - w1;
    u = w0 * best->net[0][0] + w1 * best->net[1][0] + w2 * best->net[2][0];
    v = w0 * best->net[0][1] + w1 * best->net[1][1] + w2 * best->net[2][1];
    return true;
}

// The conical map's constants: the cone's n, the radius G - phi of latitude
// phi, the equator's radius and the scale that fits the map in a square.
struct Cone {
    double n, g, scale;
};

const Cone& ConeConstants() {
    static const Cone cone = [] {
        const double phi1 = 30.0 * kPi / 180.0, phi2 = 60.0 * kPi / 180.0;
        Cone c{};
        // Chosen so that n (g - phi) = cos phi at latitudes 30 and 60 degrees, where the map's
        // parallels keep their true length. n is about 0.699 and g about 1.762.
        c.n = (exact::Cos(phi1) - exact::Cos(phi2)) / (phi2 - phi1);
        c.g = exact::Cos(phi1) / c.n + phi1;
        const double southRadius = c.g + kPi / 2;
        // The widest (theta reaches 90 degrees), the top (the south pole's
        // arc at the fan's ends) and the bottom (the south pole below the centre).
        const double top = c.g - southRadius * exact::Cos(c.n * kPi);
        c.scale = std::max({southRadius, top, kPi / 2});
        return c;
    }();
    return cone;
}

}  // namespace

// Mercator is listed although ProjectionDirection refuses |u| > 1 for it; a false result does not
// promise a direction for every point.
bool ProjectionHasOutside(MapProjection p) {
    return p != MapProjection::Mercator && p != MapProjection::Stereographic && p != MapProjection::Gnomonic;
}

// Gives false for a point off the map and then leaves d as it was, so callers must test the result
// before using d.
bool ProjectionDirection(MapProjection p, double u, double v, std::array<float, 3>& d) {
    switch (p) {
        case MapProjection::Equirectangular:
            // u = 1 is longitude 180 degrees and v = 0.5 is latitude 90.
            if (std::fabs(v) > 0.5 || std::fabs(u) > 1.0) return false;
            FromLongitude(kPi * u, exact::Sin(kPi * v), exact::Cos(kPi * v), d);
            return true;
        case MapProjection::Mercator: {
            if (std::fabs(u) > 1.0) return false;
            // sin phi = tanh(pi v), from w = e^(2 pi v), kept finite.
            const double w = exact::Pow(kE, std::clamp(2.0 * kPi * v, -80.0, 80.0));
            // The two terms are a true sine and cosine, since (w - 1)^2 + 4w = (w + 1)^2. At v =
            // 0.5, w is about 23.1 and the sine about 0.917, near latitude 66.5 degrees.
            FromLongitude(kPi * u, (w - 1.0) / (w + 1.0), 2.0 * std::sqrt(w) / (w + 1.0), d);
            return true;
        }
        case MapProjection::Peters: {
            // The sine of the latitude grows evenly with v, which keeps areas equal; the poles lie
            // at v = +-2/pi, about 0.637.
            const double sinPhi = kPi * v / 2.0;
            if (std::fabs(sinPhi) > 1.0 || std::fabs(u) > 1.0) return false;
            FromLongitude(kPi * u, sinPhi, std::sqrt(1.0 - sinPhi * sinPhi), d);
            return true;
        }
        case MapProjection::Mollweide: {
            const double sinTheta = 2.0 * v;
            if (std::fabs(sinTheta) > 1.0) return false;
            const double cosTheta = std::sqrt(1.0 - sinTheta * sinTheta);
            if (std::fabs(u) > cosTheta) return false;
            const double theta = Asin(sinTheta);
            // Rounding could take the sine just past 1 at a pole and make the root below
            // not-a-number, hence the clamp. At v = 0.25, theta is 30 degrees and the sine about
            // 0.609, near latitude 37.5.
            const double sinPhi = std::clamp((2.0 * theta + 2.0 * sinTheta * cosTheta) / kPi, -1.0, 1.0);
            // At a pole the row has no width, so the longitude is set to 0 instead of dividing by
            // 0.
            FromLongitude(cosTheta > 0.0 ? kPi * u / cosTheta : 0.0, sinPhi, std::sqrt(1.0 - sinPhi * sinPhi), d);
            return true;
        }
        case MapProjection::Sinusoidal: {
            if (std::fabs(v) > 0.5) return false;
            // The floor at 0 keeps the pole itself on the map if rounding takes the cosine
            // slightly negative.
            const double cosPhi = std::max(exact::Cos(kPi * v), 0.0);
            if (std::fabs(u) > cosPhi) return false;
            FromLongitude(cosPhi > 0.0 ? kPi * u / cosPhi : 0.0, exact::Sin(kPi * v), cosPhi, d);
            return true;
        }
        case MapProjection::Orthographic: {
            const double rho2 = u * u + v * v;
            if (rho2 > 1.0) return false;
            FromView(u, v, std::sqrt(1.0 - rho2), d);
            return true;
        }
        case MapProjection::Stereographic: {
            // rho = tan(c / 2) for the angle c from the centre.
            const double rho2 = u * u + v * v, k = 1.0 / (1.0 + rho2);
            // At rho = 1 the front part is 0, so the unit circle bounds the near half of the
            // sphere. The point opposite the centre is only approached as rho grows.
            FromView(2.0 * u * k, 2.0 * v * k, (1.0 - rho2) * k, d);
            return true;
        }
        case MapProjection::Gnomonic: {
            // The point (u, v, 1) on a plane touching the sphere at the centre, brought to length
            // 1. The front part stays positive, so only the near half is reached; (1, 0) lies 45
            // degrees from the centre.
            const double length = std::sqrt(u * u + v * v + 1.0);
            FromView(u / length, v / length, 1.0 / length, d);
            return true;
        }
        case MapProjection::Azimuthal: {
            // rho = sin(c / 2).
            const double rho2 = u * u + v * v;
            if (rho2 > 1.0) return false;
            // With rho = sin(c / 2), sin c is rho times this factor and cos c is 1 - 2 rho^2. The
            // near half ends at rho^2 = 0.5, and the whole rim rho = 1 stands for the single point
            // opposite the centre.
            const double k = 2.0 * std::sqrt(1.0 - rho2);
            FromView(u * k, v * k, 1.0 - 2.0 * rho2, d);
            return true;
        }
        case MapProjection::Icosahedral: return IcosahedralDirection(u, v, d);
        case MapProjection::Conical: {
            const Cone& cone = ConeConstants();
            // Measured from the cone's tip, which lies above the centre of the map; dy is the
            // distance below it.
            const double x = u * cone.scale, dy = cone.g - v * cone.scale;
            const double rho = std::sqrt(x * x + dy * dy);
            // The angle from the downward line, given the side of x, then widened from the fan to
            // the full circle. At the tip rho is 0 and the quotient is skipped; phi is then g,
            // beyond pi/2, so the next test rejects the point.
            const double lambda = (rho > 0.0 ? std::copysign(exact::Acos(dy / rho), x) : 0.0) / cone.n;
            const double phi = cone.g - rho;
            // Cuts off the wedge the open fan leaves and everything outside the arcs that stand
            // for the two poles.
            if (std::fabs(lambda) > kPi || std::fabs(phi) > kPi / 2.0) return false;
            FromLongitude(lambda, exact::Sin(phi), exact::Cos(phi), d);
            return true;
        }
    }
    return false;
}

bool ProjectionPlanePoint(MapProjection p, double lambda, double phi, double& u, double& v) {
    // Together with east and north below, this forms the same unit vector that FromView takes as
    // its front, east and north.
    const double cosC = std::cos(phi) * std::cos(lambda);  // the cosine of the angle from the centre
    const double east = std::cos(phi) * std::sin(lambda), north = std::sin(phi);
    switch (p) {
        case MapProjection::Equirectangular: u = lambda / kPi, v = phi / kPi; return true;
        case MapProjection::Mercator:
            // The poles lie infinitely far up and down this map.
            if (std::fabs(phi) >= kPi / 2) return false;
            u = lambda / kPi, v = std::log(std::tan(kPi / 4 + phi / 2)) / kPi;
            return true;
        case MapProjection::Peters: u = lambda / kPi, v = 2 * std::sin(phi) / kPi; return true;
        case MapProjection::Mollweide: {
            // 2 theta + sin 2 theta rises with theta: halved to the root.
            double low = -kPi / 2, high = kPi / 2;
            const double target = kPi * std::sin(phi);
            // 2 theta + sin 2 theta = pi sin phi has no closed solution. Eighty halvings shrink
            // the interval of pi to about 3e-24, and they still work at the poles, where the
            // curve's slope falls to 0.
            for (int i = 0; i < 80; ++i) {
                const double mid = (low + high) / 2;
                (2 * mid + std::sin(2 * mid) < target ? low : high) = mid;
            }
            const double theta = (low + high) / 2;
            u = lambda * std::cos(theta) / kPi, v = std::sin(theta) / 2;
            return true;
        }
        case MapProjection::Sinusoidal: u = lambda * std::cos(phi) / kPi, v = phi / kPi; return true;
        case MapProjection::Orthographic:
            // The far half would land on the same disc as the near half, so it is refused; the rim
            // itself is kept.
            if (cosC < 0) return false;
            u = east, v = north;
            return true;
        case MapProjection::Stereographic: {
            // At the point opposite the centre the divisor is 0 and the map runs to infinity.
            if (1 + cosC < 1e-12) return false;
            const double k = 1 / (1 + cosC);
            u = k * east, v = k * north;
            return true;
        }
        case MapProjection::Gnomonic: {
            // From 90 degrees away the ray no longer meets the plane in front of the viewer.
            if (cosC < 1e-12) return false;
            u = east / cosC, v = north / cosC;
            return true;
        }
        case MapProjection::Azimuthal: {
            // The opposite point is the whole rim of the disc, so it has no single place to
            // return.
            if (1 + cosC < 1e-12) return false;
            // Equals 1 / (2 cos(c / 2)), which turns sin c into sin(c / 2): 90 degrees from the
            // centre gives a radius of about 0.707.
            const double k = std::sqrt(2 / (1 + cosC)) / 2;
            u = k * east, v = k * north;
            return true;
        }
        // East is negated because the net's corners use the axes of FromLongitude, with x pointing
        // west.
        case MapProjection::Icosahedral: return IcosahedralPoint({-east, north, cosC}, u, v);
        case MapProjection::Conical: {
            const Cone& cone = ConeConstants();
            const double rho = cone.g - phi, theta = cone.n * lambda;
            // Longitude 0 on the equator lands on (0, 0), and the south pole at longitude 180
            // reaches v = 1, the top edge that set the scale.
            u = rho * std::sin(theta) / cone.scale, v = (cone.g - rho * std::cos(theta)) / cone.scale;
            return true;
        }
    }
    // Reached only when p is none of the values listed above.
    return false;
}

}  // namespace orbivane
