/*
 * Works out how sunlight falls on a point and adds the glow of a shell of air to a pixel's colour.
 * LightAt turns the dot product with the light into shade, a night fade and sunset factors. AddAir
 * gives a map pixel one front term; on a globe it weighs the lit paths before and behind the
 * planet, cut short by its shadow, and adds both.
 */
#include "render/shading/light_and_air.h"

#include <algorithm>
#include <cmath>

namespace orbivane {

DayLight LightAt(const TileShading& s, Vec3f p, Vec3f light) {
    DayLight l;
    const float w = s.twilight;
    l.d = Dot(p, light);
    // sv climbs from 0 at the terminator to 1 at d = w, and f keeps shade between 0.5 and 1:
    // halfway up, f is 0.75 and shade 0.84375.
    const float sv = l.d >= w ? 1.0f : (l.d > 0.0f ? l.d / w : 0.0f);
    const float f = 0.5f * sv + 0.5f;
    l.shade = (3.0f - 2.0f * f) * f * f;
    const float tint = (l.shade - 1.0f) * s.sunsetStrength * 0.5f + 1.0f;
    l.night = 1.0f;
    l.day = true;
    if (!s.lit) {
        l.sunset = {1.0f, 1.0f, 1.0f};
        return l;
    }
    l.sunset = {1.0f, tint, tint * tint};
    if (l.d < 0.0f) {
        // Shade stays at 0.5 here, so tint is constant, and the smoothed n alone takes the three
        // factors down to 0 at d = -w.
        float n = l.d > -w ? l.d / w + 1.0f : 0.0f;
        n = n * n * (3.0f - 2.0f * n);
        l.night = n;
        l.sunset = {n, tint * n, tint * tint * n};
    }
    l.day = !(l.d <= -w);
    return l;
}

namespace {

// The smoothed light across the shell for a dot product with the light.
float ShellLight(const TileShading& s, float dotLight) {
    float t = 1.0f;
    if (dotLight < 0.0f)
        t = dotLight < s.shellLimit ? 1.0f - s.frontFade : 1.0f - s.frontFade * dotLight / s.shellLimit;
    return (3.0f - 2.0f * t) * t * t;
}

Colour3 Tinted(const Colour3& a, float g) { return {a.r, a.g * g, a.b * g * g}; }

}  // namespace

AirResult AddAir(const TileShading& s, const PixelGeometry& g, Vec3f light, Colour3& colour) {
    AirResult result{0.0f};
    const float a = s.airDepth;
    float sx, sy, sz, rho = 0.0f;
    if (s.map) {
        sx = g.p.x;
        sy = g.p.y;
        sz = g.p.z;
    } else {
        const float scale = s.setup->radius * (1.0f + a);
        sx = g.dx / scale;
        sy = g.dy / scale;
        const float rho2 = sx * sx + sy * sy;
        const float sz2 = 1.0f - rho2;
        // Outside the shell the colour stays as it is and the opacity is 0; leaving here also
        // keeps the square root real.
        if (sz2 < 0.0f) return result;
        sz = std::sqrt(sz2);
        rho = std::sqrt(rho2);
    }
    const float tf = ShellLight(s, sx * light.x + sy * light.y + sz * light.z);
    const float gF = (tf - 1.0f) * s.sunsetStrength + 1.0f;
    const Colour3 airFront = Tinted(s.air, gF);
    const float tb = ShellLight(s, sx * light.x + sy * light.y - sz * light.z);
    const float gB = (tb * s.backFade - 1.0f) * s.sunsetStrength + 1.0f;
    const Colour3 airBack = Tinted(s.air, gB);
    const float tf2 = tf * tf, tf4 = tf2 * tf2;

    if (s.map) {
        const float amount = std::sqrt(tf4 * a);
        if (s.mode.airOnly) colour = {0.0f, 0.0f, 0.0f};
        colour.r = std::trunc(colour.r + airFront.r * amount);
        colour.g = std::trunc(colour.g + airFront.g * amount);
        colour.b = std::trunc(colour.b + airFront.b * amount);
        return result;
    }

    // Edge is 1 up to the planet's limb and falls beyond it: with a = 0.25 the limb lies at rho
    // 0.8, and the shell's rim at rho 1 has edge 0.2.
    const float edge = std::min(1.0f, 1.0f - (rho - 1.0f / (1.0f + a)) / a);
    const float edge2 = edge * edge, edgeFade = edge2 * edge2;
    const float shellZ = sz * (1.0f + a);
    const float pz = g.onPlanet ? g.p.z : 0.0f;
    float near = pz;
    const float front = shellZ - near;
    float far = shellZ;

    // The planet's shadow on the air: a unit sphere around the projection of
    // the view point onto the light.
    const Vec3f view{g.nx, g.ny, pz};
    const Vec3f c = Dot(view, light) * light;
    const float ex = g.nx - c.x, ey = g.ny - c.y;
    const float root2 = 1.0f - ex * ex - ey * ey;
    float z1 = 0.0f, z2 = 0.0f;
    if (root2 >= 0.0f) {
        const float root = std::sqrt(root2);
        z1 = c.z - root;
        z2 = c.z + root;
    }
    // Where the point at z2 faces away from the light, the front path starts no nearer than z2 and
    // the back path ends at z1: shellZ 0.5 and z1 -0.2 leave 0.3, weighted down to 0.18.
    if (g.nx * light.x + g.ny * light.y + z2 * light.z < 0.0f) {
        if (z2 > 0.0f && z2 > near) near = z2;
        if (z1 < 0.0f) {
            far = std::max(0.0f, shellZ + z1);
            if (shellZ != 0.0f) far = far * far / shellZ;
        }
    }
    float litPath = std::max(0.0f, shellZ - near);
    if (front != 0.0f) litPath = litPath * litPath / front;

    const float tb2 = tb * tb;
    float frontAmt = tf4 * edgeFade * litPath;
    float backAmt = tb2 * tb2 * edgeFade * far * (1.0f - g.discCoverage) * s.haloGate;
    // Scales both amounts so that their sum becomes its own square root and their ratio stays:
    // 0.16 and 0.09 become 0.32 and 0.18. A zero total would divide by zero.
    const float total = frontAmt + backAmt;
    if (total != 0.0f) {
        const float scale = std::sqrt(total) / total;
        frontAmt *= scale;
        backAmt *= scale;
    }
    backAmt = std::fabs(backAmt);
    const float k = (1.0f - g.discCoverage) * 0.75f;
    const float F = frontAmt * (2.25f * k + 1.3f);
    const float B = backAmt * (2.25f * k + 1.3f);

    if (s.compositeAir) {
        Colour3 air{airFront.r * F + airBack.r * B, airFront.g * F + airBack.g * B, airFront.b * F + airBack.b * B};
        float opacity =
            std::clamp((0.3f * air.r + 0.59f * air.g + 0.11f * air.b) * 0.03f * 0.2f / s.glintUnit, 0.0f, 1.0f);
        // The disc's coverage raises the opacity, to 1 on a fully covered pixel; the air is then
        // divided by it, so multiplying by the opacity gives the air back.
        opacity = opacity + (1.0f - opacity) * g.discCoverage;
        if (opacity != 0.0f) air = {air.r / opacity, air.g / opacity, air.b / opacity};
        colour = {colour.r + air.r, colour.g + air.g, colour.b + air.b};
        result.opacity = opacity;
        return result;
    }
    // Front and back are truncated separately, so merging the sums changes values: 10 plus 0.6
    // twice stays 10 here, but would give 11 in one step.
    colour.r = std::trunc(colour.r + airFront.r * F);
    colour.g = std::trunc(colour.g + airFront.g * F);
    colour.b = std::trunc(colour.b + airFront.b * F);
    colour.r = std::trunc(colour.r + airBack.r * B);
    colour.g = std::trunc(colour.g + airBack.g * B);
    colour.b = std::trunc(colour.b + airBack.b * B);
    return result;
}

}  // namespace orbivane
