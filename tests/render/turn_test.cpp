// An animation frame's turn of the planet and drift of its clouds.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <random>

#include "render/shading/rotation_batch.h"

#include "tests/render/render_harness.h"

namespace orbivane {
namespace {

using testing::DefaultSettings;
using testing::Render;
using testing::Rendered;
using testing::RenderOptions;

// How far a frame is from a still render shifted right by `shift` map columns:
// the mean difference and the share of samples more than two levels apart
// (in 8-bit levels).
struct ShiftDifference {
    double mean = 0.0, farShare = 0.0;
};

ShiftDifference CompareShifted(const Rendered& turned, const Rendered& still, std::int32_t shift) {
    double sum = 0.0;
    std::size_t far = 0, count = 0;
    for (std::int32_t y = 0; y < still.height; ++y)
        for (std::int32_t x = 0; x < still.width; ++x) {
            const std::int32_t from = ((x - shift) % still.width + still.width) % still.width;
            for (int c = 0; c < 3; ++c) {
                const double d = 255.0 * std::fabs(turned.At(x, y, c) - still.At(from, y, c));
                sum += d;
                far += d > 2.0 ? 1 : 0;
                ++count;
            }
        }
    return {sum / static_cast<double>(count), static_cast<double>(far) / static_cast<double>(count)};
}

// In a map, turning the planet eastward by an angle moves its surface right by
// that share of the width, and drifting the clouds moves them further; the
// other way round (or not moved) is far off. 360 columns: a column a degree.
TEST(Turn, InAMapATurnIsAShiftEastward) {
    struct Row {
        const char* what;
        std::int32_t mode;  // mural: lit by a light that follows the map point
        int cloudCoverage;
        double turn, drift;
        std::int32_t shift;  // of the surface (or, for the cloud mask, of the clouds)
    } rows[] = {
        {"surface, turned 30", 12, 0, 30.0, 0.0, 30},
        {"surface, turned -45", 12, 0, -45.0, 0.0, -45},
        {"surface under drifted clouds", 4, 0, 90.0, 50.0, 90},
        {"clouds, turned and drifted", 9, 50, 20.0, 25.0, 45},
        {"clouds, drifted back to the surface", 9, 50, 60.0, -60.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PlanetSettings s = DefaultSettings(360, 180);
        s.OutputMode = row.mode;
        s.Cities = 0;  // their sparkle is drawn per pixel, not per place
        s.CloudCoverage = row.cloudCoverage;
        const Rendered still = Render(s, 360, 180);
        RenderOptions frame;
        frame.turnDegrees = row.turn;
        frame.cloudDriftDegrees = row.drift;
        const Rendered turned = Render(s, 360, 180, frame);
        const ShiftDifference right = CompareShifted(turned, still, row.shift);
        EXPECT_LT(right.mean, 0.5);
        EXPECT_LT(right.farShare, 0.01);
        if (row.shift != 0) {
            EXPECT_GT(CompareShifted(turned, still, -row.shift).mean, 5.0 * right.mean + 1.0) << "the other way";
            EXPECT_GT(CompareShifted(turned, still, 0).mean, 5.0 * right.mean + 1.0) << "not moved";
        }
    }
}

// Whole turns are the still planet, bit for bit; any other frame changes the
// disc and nothing beyond it (the air's halo and the background stay).
TEST(Turn, WholeTurnsAreStillAndAFrameChangesOnlyTheDisc) {
    PlanetSettings s = DefaultSettings(160, 120);
    s.OutputMode = 1;
    const Rendered still = Render(s, 160, 120);
    for (const auto& [turn, drift] : {std::pair{360.0, 0.0}, {-720.0, 360.0}, {0.0, 1080.0}}) {
        RenderOptions frame;
        frame.turnDegrees = turn;
        frame.cloudDriftDegrees = drift;
        const Rendered same = Render(s, 160, 120, frame);
        EXPECT_EQ(same.colour, still.colour) << turn << " " << drift;
        EXPECT_EQ(same.words, still.words) << turn << " " << drift;
    }
    RenderOptions frame;
    frame.turnDegrees = 40.0;
    frame.cloudDriftDegrees = 10.0;
    const Rendered turned = Render(s, 160, 120, frame);
    int onDisc = 0, changedOnDisc = 0;
    for (std::int32_t y = 0; y < still.height; ++y)
        for (std::int32_t x = 0; x < still.width; ++x) {
            bool changed = false;
            for (int c = 0; c < 3; ++c) changed = changed || turned.At(x, y, c) != still.At(x, y, c);
            if (still.Coverage(x, y) == 0.0f) {
                EXPECT_FALSE(changed) << x << "," << y << " lies off the disc";
            } else {
                ++onDisc;
                changedOnDisc += changed ? 1 : 0;
            }
        }
    EXPECT_GT(changedOnDisc, onDisc / 2);
}

// Points turned in vector lanes, on every instruction set this build has and
// this processor runs, land on exactly the bits of the one-point turn: any
// axis, angles up to whole turns either way, no turn, and points far out.
TEST(Turn, PointsTurnedInLanesAreTheOnePointTurnsBits) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    constexpr int kCount = 253;  // a part vector at the end
    constexpr int kRoom = 256;
    float sn[kRoom] = {}, cs[kRoom] = {}, x[kRoom] = {}, y[kRoom] = {}, z[kRoom] = {};
    Vec3f expected[kCount];
    for (const Vec3f axis : {Vec3f{0.0f, 1.0f, 0.0f}, Normalised(Vec3f{0.3f, -0.8f, 0.52f})}) {
        for (int i = 0; i < kCount; ++i) {
            const float angle = i < 3 ? 0.0f : 6.5f * unit(random);
            sn[i] = std::sin(angle * 0.5f);
            cs[i] = std::cos(angle * 0.5f);
            const float scale = i % 7 == 0 ? 9000.0f : 1.0f;
            x[i] = scale * unit(random), y[i] = scale * unit(random), z[i] = scale * unit(random);
            expected[i] = RotateTransposedBy(Vec3f{x[i], y[i], z[i]}, axis, sn[i], cs[i]);
        }
        for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            ASSERT_STREQ(RotationTarget(), hwy::TargetName(target));
            float ox[kRoom], oy[kRoom], oz[kRoom];
            std::memcpy(ox, x, sizeof ox), std::memcpy(oy, y, sizeof oy), std::memcpy(oz, z, sizeof oz);
            RotateTransposedSpan(axis, sn, cs, ox, oy, oz, kCount);
            int differing = 0;
            for (int i = 0; i < kCount; ++i)
                differing += std::memcmp(&ox[i], &expected[i].x, 4) != 0 ||
                             std::memcmp(&oy[i], &expected[i].y, 4) != 0 || std::memcmp(&oz[i], &expected[i].z, 4) != 0;
            EXPECT_EQ(differing, 0) << hwy::TargetName(target);
        }
        hwy::SetSupportedTargetsForTest(0);
    }
}

}  // namespace
}  // namespace orbivane
