/*
 * Finds how much of a unit cell lies above a level by linear interpolation along its sides. Corner
 * values are first taken relative to the threshold, then the case number picks which sides are cut
 * and whether the cuts bound triangles, a trapezoid or a cell less one corner. The case number
 * must come from the same corners and threshold.
 */
#include "procgen/cell_coverage.h"

namespace orbivane {
namespace {

// Where the threshold crosses the edge P-Q, as a fraction of the edge measured
// from the corner that lies above it.
inline float Crossing(float p, float q) {
    // The order of the arguments does not matter: 3 and -1 give 3 / 4 = 0.75 either way round.
    if (p > q) return p / (p - q);
    if (q > p) return q / (q - p);
    return 0.0f;
}

inline float Corner(float s1, float s2) { return 0.5f * s1 * s2; }
// Cuts are measured from the corners above, so the missing triangle's legs are 1 - s1 and 1 - s2;
// two cuts at 0.5 leave 0.875.
inline float AllButCorner(float s1, float s2) { return 1.0f - 0.5f * (1.0f - s1) * (1.0f - s2); }

}  // namespace

float EdgeCoverage(float a, float b, float c, float d, float threshold, int n) {
    a -= threshold;
    b -= threshold;
    c -= threshold;
    d -= threshold;

    float area = 0.0f;
    switch (n) {
        case 0: area = 0.0f; break;
        case 15: area = 1.0f; break;
        case 1: area = Corner(Crossing(a, b), Crossing(a, c)); break;
        case 2: area = Corner(Crossing(b, a), Crossing(b, d)); break;
        case 4: area = Corner(Crossing(c, a), Crossing(c, d)); break;
        case 8: area = Corner(Crossing(d, b), Crossing(d, c)); break;
        case 3: area = 0.5f * (Crossing(a, c) + Crossing(b, d)); break;
        case 5: area = 0.5f * (Crossing(a, b) + Crossing(c, d)); break;
        case 10: area = 0.5f * (Crossing(b, a) + Crossing(d, c)); break;
        case 12: area = 0.5f * (Crossing(c, a) + Crossing(d, b)); break;
        // Opposite corners above count as two separate triangles, with the middle of the cell
        // below the threshold.
        case 6: area = Corner(Crossing(b, a), Crossing(b, d)) + Corner(Crossing(c, a), Crossing(c, d)); break;
        case 9: area = Corner(Crossing(a, b), Crossing(a, c)) + Corner(Crossing(d, b), Crossing(d, c)); break;
        case 7: area = AllButCorner(Crossing(b, d), Crossing(c, d)); break;
        case 11: area = AllButCorner(Crossing(a, c), Crossing(d, c)); break;
        case 13: area = AllButCorner(Crossing(a, b), Crossing(d, b)); break;
        case 14: area = AllButCorner(Crossing(b, a), Crossing(c, a)); break;
        default: break;
    }
    // Not-a-number fails both comparisons and so falls through to 0.
    if (area >= 0.0f && area <= 1.0f) return area;
    return 0.0f;
}

}  // namespace orbivane
