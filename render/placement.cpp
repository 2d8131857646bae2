/*
 * Scatters storms and craters over the unit sphere and builds the matrices that rotate directions.
 * Candidates are drawn from the noise tables through a running index k and dropped when they come
 * too close to ones already placed. The order of draws decides the result, so adding or removing
 * one shifts all that follow. PlaceStorms fills the storm arrays and stormsPlaced, which
 * RotateStorms then turns in place.
 */
#include "render/placement.h"
#include "procgen/exact_math.h"

#include <algorithm>
#include <cmath>

#include "procgen/vector3.h"

namespace orbivane {
namespace {

constexpr double kTwoOver255 = 0.007843137254902;

inline float Distance(const float* a, const float* b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// Draws points in a cube and keeps those within the unit ball, so directions do not bunch towards
// the cube's corners. k moves on by 3 for each try, rejected ones included, so the caller's next
// draw depends on how many tries were needed.
void RandomUnitVector(const NoiseTables& noise, std::int32_t& k, float out[3]) {
    for (int failures = 0;;) {
        const float x = static_cast<float>(StreamByte(noise, k) * kTwoOver255 - 1.0);
        const float y = static_cast<float>(StreamByte(noise, k + 1) * kTwoOver255 - 1.0);
        const float z = static_cast<float>(StreamByte(noise, k + 2) * kTwoOver255 - 1.0);
        k += 3;
        const float s = 1.0f / std::sqrt(x * x + y * y + z * z);
        // s is one over the length, so s >= 1 means the point lies inside the ball.
        if (s >= 1.0f) {
            out[0] = x * s;
            out[1] = y * s;
            out[2] = z * s;
            return;
        }
        // Sixteen misses use up 48 stream values and settle for the +z direction, which bounds the
        // loop.
        if (++failures >= 16) {
            out[0] = 0.0f;
            out[1] = 0.0f;
            out[2] = 1.0f;
            return;
        }
    }
}

float StormSizeFactor(const PlanetSettings& settings) { return static_cast<float>(settings.StormSize * 0.01 * 0.6); }

float CraterSizeFactor(const PlanetSettings& settings) {
    return static_cast<float>(settings.CraterSize * 0.01 * 0.2 * 0.6);
}

void PlaceStorms(RenderContext& context, const PlanetSettings& settings) {
    RenderTables& t = context.tables;
    const NoiseTables& noise = t.noise;
    const float sizeFactor = StormSizeFactor(settings);
    std::int32_t k = 380;
    int total = 0;
    context.stormsPlaced = 0;
    // A map shows the far side as well, so a second pass fills the half with negative z.
    const int passes = UsesMapProjection(context.request.mode) ? 2 : 1;
    for (int pass = 0; pass < passes && total < kMaxStorms; ++pass) {
        int inPass = 0;
        int failures = 0;
        do {
            float position[3];
            RandomUnitVector(noise, k, position);
            float swirl = static_cast<float>(settings.StormSwirl * 0.1);
            if (position[1] < 0.0f) swirl = -swirl;
            const float r = static_cast<float>(StreamByte(noise, k) / 255.0);
            k += 1;
            // r runs from 0 to 1, so sizes span one to two times sizeFactor; squaring r favours
            // the larger ones.
            const float size = sizeFactor * (2.0f - r * r);
            if (position[2] < 0.0f) position[2] = -position[2];
            if (pass == 1) position[2] = -position[2];
            const float latitude = static_cast<float>(StreamByte(noise, k) / 255.0 * 0.85);
            k += 1;
            // The limit is drawn afresh for each candidate, from 0 to 0.85, so storms thin out as
            // |y| grows and none lies beyond 0.85.
            bool accepted = !(latitude < std::fabs(position[1]));
            for (int j = 0; accepted && j < total; ++j) {
                const float other[3] = {t.stormX[j], t.stormY[j], t.stormZ[j]};
                // Distance is the straight line through the sphere. Two storms of size 0.6 must be
                // at least 1.2 * 0.552 = 0.6624 apart, and storms from the first pass count in the
                // second.
                if ((size + t.stormSize[j]) * 0.552f > Distance(position, other)) accepted = false;
            }
            if (accepted) {
                t.stormX[total] = position[0];
                t.stormY[total] = position[1];
                t.stormZ[total] = position[2];
                t.stormSize[total] = size;
                t.stormSize2[total] = size * size;
                t.stormSwirl[total] = swirl;
                ++total;
                ++inPass;
                context.stormsPlaced = total;
                failures = 0;
            } else {
                // Counts rejections in a row, since a placed storm resets it; the 41st ends the
                // pass.
                ++failures;
            }
        } while (inPass <= settings.StormCount && failures <= 40 && total < kMaxStorms);
    }
}

void PlaceCraters(RenderContext& context, const PlanetSettings& settings) {
    RenderTables& t = context.tables;
    const NoiseTables& noise = t.noise;
    const float sizeFactor = CraterSizeFactor(settings);
    // More craters may sit closer together: a count of 60 gives a spacing of 0.2, a count of 0
    // gives 0.5. The 64-bit subtraction cannot overflow for extreme settings.
    const float spacing =
        static_cast<float>(static_cast<double>(100 - std::int64_t{settings.CraterCount}) * 0.5 * 0.01);
    std::int32_t k = 425;
    int n = 0;
    int failures = 0;
    context.cratersPlaced = 0;
    do {
        float a[3];
        float b[3];
        RandomUnitVector(noise, k, a);
        RandomUnitVector(noise, k, b);
        float pole[3];
        Cross(a, b, pole);
        Normalize3(pole);
        // The drawn part runs from 0.5 to 1, so the radius is 2.5 to 5 times sizeFactor.
        const float radius = static_cast<float>(sizeFactor * ((StreamByte(noise, k) * kTwoOver255) * 0.25 + 0.5) * 5.0);
        k += 1;
        bool accepted = true;
        if (n > 0) {
            float d[3];
            Cross(a, pole, d);
            // Folding z onto the positive side makes craters that mirror each other front to back
            // count as overlapping.
            d[2] = std::fabs(d[2]);
            for (int j = 0; accepted && j < n; ++j) {
                float e[3];
                Cross(t.craters[j].centre, t.craters[j].pole, e);
                e[2] = std::fabs(e[2]);
                if ((radius + t.craters[j].radius) * spacing > Distance(d, e)) accepted = false;
            }
        }
        if (accepted) {
            CraterRecord& c = t.craters[n];
            std::copy(a, a + 3, c.centre);
            std::copy(pole, pole + 3, c.pole);
            c.radius = radius;
            c.inverseRadius = 1.0f / radius;
            c.logRadius = exact::LogF(radius);
            ++n;
            context.cratersPlaced = n;
            failures = 0;
        } else {
            // The 151st rejection in a row ends the loop, as does reaching 100 craters.
            ++failures;
        }
    } while (n <= settings.CraterCount && n <= 99 && failures <= 150);
}

// Builds the rotation that takes up to a, the axis with x and y negated, from a half-angle
// quaternion. The axis must have unit length, as a[1] is used directly as the cosine. For (1, 0,
// 0), a is (-1, 0, 0) and the turn is 90 degrees about z.
void AxisRotation(const float axisDirection[3], double m[3][3]) {
    double a[3] = {-static_cast<double>(axisDirection[0]), -static_cast<double>(axisDirection[1]),
                   static_cast<double>(axisDirection[2])};
    // a . up and up x a with up = (0, 1, 0).
    const double cosine = std::clamp(a[1], -1.0, 1.0);
    const double angle = exact::Acos(cosine);
    double n[3] = {a[2], 0.0, -a[0]};
    Normalize3(n);
    const double s = exact::Sin(angle / 2.0);
    const double x = n[0] * s, y = n[1] * s, z = n[2] * s, w = exact::Cos(angle / 2.0);
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - z * w);
    m[0][2] = 2 * (x * z + y * w);
    m[1][0] = 2 * (x * y + z * w);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - x * w);
    m[2][0] = 2 * (x * z - y * w);
    m[2][1] = 2 * (y * z + x * w);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

bool TurnRotation(const float axis[3], double degrees, float m[9]) {
    static constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Set before any return, so m is usable even when the result is false, which means no turn.
    std::copy(kIdentity, kIdentity + 9, m);
    // 450 degrees reduces to 90 and 720 to 0; infinite or NaN angles count as no turn.
    const double reduced = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0;
    if (reduced == 0.0) return false;
    double a[3] = {axis[0], axis[1], axis[2]};
    // A zero axis has no direction to normalise, so y is used.
    if (a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0) a[1] = 1.0;
    Normalize3(a);
    const double angle = reduced * (3.14159265358979323846 / 180.0);
    const double c = exact::Cos(angle), s = exact::Sin(angle), t = 1.0 - c;
    // c I + s [a]x + (1 - c) a a^T.
    const double r[9] = {c + t * a[0] * a[0],        t * a[0] * a[1] - s * a[2], t * a[0] * a[2] + s * a[1],
                         t * a[1] * a[0] + s * a[2], c + t * a[1] * a[1],        t * a[1] * a[2] - s * a[0],
                         t * a[2] * a[0] - s * a[1], t * a[2] * a[1] + s * a[0], c + t * a[2] * a[2]};
    for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(r[i]);
    return true;
}

void RotateStorms(RenderContext& context, const PlanetSettings& settings) {
    double m[3][3];
    AxisRotation(settings.AxisDirection, m);
    RenderTables& t = context.tables;
    for (int i = 0; i < context.stormsPlaced; ++i) {
        // All three coordinates are copied first, because each row of the matrix needs the old
        // values while the arrays are being overwritten. A second call would turn the storms
        // again.
        const double x = t.stormX[i], y = t.stormY[i], z = t.stormZ[i];
        t.stormX[i] = static_cast<float>(m[0][0] * x + m[0][1] * y + m[0][2] * z);
        t.stormY[i] = static_cast<float>(m[1][0] * x + m[1][1] * y + m[1][2] * z);
        t.stormZ[i] = static_cast<float>(m[2][0] * x + m[2][1] * y + m[2][2] * z);
    }
}

}  // namespace orbivane
