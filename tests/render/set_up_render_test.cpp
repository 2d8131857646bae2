/*
 * Runs SetUpRender on default settings with one or two fields changed, then checks the tables and
 * counts it leaves in the context. SetUpTile comes second, since it reads that prepared context to
 * fill in a tile's values. Other tests call the helpers directly: the planet's radius, random unit
 * vectors, the axis rotation and the colour conversions. Many expected numbers are worked out by
 * hand, so a changed formula shows up here before it shows in an image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "render/placement.h"
#include "render/set_up_render.h"
#include "render/shading/colour_space.h"
#include "settings/planet_settings.h"

namespace orbivane {
namespace {

// One render's inputs and its context. A test changes settings or request after construction and
// before Run, because the tables are worked out only there.
struct Fixture {
    std::unique_ptr<RenderContext> context = std::make_unique<RenderContext>();
    PlanetSettings settings{};
    RenderRequest request;

    // Rect32 takes top, left, bottom, right, so the height comes before the width, the reverse of
    // this constructor's own parameters.
    explicit Fixture(std::int32_t width = 1024, std::int32_t height = 1024) {
        ResetTransientFields(settings, Rect32{0, 0, height, width});
        request.area = Rect32{0, 0, height, width};
    }
    // The returned reference points into the context this fixture owns, so it must not outlive the
    // fixture. A failed set-up is reported but does not stop the test.
    RenderTables& Run() {
        EXPECT_EQ(SetUpRender(*context, settings, request), Status::Ok);
        return context->tables;
    }
};

// The placement part of the tables, compared byte for byte.
bool SamePlacement(const RenderContext& a, const RenderContext& b) {
    // The memcmp calls cover whole arrays, slots past the placed counts included, so two contexts
    // match only if their unused slots match too. Bytes are stricter than values: 0.0 and -0.0
    // count as different.
    const RenderTables& x = a.tables;
    const RenderTables& y = b.tables;
    return a.stormsPlaced == b.stormsPlaced && a.cratersPlaced == b.cratersPlaced &&
           std::memcmp(x.stormX, y.stormX, sizeof x.stormX) == 0 &&
           std::memcmp(x.stormY, y.stormY, sizeof x.stormY) == 0 &&
           std::memcmp(x.stormZ, y.stormZ, sizeof x.stormZ) == 0 &&
           std::memcmp(x.stormSize, y.stormSize, sizeof x.stormSize) == 0 &&
           std::memcmp(x.stormSwirl, y.stormSwirl, sizeof x.stormSwirl) == 0 &&
           std::memcmp(x.craters, y.craters, sizeof x.craters) == 0;
}

// The four points fit 0.4 * x * |x| with x = (level - 50) / 50. Level 75 gives x = 0.5 and a shift
// of 0.1, where a straight line would give 0.2.
TEST(SetUpRender, SeaLevelShift) {
    struct Row {
        int seaLevel;
        float shift;
    } rows[] = {{0, -0.4f}, {50, 0.0f}, {100, 0.4f}, {75, 0.1f}};
    for (const Row& row : rows) {
        Fixture f;
        f.settings.SeaLevel = row.seaLevel;
        EXPECT_NEAR(f.Run().seaLevelShift, row.shift, 1e-6f) << row.seaLevel;
    }
}

TEST(SetUpRender, PlacementDependsOnlyOnSeedStormCraterAxisAndMode) {
    Fixture base;
    base.Run();
    // With nothing placed, the rows that expect equal placement would prove little, so the test
    // stops here if either count is zero.
    ASSERT_GT(base.context->stormsPlaced, 0);
    ASSERT_GT(base.context->cratersPlaced, 0);

    using Change = void (*)(Fixture&);
    struct Row {
        const char* what;
        Change change;
        bool differs;
    } rows[] = {
        {"image size",
         [](Fixture& f) {
             // An area 300 high and 2000 wide that does not start at the origin: neither size,
             // shape nor offset may move a storm or crater.
             f.request.area = Rect32{5, 7, 305, 2007};
         },
         false},
        {"preview zoom", [](Fixture& f) { f.request.zoom = 6; }, false},
        {"sea level, clouds, planet size, colours",
         [](Fixture& f) {
             f.settings.SeaLevel = 90;
             f.settings.CloudCoverage = 3;
             f.settings.PlanetSize = 12;
             f.settings.LandColour.red = 1;
             f.settings.CentreX = 0.1f;
         },
         false},
        {"sixteen-bit host", [](Fixture& f) { f.request.bitsPerChannel = 16; }, false},
        {"seed", [](Fixture& f) { f.settings.RandomSeed = 22; }, true},
        {"storm size", [](Fixture& f) { f.settings.StormSize = 90; }, true},
        {"storm swirl", [](Fixture& f) { f.settings.StormSwirl = 10; }, true},
        {"crater count", [](Fixture& f) { f.settings.CraterCount = 90; }, true},
        {"crater size", [](Fixture& f) { f.settings.CraterSize = 10; }, true},
        {"axis", [](Fixture& f) { f.settings.AxisDirection[0] = 0.6f, f.settings.AxisDirection[1] = -0.8f; }, true},
        {"map mode", [](Fixture& f) { f.request.mode = OutputMode::LitMap; }, true},
    };
    for (const Row& row : rows) {
        Fixture f;
        row.change(f);
        f.Run();
        // Each row is checked in its own direction. A false row fails if placement starts to
        // depend on an unrelated input, a true row if it stops following one that matters.
        EXPECT_EQ(!SamePlacement(*base.context, *f.context), row.differs) << row.what;
    }
}

TEST(SetUpRender, GlobeModesPlaceStormsFacingTheViewer) {
    for (int mode : {0, 1, 2, 3, 12}) {
        Fixture f;
        f.request.mode = OutputModeFromNumber(mode);
        // Many small storms leave room for the spacing test to accept plenty, so a map has enough
        // of them for some to fall on the far side.
        f.settings.StormCount = 30;
        f.settings.StormSize = 5;
        f.Run();
        int far = 0;
        for (int i = 0; i < f.context->stormsPlaced; ++i) far += f.context->tables.stormZ[i] < 0.0f;
        // A negative z faces away from the viewer. Modes 0 to 2 show one side of a globe and may
        // have no such storm; modes 3 and 12 are maps, which show the whole surface and need some.
        if (mode < 3)
            EXPECT_EQ(far, 0) << mode;
        else
            EXPECT_GT(far, 0) << mode;
        for (int i = 0; i < f.context->stormsPlaced; ++i)
            EXPECT_LE(std::fabs(f.context->tables.stormY[i]), 0.85f) << "storms stay off the poles";
    }
}

// Counts are held between 1 and the table sizes, 200 storms and 100 craters, and negative counts
// act like zero. The last crater record is placed but not drawn, so a crater count of zero still
// draws none.
TEST(SetUpRender, CountsStayWithinTheirTables) {
    struct Row {
        int stormCount, stormSize, craterCount, craterSize, mode;
        int maxStorms, maxCraters;
    } rows[] = {
        {0, 30, 0, 50, 1, 1, 1},          // zero counts still place one of each
        {1000, 0, 1000, 0, 3, 200, 100},  // size 0 never fails the spacing test
        {-5, 30, -5, 50, 1, 1, 1},
    };
    for (const Row& row : rows) {
        Fixture f;
        f.settings.StormCount = row.stormCount;
        f.settings.StormSize = row.stormSize;
        f.settings.CraterCount = row.craterCount;
        f.settings.CraterSize = row.craterSize;
        f.request.mode = OutputModeFromNumber(row.mode);
        f.Run();
        // Despite the field's name the count must be equal, not merely within the limit. That
        // works for the full tables because size 0 lets every attempt through.
        EXPECT_EQ(f.context->stormsPlaced, row.maxStorms) << row.stormCount;
        EXPECT_EQ(f.context->cratersPlaced, row.maxCraters) << row.craterCount;
    }
    // Craters keep their radius between half and all of five times the size factor.
    Fixture f;
    f.Run();
    const float factor = CraterSizeFactor(f.settings);
    for (int i = 0; i < f.context->cratersPlaced; ++i) {
        const CraterRecord& c = f.context->tables.craters[i];
        EXPECT_GE(c.radius, factor * 2.5f - 1e-6f);
        EXPECT_LE(c.radius, factor * 5.0f + 1e-6f);
        // The inverse is stored next to the radius, so code that changes one has to change the
        // other.
        EXPECT_FLOAT_EQ(c.inverseRadius, 1.0f / c.radius);
        EXPECT_NEAR(c.pole[0] * c.pole[0] + c.pole[1] * c.pole[1] + c.pole[2] * c.pole[2], 1.0f, 1e-5f);
    }
}

// The radius is (size / 100) squared times the shorter side, cut to a whole number and at least 1.
// Size 65 at 1024 gives 0.4225 * 1024 = 432.64, so 432; size 50 at 300 by 800 gives 0.25 * 300 =
// 75.
TEST(SetUpRender, RadiusAndDetailLevel) {
    struct Row {
        int size, height, width;
        int radius;
    } rows[] = {{65, 1024, 1024, 432}, {0, 500, 500, 1}, {100, 100, 50, 50}, {10, 2, 2, 1}, {50, 300, 800, 75}};
    for (const Row& row : rows) EXPECT_EQ(PlanetRadiusPixels(row.size, row.height, row.width), row.radius) << row.size;
    // The formula gives 4e11 here, far beyond 32 bits, so the result has to stop at the largest
    // int instead of wrapping round.
    EXPECT_EQ(PlanetRadiusPixels(1000000, 4000, 4000), 2147483647);

    Fixture f;
    f.Run();
    EXPECT_EQ(f.context->radiusPixels, 432);
    // The detail comes from the radius less half a pixel, 431.5, the same radius SetUpTile gives a
    // globe's tile.
    EXPECT_FLOAT_EQ(f.context->tables.detail, static_cast<float>(std::log2(431.5)));

    Fixture zoomed;
    zoomed.request.zoom = 500;  // larger than the radius
    zoomed.Run();
    EXPECT_EQ(zoomed.context->radiusPixels, 1);
    // With radius 1 the logarithm of 0.5 would be -1. The expected 1.4427 is log2(e), a floor that
    // keeps the detail positive.
    EXPECT_NEAR(zoomed.context->tables.detail, 1.4427f, 1e-4f);
}

TEST(SetUpRender, CloudConstants) {
    Fixture f;
    f.settings.CloudViscosity = 0;
    f.settings.CloudCoverage = 20;
    RenderTables& t = f.Run();
    EXPECT_EQ(t.cloudOctaves, 7);
    EXPECT_EQ(t.cloudOctavesMinusOne, 6);
    // The detail is log2(431.5), about 8.75, so 1.75 is left above the seven octaves and is cut to
    // 1.
    EXPECT_EQ(t.cloudOctaveRest, static_cast<int>(t.detail - 7.0f));
    EXPECT_NEAR(t.cloudOctaveScale, std::pow(2.0987, 7), 1e-2);
    EXPECT_FLOAT_EQ(t.cloudCoverage, -0.3f);
    EXPECT_FLOAT_EQ(t.cloudCoverageLow, -0.3f);
    EXPECT_FLOAT_EQ(t.airDepth, 0.099f);
    EXPECT_EQ(t.channelMax, 255.0f);

    // At 8 by 8 the radius is 3 pixels and the detail lies between 1 and 2, so a single octave
    // remains of the seven.
    Fixture small(8, 8);  // detail below the octave count limits the octaves
    small.settings.CloudViscosity = 0;
    RenderTables& s = small.Run();
    EXPECT_EQ(s.cloudOctaves, static_cast<int>(s.detail));
}

TEST(SetUpRender, SeaColoursAndTileSetUp) {
    Fixture f;
    f.request.bitsPerChannel = 16;
    RenderTables& t = f.Run();
    EXPECT_EQ(t.channelMax, 32768.0f);
    // Only the high byte counts: 18421 is 71 * 256 + 245, the 245 is dropped, and the result is
    // 32768 * 71 / 256 = 9088.
    EXPECT_FLOAT_EQ(t.seaColour[2], 32768.0f * 71 / 256);  // high byte of 18421 is 71
    EXPECT_LT(t.deepSeaColour[2], t.seaColour[2]);

    TileSetup tile{};
    SetUpTile(*f.context, f.settings, tile);
    EXPECT_FLOAT_EQ(tile.radius, 431.5f);
    EXPECT_EQ(tile.mapProjection, 0);
    EXPECT_EQ(tile.lit, 1);
    EXPECT_EQ(tile.centreX, 512);
    EXPECT_FLOAT_EQ(t.lodShift, std::log(863.0f) - 5.950642552587727f);
    EXPECT_FLOAT_EQ(tile.coriolis, 4.0f);
    EXPECT_EQ(tile.useRealClouds, 0);

    // SetUpTile reads the context's own request, so the changes from here on go there and not to
    // the fixture's copy. SetUpRender is not run again, and the tables stay those of the first
    // run.
    f.context->request.mode = OutputModeFromNumber(0);  // unknown scripted value: globe, unlit
    SetUpTile(*f.context, f.settings, tile);
    EXPECT_EQ(tile.mapProjection, 0);
    EXPECT_EQ(tile.lit, 0);
    f.context->request.mode = OutputMode::MapColour;
    f.context->request.zoom = 2;
    f.context->request.panX = 100;
    SetUpTile(*f.context, f.settings, tile);
    EXPECT_EQ(tile.mapProjection, 1);
    EXPECT_EQ(tile.lit, 0);
    // A map's radius is half of 1024 divided by the zoom of 2, so 256; the planet's own radius
    // would have given about 216.
    EXPECT_FLOAT_EQ(tile.radius, 256.0f);
    // The pan is taken off before the zoom divides: (512 - 100) / 2 = 206.
    EXPECT_EQ(tile.centreX, 206);
}

TEST(Placement, UnitVectorsAndTheAxisRotation) {
    Fixture f;
    f.Run();
    std::int32_t k = 0;
    for (int i = 0; i < 200; ++i) {
        float v[3];
        RandomUnitVector(f.context->tables.noise, k, v);
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f, 1e-5f);
    }
    // All the axes have length 1. The first two lie along the up direction itself, where a
    // rotation built from a cross product has no axis to turn about, so they need to work as well
    // as the slanted ones.
    const float axes[][3] = {{0, -1, 0}, {0, 1, 0}, {0.6f, -0.8f, 0}, {0, 0, 1}, {0.48f, 0.6f, 0.64f}};
    for (const auto& axis : axes) {
        double m[3][3];
        AxisRotation(axis, m);
        // up = (0, 1, 0) lands on (-x, -y, z), and the matrix is a rotation.
        EXPECT_NEAR(m[0][1], -axis[0], 1e-6);
        EXPECT_NEAR(m[1][1], -axis[1], 1e-6);
        EXPECT_NEAR(m[2][1], axis[2], 1e-6);
        // A determinant of -1 would mean a mirror image, which the check of the middle column
        // alone could not tell from a rotation.
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        EXPECT_NEAR(det, 1.0, 1e-6);
    }
}

// Hue is a fraction of a full turn, so green is 1/3 and blue 2/3. Grey and black have no hue and
// expect 0 for both hue and saturation, where dividing by the zero spread of their channels would
// give not-a-number.
TEST(ColourSpace, RoundTripAndKnownColours) {
    struct Row {
        double r, g, b, h, s, l;
    } rows[] = {{1, 0, 0, 1, 1, 0.5},
                {0, 1, 0, 1.0 / 3, 1, 0.5},
                {0, 0, 1, 2.0 / 3, 1, 0.5},
                {0.5, 0.5, 0.5, 0, 0, 0.5},
                {0, 0, 0, 0, 0, 0}};
    for (const Row& row : rows) {
        const Hsl hsl = RgbToHsl(row.r, row.g, row.b);
        EXPECT_NEAR(hsl.hue, row.h, 1e-9);
        EXPECT_NEAR(hsl.saturation, row.s, 1e-9);
        EXPECT_NEAR(hsl.lightness, row.l, 1e-9);
        const Rgb back = HslToRgb(hsl.hue, hsl.saturation, hsl.lightness);
        EXPECT_NEAR(back.red, row.r, 1e-9);
        EXPECT_NEAR(back.green, row.g, 1e-9);
        EXPECT_NEAR(back.blue, row.b, 1e-9);
    }
    // The hexcone conversion gives pure red the hue 1 (the same as 0); sector 6 counts as 0.
    const Rgb wrapped = HslToRgb(1.0, 1.0, 0.5);
    EXPECT_NEAR(wrapped.red, 1.0, 1e-9);
}

}  // namespace
}  // namespace orbivane
