// Sub-pixel coverage of a threshold edge inside one cell, used to anti-alias
// coastlines and other level edges.
#pragma once

namespace orbivane {

// The value that marks a missing corner.
constexpr float kMissingCorner = -2.0f;

// Corners a (0,0), b (1,0), c (0,1), d (1,1). Returns the fraction of the cell
// above the threshold (0..1); not-a-number gives 0. caseNumber receives
// 1·[a above] + 2·[b above] + 4·[c above] + 8·[d above].
float CellCoverage(float a, float b, float c, float d, float threshold, int* caseNumber);

inline float CellCoverage(float a, float b, float c, float d, float threshold) {
    int caseNumber;
    return CellCoverage(a, b, c, d, threshold, &caseNumber);
}

}  // namespace orbivane
