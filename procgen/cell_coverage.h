// Sub-pixel coverage of a threshold edge inside one cell, used to anti-alias
// coastlines and other level edges.
#pragma once

namespace orbivane {

// The value that marks a missing corner.
constexpr float kMissingCorner = -2.0f;

// The fraction above the threshold of a cell whose edge crosses it (case n,
// 1..14), its missing corners replaced.
float EdgeCoverage(float a, float b, float c, float d, float threshold, int n);

// Corners a (0,0), b (1,0), c (0,1), d (1,1). Returns the fraction of the cell
// above the threshold (0..1); not-a-number gives 0. caseNumber receives
// 1·[a above] + 2·[b above] + 4·[c above] + 8·[d above]. Most cells lie wholly
// on one side, and are settled here.
inline float CellCoverage(float a, float b, float c, float d, float threshold, int* caseNumber) {
    const float replacement = d + 0.00001f;
    if (a == kMissingCorner) a = replacement;
    if (b == kMissingCorner) b = replacement;
    if (c == kMissingCorner) c = replacement;
    const int n = (a > threshold ? 1 : 0) | (b > threshold ? 2 : 0) | (c > threshold ? 4 : 0) | (d > threshold ? 8 : 0);
    *caseNumber = n;
    if (n == 0) return 0.0f;
    if (n == 15) return 1.0f;
    return EdgeCoverage(a, b, c, d, threshold, n);
}

inline float CellCoverage(float a, float b, float c, float d, float threshold) {
    int caseNumber;
    return CellCoverage(a, b, c, d, threshold, &caseNumber);
}

}  // namespace orbivane
