#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "procgen/cell_coverage.h"

namespace orbivane {
namespace {

TEST(CellCoverage, EveryCaseNumber) {
    struct Row {
        float a, b, c, d;
        int caseNumber;
        float area;
    } rows[] = {
        {-1, -1, -1, -1, 0, 0.0f},
        {1, -3, -1, -1, 1, 0.5f * 0.25f * 0.5f},  // a: crossings 1/4 (a-b) and 1/2 (a-c)
        {-1, 1, -1, -1, 2, 0.125f},
        {1, 1, -1, -1, 3, 0.5f},
        {-1, -1, 1, -1, 4, 0.125f},
        {1, -1, 3, -1, 5, 0.5f * (0.5f + 0.75f)},  // a-b 1/2, c-d 3/4
        {-1, 1, 1, -1, 6, 0.25f},
        {1, 1, 1, -1, 7, 0.875f},
        {-1, -1, -1, 1, 8, 0.125f},
        {1, -1, -1, 1, 9, 0.25f},
        {-1, 1, -1, 1, 10, 0.5f},
        {1, 1, -1, 1, 11, 0.875f},
        {-1, -1, 1, 1, 12, 0.5f},
        {1, -1, 1, 1, 13, 0.875f},
        {-1, 1, 1, 1, 14, 0.875f},
        {1, 1, 1, 1, 15, 1.0f},
        {1, 3, 1, -1, 7, 1.0f - 0.5f * 0.25f * 0.5f},  // below d: 3/4 from b, 1/2 from c
    };
    for (const Row& row : rows) {
        int caseNumber = -1;
        EXPECT_FLOAT_EQ(CellCoverage(row.a, row.b, row.c, row.d, 0.0f, &caseNumber), row.area) << row.caseNumber;
        EXPECT_EQ(caseNumber, row.caseNumber);
    }
}

TEST(CellCoverage, ThresholdAndSpecialValues) {
    // All corners at the threshold: nothing is above it.
    EXPECT_EQ(CellCoverage(0.3f, 0.3f, 0.3f, 0.3f, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(CellCoverage(1, 1, -1, -1, 0.0f), 0.5f);
    // A missing corner (-2.0) takes d + 0.00001, so it follows d.
    int caseNumber = -1;
    EXPECT_FLOAT_EQ(CellCoverage(kMissingCorner, kMissingCorner, kMissingCorner, 0.5f, 0.0f, &caseNumber), 1.0f);
    EXPECT_EQ(caseNumber, 15);
    EXPECT_NEAR(CellCoverage(kMissingCorner, 1, 1, -0.5f, 0.0f, &caseNumber), 4.0f / 9.0f, 1e-4f);
    EXPECT_EQ(caseNumber, 6);
    // d is never replaced.
    EXPECT_EQ(CellCoverage(1, 1, 1, kMissingCorner, 0.0f, &caseNumber), CellCoverage(1, 1, 1, -2.0f, 0.0f));
    EXPECT_EQ(caseNumber, 7);
    // Not-a-number areas become 0.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CellCoverage(inf, -inf, -1, -1, 0.0f), 0.0f);
}

}  // namespace
}  // namespace orbivane
