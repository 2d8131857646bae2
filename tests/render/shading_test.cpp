#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "procgen/image_sampler.h"
#include "render/output/pixel_finish.h"
#include "render/set_up_render.h"
#include "render/shading/cloud_starts.h"
#include "render/shading/clouds.h"
#include "render/shading/crater_spots.h"
#include "render/shading/craters.h"
#include "render/shading/geometry_row.h"
#include "render/shading/hypsometric_colours.h"
#include "render/shading/light_and_air.h"
#include "render/shading/pixel_geometry.h"
#include "render/shading/shade_tile.h"
#include "render/shading/surface_colour.h"
#include "render/shading/terrain.h"
#include "tests/render/render_harness.h"

namespace orbivane {
namespace {

using testing::DefaultSettings;
using testing::Render;
using testing::Rendered;
using testing::RenderOptions;

// Adds up in double, so that thousands of small floats keep their precision, and divides by the
// pixel count. In output mode 7 this gives the share of land in the picture, as land is 1, open
// sea 0 and coast pixels lie between.
double Mean(const Rendered& r, int channel) {
    double sum = 0.0;
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x) sum += r.At(x, y, channel);
    return sum / (r.width * r.height);
}

// A tile's shading values, for calling the per-pixel functions directly.
struct Shading {
    std::unique_ptr<RenderContext> context = std::make_unique<RenderContext>();
    PlanetSettings settings;
    CellBuffer cells;
    TileJob job;
    TileShading s{};

    // The order matters: SetUpRender fills the context's tables, SetUpTile derives the tile's
    // values from them into cells.setup, and PrepareTileShading reads both through the job.
    explicit Shading(PlanetSettings base, std::int32_t w = 256, std::int32_t h = 256, int bits = 8) : settings(base) {
        RenderRequest request;
        request.area = Rect32{0, 0, h, w};
        request.bitsPerChannel = bits;
        request.mode = OutputModeFromNumber(settings.OutputMode);
        EXPECT_EQ(SetUpRender(*context, settings, request), Status::Ok);
        SetUpTile(*context, settings, cells.setup);
        job.context = context.get();
        // The job points at this object's own members, so a Shading has to stay where it was
        // built; after a move these pointers would still lead to the old object.
        job.settings = &settings;
        job.cells = &cells;
        // Covers the image's first tile, at most 256 pixels each way; smaller images clip it.
        job.plan.tileRect = Rect32{0, 0, std::min(h, 256), std::min(w, 256)};
        PrepareTileShading(job, s);
    }
};

TEST(Shading, FrozenSeasAboveIceFifty) {
    struct Row {
        int ice;
        bool allFrozen;
    } rows[] = {{50, false}, {51, true}, {100, true}, {20, false}};
    // Ice 50 must still leave a pixel below 1 and ice 51 must leave none, so the switch to fully
    // frozen seas lies exactly between these two values.
    for (const Row& row : rows) {
        PlanetSettings s = DefaultSettings(128, 64);
        s.OutputMode = 7;  // ocean mask: white where land or frozen sea
        s.Ice = row.ice;
        const Rendered r = Render(s, 128, 64);
        bool all = true;
        for (std::int32_t y = 0; y < r.height; ++y)
            for (std::int32_t x = 0; x < r.width; ++x) all = all && r.At(x, y, 0) == 1.0f;
        EXPECT_EQ(all, row.allFrozen) << "ice " << row.ice;
    }
}

TEST(Shading, SeaLevelMovesTheCoastAndCoastPixelsBlend) {
    struct Row {
        int seaLevel;
        // Bounds on the mean of the ocean mask. A sea level of 0 must leave at least 90 percent
        // land and a level of 100 at most 10 percent.
        double minLand, maxLand;
    } rows[] = {{0, 0.9, 1.0}, {50, 0.1, 0.9}, {100, 0.0, 0.1}};
    for (const Row& row : rows) {
        PlanetSettings s = DefaultSettings(128, 64);
        s.OutputMode = 7;
        s.SeaLevel = row.seaLevel;
        const Rendered r = Render(s, 128, 64);
        const double land = Mean(r, 0);
        EXPECT_GE(land, row.minLand) << row.seaLevel;
        EXPECT_LE(land, row.maxLand) << row.seaLevel;
        if (row.seaLevel == 50) {
            // Counts pixels strictly between 0 and 1. A hard coastline would give only 0 and 1,
            // and the count would stay at zero.
            int fractional = 0;
            for (std::int32_t y = 0; y < r.height; ++y)
                for (std::int32_t x = 0; x < r.width; ++x) fractional += r.At(x, y, 0) > 0.0f && r.At(x, y, 0) < 1.0f;
            EXPECT_GT(fractional, 20) << "coast pixels take fractional coverage";
        }
    }
}

TEST(Shading, LunarClimateIsPlainLandColour) {
    PlanetSettings s = DefaultSettings(128, 64);
    s.OutputMode = 5;  // land colour alone, unlit
    s.LunarClimate = 1;
    // The high bytes stand in the ratio 4 : 2 : 1, which is where the divisions by 2 and 4 below
    // come from.
    s.LandColour = Rgb16{200 << 8, 100 << 8, 50 << 8};
    const Rendered r = Render(s, 128, 64);
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x) {
            const float red = r.At(x, y, 0) * 255.0f, green = r.At(x, y, 1) * 255.0f, blue = r.At(x, y, 2) * 255.0f;
            // Very dark pixels say little about the ratio once a tolerance of 1.5 is allowed, and
            // in pixels near 255 the red may have been clipped, which breaks it. A red of 120 must
            // come with green near 60 and blue near 30.
            if (red < 20.0f || red >= 254.0f) continue;
            // One scale for every channel: no desert, ice or hue turns.
            EXPECT_NEAR(green, red / 2.0f, 1.5f) << x << "," << y;
            EXPECT_NEAR(blue, red / 4.0f, 1.5f) << x << "," << y;
        }
}

TEST(Shading, CratersAppearTwiceAndTheLastRecordIsNotDrawn) {
    PlanetSettings base = DefaultSettings(256, 256);
    base.CraterCount = 3;
    base.CraterTexture = 100;
    base.CraterSize = 100;
    Shading sh(base);
    // Three craters asked for give four records placed, one more than the count.
    ASSERT_EQ(sh.context->cratersPlaced, 4);
    const RenderTables& t = sh.context->tables;
    for (int j = 0; j < 4; ++j) {
        const CraterRecord& c = t.craters[j];
        // The crater sites lie along the cross product of the record's centre and pole vectors, at
        // both ends of that axis, which is why each record shows up twice on the globe.
        const Vec3f axis =
            Normalised(Cross(Vec3f{c.centre[0], c.centre[1], c.centre[2]}, Vec3f{c.pole[0], c.pole[1], c.pole[2]}));
        for (float side : {1.0f, -1.0f}) {
            const Vec3f p = side * axis;
            // The part of the relief this record adds at its own site.
            float mine = 0.0f;
            const int saved = sh.context->cratersPlaced;
            // The drawing stops one short of cratersPlaced, so j + 2 includes record j and j + 1
            // leaves it out. The difference between the two reliefs is what record j adds by
            // itself, free of any overlap with earlier craters.
            sh.context->cratersPlaced = j + 2;
            const float upTo = CraterRelief(sh.s, p, 1.0f);
            sh.context->cratersPlaced = j + 1;
            mine = upTo - CraterRelief(sh.s, p, 1.0f);
            // The real count has to be back in place before the full relief is computed.
            sh.context->cratersPlaced = saved;
            const float drawn = CraterRelief(sh.s, p, 1.0f);
            if (j < 3) {
                EXPECT_NE(mine, 0.0f) << "crater " << j << " side " << side;
            } else {
                // The last record is placed but never drawn.
                sh.context->cratersPlaced = 3;
                EXPECT_EQ(drawn, CraterRelief(sh.s, p, 1.0f)) << "side " << side;
                sh.context->cratersPlaced = saved;
            }
        }
    }
}

TEST(Shading, RealLunaReadsTheMoonMap) {
    PlanetSettings base = DefaultSettings(256, 256);
    base.RealLuna = 1;
    Shading sh(base);
    const float points[][2] = {{0.0f, 0.0f}, {0.3f, -0.4f}, {-0.7f, 0.2f}};
    for (const auto& xy : points) {
        // The z component puts the point on the unit sphere, on the side facing the viewer.
        const Vec3f p{xy[0], xy[1], std::sqrt(1.0f - xy[0] * xy[0] - xy[1] * xy[1])};
        const Terrain terrain = TerrainHeight(sh.s, p, 5.0f);
        // The map is addressed by x and y alone, moved from -1..1 to 0..1: x = 0.3 reads at 0.65
        // and y = -0.4 at 0.3.
        const float sample =
            SampleFilteredChannel(sh.context->moonMap, static_cast<int>(sh.cells.setup.mapLevel),
                                  sh.cells.setup.mapLevelFraction, 0.5f + 0.5f * p.x, 0.5f + 0.5f * p.y);
        // A sample of 128 is height zero. A sample of 228 gives 0.3, and 28 gives -0.3.
        const float h = (sample - 128.0f) * 0.003f;
        EXPECT_FLOAT_EQ(terrain.seaRelative, h);
        // The relief is the square of the height with its sign kept, so -0.3 becomes -0.09 and
        // hollows stay hollows.
        EXPECT_FLOAT_EQ(terrain.relief, h * std::fabs(h));
    }
}

TEST(Shading, CloudsOffWhenEdgesOrCoverageAreZero) {
    PlanetSettings none = DefaultSettings(128, 128);
    none.CloudEdges = 0;
    PlanetSettings uncovered = DefaultSettings(128, 128);
    uncovered.CloudCoverage = 0;
    const Rendered a = Render(none, 128, 128);
    const Rendered b = Render(uncovered, 128, 128);
    EXPECT_EQ(a.colour, b.colour) << "no clouds and no shadows either way";
    PlanetSettings clouded = DefaultSettings(128, 128);
    // Shows that the default settings do draw clouds; otherwise the equality above would hold for
    // any settings.
    EXPECT_NE(Render(clouded, 128, 128).colour, a.colour);
    // These two modes must come out fully black when there are no clouds. A sum of means equal to
    // 0.0 is enough as long as no channel goes negative.
    for (int mode : {9, 10}) {
        for (PlanetSettings s : {none, uncovered}) {
            s.OutputMode = mode;
            const Rendered r = Render(s, 128, 64);
            EXPECT_EQ(Mean(r, 0) + Mean(r, 1) + Mean(r, 2), 0.0) << "mode " << mode;
        }
    }
    PlanetSettings realClouds = DefaultSettings(128, 128);
    realClouds.RealClouds = 1;  // no image is loaded: behaves as off
    EXPECT_EQ(Render(realClouds, 128, 128).colour, Render(DefaultSettings(128, 128), 128, 128).colour);
}

TEST(Shading, ShadowRaysThatMissUseTheFixedPoint) {
    const Vec3f miss = ShadowPoint(Vec3f{2.0f, 0.0f, 0.0f}, Vec3f{-2.0f, 1.0f, 0.0f});  // passes outside the shell
    // Compared exactly, because a ray that misses returns the constant (1, 0, 0) and not a
    // computed point.
    EXPECT_EQ(miss.x, 1.0f);
    EXPECT_EQ(miss.y, 0.0f);
    EXPECT_EQ(miss.z, 0.0f);
    const Vec3f hit = ShadowPoint(Vec3f{0.0f, 0.0f, 0.9f}, Vec3f{0.0f, 0.0f, 0.1f});
    // A ray that hits ends on the sphere of radius 1, here straight along z.
    EXPECT_NEAR(hit.z, 1.0f, 1e-5f);
}

TEST(Shading, AirDepthSetsTheTwilightAndTheHaloGate) {
    struct Row {
        int depth;
        // The values follow 0.5 * sqrt(1 - 1 / (1 + a)^2) with a = 0.003 * depth. Depth 33 gives a
        // = 0.099 and depth 100 gives a = 0.3, so 0.3195. Depth 0 does not give zero but the value
        // for a = 0.012, so a narrow twilight remains although the air is off.
        float twilight;
        bool airOn;
    } rows[] = {
        {0, 0.076770388f, false}, {100, 0.3195f, true}, {33, 0.5f * std::sqrt(1.0f - 1.0f / (1.099f * 1.099f)), true}};
    for (const Row& row : rows) {
        PlanetSettings s = DefaultSettings(256, 256);
        s.AirDepth = row.depth;
        Shading sh(s);
        EXPECT_NEAR(sh.s.twilight, row.twilight, 2e-4f) << row.depth;
        EXPECT_EQ(sh.s.airOn, row.airOn) << row.depth;
    }
    struct Halo {
        float lightZ;
        // The rows fit ((-lightZ - 0.9) / 0.1)^2, held at 0 until the light is far enough behind
        // the planet. For -0.95 that is 0.5^2 = 0.25.
        float gate;
    } halos[] = {{0.27f, 0.0f}, {-0.9f, 0.0f}, {-0.95f, 0.25f}, {-1.0f, 1.0f}};
    for (const Halo& h : halos) {
        PlanetSettings s = DefaultSettings(256, 256);
        s.LightDirection[0] = 0.0f;
        // Fills in y so that the light direction has unit length for any lightZ.
        s.LightDirection[1] = std::sqrt(1.0f - h.lightZ * h.lightZ);
        s.LightDirection[2] = h.lightZ;
        Shading sh(s);
        EXPECT_NEAR(sh.s.haloGate, h.gate, 1e-4f) << h.lightZ;
    }
}

TEST(Shading, GlobeAndMapCoverage) {
    PlanetSettings globe = DefaultSettings(256, 256);
    globe.PlanetSize = 40;  // radius 40.96 pixels: the corners lie far outside the shell
    const Rendered g = Render(globe, 256, 256);
    // With black in all three channels and a coverage of 0, the corner shows neither planet nor
    // air.
    EXPECT_EQ(g.At(0, 0, 0) + g.At(0, 0, 1) + g.At(0, 0, 2), 0.0f);
    EXPECT_EQ(g.Coverage(0, 0), 0.0f);
    EXPECT_EQ(g.Coverage(128, 128), 1.0f);
    // Modes 3 to 14 are maps, which fill the whole picture, so coverage has to be 1 in each pixel.
    for (int mode = 3; mode <= 14; ++mode) {
        PlanetSettings s = DefaultSettings(96, 48);
        s.OutputMode = mode;
        s.PlanetSize = 10;  // the map ignores the planet's size
        const Rendered r = Render(s, 96, 48);
        for (std::int32_t y = 0; y < r.height; ++y)
            for (std::int32_t x = 0; x < r.width; ++x) ASSERT_EQ(r.Coverage(x, y), 1.0f) << "mode " << mode;
    }
    // Either setting at zero is enough to switch the air off, so each is tried with the other left
    // at 33.
    for (auto [depth, brightness] : {std::pair{0, 33}, std::pair{33, 0}}) {
        PlanetSettings s = DefaultSettings(96, 48);
        s.OutputMode = 8;
        s.AirDepth = depth;
        s.AirBrightness = brightness;
        const Rendered r = Render(s, 96, 48);
        EXPECT_EQ(Mean(r, 0) + Mean(r, 1) + Mean(r, 2), 0.0) << depth << "," << brightness;
    }
}

TEST(Output, SoftClipAndHeightGreys) {
    struct Row {
        Colour3 in, out;
    } rows[] = {{{2, 1, 1}, {1, 0.8f, 0.8f}}, {{0.5f, -1, 0.25f}, {0.5f, 0, 0.25f}}, {{1, 1, 1}, {1, 1, 1}}};
    for (const Row& row : rows) {
        const Colour3 c = SoftClip(row.in);
        EXPECT_NEAR(c.r, row.out.r, 1e-6f);
        EXPECT_NEAR(c.g, row.out.g, 1e-6f);
        EXPECT_NEAR(c.b, row.out.b, 1e-6f);
    }
    struct Bump {
        int bits;
        float expected;
    } bumps[] = {{8, 1.0f}, {16, 0.75f}};
    for (const Bump& b : bumps) {
        PlanetSettings s = DefaultSettings(256, 256);
        s.OutputMode = 6;
        Shading sh(s, 256, 256, b.bits);
        const float grey = HeightGrey(sh.s, 0.5f);
        OutputCell out{};
        StoreOutput(sh.s, Colour3{grey, grey, grey}, 0.0f, 1.0f, out);
        EXPECT_FLOAT_EQ(out.colour[0], b.expected) << b.bits;
    }
}

// The same bytes at every worker count, depth and tile order, city sparkle
// included; the reference is one worker, which hands tiles back in index order.
TEST(Determinism, SameBytesAtEveryWorkerCountDepthTileSizeAndTileOrder) {
    // Three by three tiles; with small tiles for 40 workers, ten by nine of 64 pixels.
    constexpr std::int32_t kWidth = 600, kHeight = 520;
    bool orderDiffered = false;
    for (int bits : {8, 16, 32}) {
        for (int mode : {1, 3, 12, 13}) {
            PlanetSettings s = DefaultSettings(kWidth, kHeight);
            s.OutputMode = mode;
            s.Cities = 100;
            s.LightDirection[2] = -0.2f;  // a wide night side, full of city lights
            RenderOptions reference;
            reference.bits = bits;
            reference.workers = 1;
            const Rendered a = Render(s, kWidth, kHeight, reference);
            for (int workers : {2, 3, 7, 40}) {
                RenderOptions options = reference;
                options.workers = workers;
                options.smallTiles = workers == 40;
                const Rendered b = Render(s, kWidth, kHeight, options);
                ASSERT_EQ(a.colour.size(), b.colour.size());
                EXPECT_EQ(std::memcmp(a.colour.data(), b.colour.data(), a.colour.size() * sizeof(float)), 0)
                    << bits << "-bit mode " << mode << ", " << workers << " workers";
                EXPECT_EQ(std::memcmp(a.words.data(), b.words.data(), a.words.size() * sizeof(float)), 0)
                    << bits << "-bit mode " << mode << ", " << workers << " workers";
                orderDiffered = orderDiffered || b.order != a.order;
            }
        }
    }
    EXPECT_TRUE(orderDiffered) << "every run handed its tiles back in index order: nothing was compared";
}

// A render leaves out the surface of the pixels whose colour cannot show it
// (the night side past the twilight band, a map of the air alone) and the
// finishing of a globe's pixels beyond its air: every sample and word is what
// working the surface out and finishing every pixel gives, at every
// depth (the float output's tiny values included), across the terminator,
// under air that reaches the night side, with city lights there, on a turned
// planet, among craters and storms, in the lunar climate and lit from behind.
TEST(Shading, LeavingOutTheUnseenSurfaceChangesNoSample) {
    constexpr std::int32_t kWidth = 240, kHeight = 150;
    struct Variant {
        const char* name;
        void (*apply)(PlanetSettings&, RenderOptions&);
    };
    const Variant variants[] = {
        {"default", [](PlanetSettings&, RenderOptions&) {}},
        {"wide night, no air",
         [](PlanetSettings& s, RenderOptions&) {
             s.LightDirection[2] = -0.2f;
             s.AirDepth = 0;
         }},
        // The day to the lower right, then the lower left: the coast of a
        // pixel reads the cells of the night side to its left and above, some
        // of them only the one up and to the left, or only the one above; in
        // the twilight band only steep relief catching the light shows it.
        {"night to the upper left, steep relief, no air",
         [](PlanetSettings& s, RenderOptions&) {
             s.LightDirection[0] = 0.6f, s.LightDirection[1] = 0.6f, s.LightDirection[2] = 0.5f;
             s.AirDepth = 0;
             s.LandTexture = 100, s.CraterTexture = 100, s.CraterCount = 100, s.LandComplexity = 100;
         }},
        {"night to the upper right, steep relief, no air",
         [](PlanetSettings& s, RenderOptions&) {
             s.LightDirection[0] = -0.6f, s.LightDirection[1] = 0.6f, s.LightDirection[2] = 0.5f;
             s.AirDepth = 0;
             s.LandTexture = 100, s.CraterTexture = 100, s.CraterCount = 100, s.LandComplexity = 100;
         }},
        {"air over the night side",
         [](PlanetSettings& s, RenderOptions&) {
             s.LightDirection[2] = -0.2f;
             s.AirDepth = 100;
             s.AirBrightness = 100;
             s.Sunset = 100;
         }},
        {"city lights",
         [](PlanetSettings& s, RenderOptions&) {
             s.LightDirection[2] = -0.2f;
             s.Cities = 100;
         }},
        {"grazing light, turned, craters and storms",
         [](PlanetSettings& s, RenderOptions& o) {
             s.LightDirection[0] = 0.97f, s.LightDirection[1] = 0.1f, s.LightDirection[2] = 0.2f;
             s.CraterCount = 100, s.CraterSize = 80, s.StormCount = 100, s.StormSize = 70;
             o.turnDegrees = 40.0, o.cloudDriftDegrees = 25.0;
         }},
        {"lunar climate, lit from behind",
         [](PlanetSettings& s, RenderOptions&) {
             s.LunarClimate = 1;
             s.Backlighting = 1;
             s.LightDirection[0] = 0.5f, s.LightDirection[2] = -0.6f;
         }},
    };
    int blackOnPlanet = 0;
    for (const Variant& variant : variants) {
        for (int mode : {1, 2, 3, 4, 8, 12}) {
            for (int bits : {8, 16, 32}) {
                PlanetSettings s = DefaultSettings(kWidth, kHeight);
                s.OutputMode = mode;
                RenderOptions options;
                options.bits = bits;
                options.editableTransparency = mode == 2;
                variant.apply(s, options);
                const Rendered left = Render(s, kWidth, kHeight, options);
                options.shadeUnseenSurface = true;
                const Rendered full = Render(s, kWidth, kHeight, options);
                ASSERT_EQ(left.colour.size(), full.colour.size());
                EXPECT_EQ(std::memcmp(left.colour.data(), full.colour.data(), left.colour.size() * sizeof(float)), 0)
                    << variant.name << ", mode " << mode << ", " << bits << "-bit";
                EXPECT_EQ(std::memcmp(left.words.data(), full.words.data(), left.words.size() * sizeof(float)), 0)
                    << variant.name << ", mode " << mode << ", " << bits << "-bit";
                for (std::int32_t y = 0; y < kHeight; ++y)
                    for (std::int32_t x = 0; x < kWidth; ++x)
                        if (mode == 1 && left.Coverage(x, y) == 1.0f && left.At(x, y, 0) == 0.0f &&
                            left.At(x, y, 1) == 0.0f && left.At(x, y, 2) == 0.0f)
                            ++blackOnPlanet;
            }
        }
    }
    EXPECT_GT(blackOnPlanet, 1000) << "no night side was rendered: nothing was left out";
}

// Every output mode whose surface colours go through the vector span, at 8
// and 16 bits, with the span's lanes held to each instruction set this build
// has and this processor runs: every output bit equals the pixel-by-pixel
// reference's, for ordinary values, values on the branches' edges (the
// terminator, the twilight band, a height of zero) and not-a-number.
TEST(Shading, SurfaceColourSpanGivesTheReferenceBitsOnEveryTarget) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    int modesCompared = 0;
    for (int mode = 0; mode < kOutputModeCount; ++mode) {
        for (const int depth : {8, 16}) {
            PlanetSettings settings = DefaultSettings(256, 256);
            settings.OutputMode = mode;
            Shading shading(settings, 256, 256, depth);
            const TileShading& s = shading.s;
            if (!SurfaceSpanApplies(s)) continue;
            ++modesCompared;
            const int count = SurfaceSpan::kSize - 3;  // a part vector at the end
            SurfaceSpan in{};
            for (int i = 0; i < count; ++i) {
                for (float* a : {in.px, in.py, in.pz, in.lx, in.ly, in.lz, in.latitude, in.n, in.alt})
                    a[i] = unit(random);
                for (float* a : {in.baseNoise, in.textureRelief, in.craterRelief, in.surfaceHeight, in.litHeight})
                    a[i] = 0.3f * unit(random);
                in.coverage[i] = 0.5f + 0.5f * unit(random);
                in.frozen[i] = i % 3 == 0 ? 0.0f : 0.5f + 0.5f * unit(random);
            }
            // The light exactly at the terminator and at the twilight band's edges.
            const float edges[] = {0.0f, -0.0f, s.twilight, -s.twilight, 1.0f, -1.0f};
            for (int e = 0; e < 6; ++e) {
                in.px[e] = 1.0f, in.py[e] = 0.0f, in.pz[e] = 0.0f;
                in.lx[e] = edges[e], in.ly[e] = 0.0f, in.lz[e] = 0.0f;
                in.surfaceHeight[e + 6] = e % 2 ? 0.0f : -0.0f;
            }
            in.baseNoise[20] = std::nanf("");
            in.n[21] = std::nanf("");
            in.lx[22] = std::nanf("");
            SurfaceSpan expected = in;
            for (int i = 0; i < count; ++i) SurfaceColourPixel(s, expected, i);
            for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
                hwy::SetSupportedTargetsForTest(target);
                ASSERT_STREQ(SurfaceColourTarget(), hwy::TargetName(target));
                SurfaceSpan out = in;
                SurfaceColourSpan(s, out, count);
                int differing = 0, first = -1;
                for (int i = 0; i < count; ++i) {
                    for (const auto member : kSurfaceSpanOutputs) {
                        const float a = (out.*member)[i], b = (expected.*member)[i];
                        if (bits(a) != bits(b) && !(std::isnan(a) && std::isnan(b)) && differing++ == 0) first = i;
                    }
                }
                EXPECT_EQ(differing, 0) << "mode " << mode << ", " << depth << "-bit, " << hwy::TargetName(target)
                                        << ": first at pixel " << first;
            }
            hwy::SetSupportedTargetsForTest(0);
        }
    }
    EXPECT_GE(modesCompared, 8);
}

// Every output mode whose last steps (the disc edge, the air, the output
// step) go through the vector span, at 8 and 16 bits, on globes and maps, on
// every instruction set this build has and this processor runs: every stored
// bit equals the pixel-by-pixel reference's, for pixels on and off the disc,
// inside and beyond the air's shell, lit, in the shadow's edge cases and
// over-bright enough for the soft clip.
TEST(Shading, FinishSpanGivesTheReferenceBitsOnEveryTarget) {
    std::mt19937 random(12);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    int globes = 0, maps = 0, aired = 0, haloed = 0;
    for (int mode = 0; mode < kOutputModeCount; ++mode) {
        for (const int depth : {8, 16}) {
            PlanetSettings settings = DefaultSettings(256, 256);
            settings.OutputMode = mode;
            if (depth == 16) {  // the light from behind: the back of the shell glows as a halo
                settings.LightDirection[0] = 0.1f;
                settings.LightDirection[1] = 0.2f;
                settings.LightDirection[2] = -0.97f;
            }
            Shading shading(settings, 256, 256, depth);
            const TileShading& s = shading.s;
            if (!FinishSpanApplies(s)) continue;
            (s.map ? maps : globes) += 1;
            aired += s.airOn ? 1 : 0;
            haloed += s.airOn && s.haloGate > 0.0f ? 1 : 0;
            const int count = FinishSpan::kSize - 5;  // a part vector at the end
            const float radius = s.setup->radius, reach = 1.3f * radius * (1.0f + s.airDepth);
            FinishSpan in{};
            for (int i = 0; i < count; ++i) {
                in.r[i] = (0.7f + 0.8f * unit(random)) * s.full;  // some below 0, some over-bright
                in.g[i] = (0.5f + 0.6f * unit(random)) * s.full;
                in.b[i] = (0.5f + 0.6f * unit(random)) * s.full;
                in.dx[i] = std::round(reach * unit(random)), in.dy[i] = std::round(reach * unit(random));
                in.nx[i] = in.dx[i] / radius, in.ny[i] = in.dy[i] / radius;
                const float rho2 = in.nx[i] * in.nx[i] + in.ny[i] * in.ny[i];
                in.onPlanet[i] = s.map || rho2 < 1.0f ? 1.0f : 0.0f;
                in.px[i] = unit(random), in.py[i] = unit(random);
                in.pz[i] = rho2 < 1.0f ? std::sqrt(1.0f - rho2) : 0.0f;
                in.discCoverage[i] = i % 4 == 0 ? 1.0f : (i % 4 == 1 ? 0.0f : 0.5f + 0.5f * unit(random));
                in.lx[i] = unit(random), in.ly[i] = unit(random), in.lz[i] = unit(random);
            }
            // Light along the view, behind the planet, and exactly edge-on.
            const float lights[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0.6f, 0, -0.8f}};
            for (int e = 0; e < 5; ++e) {
                in.lx[e] = lights[e][0], in.ly[e] = lights[e][1], in.lz[e] = lights[e][2];
                in.lx[e + 5] = lights[e][0], in.ly[e + 5] = lights[e][1], in.lz[e + 5] = lights[e][2];
                in.dx[e + 5] = in.dy[e + 5] = in.nx[e + 5] = in.ny[e + 5] = 0.0f;  // the disc's centre
                in.onPlanet[e + 5] = 1.0f, in.pz[e + 5] = 1.0f;
            }
            in.r[12] = std::nanf("");
            FinishSpan expected = in;
            for (int i = 0; i < count; ++i) FinishPixel(s, expected, i);
            for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
                hwy::SetSupportedTargetsForTest(target);
                ASSERT_STREQ(FinishSpanTarget(), hwy::TargetName(target));
                FinishSpan out = in;
                FinishSpanLanes(s, out, count);
                int differing = 0, first = -1;
                for (int i = 0; i < count; ++i) {
                    for (const auto member : kFinishSpanOutputs) {
                        const float a = (out.*member)[i], b = (expected.*member)[i];
                        if (bits(a) != bits(b) && !(std::isnan(a) && std::isnan(b)) && differing++ == 0) first = i;
                    }
                }
                EXPECT_EQ(differing, 0) << "mode " << mode << ", " << depth << "-bit, " << hwy::TargetName(target)
                                        << ": first at pixel " << first;
            }
            hwy::SetSupportedTargetsForTest(0);
        }
    }
    EXPECT_GE(globes, 2);
    EXPECT_GE(maps, 2);
    EXPECT_GE(aired, 4);
    EXPECT_GE(haloed, 1);
}

// A row's geometry in vector lanes, on every instruction set this build has
// and this processor runs, is Geometry's bit for bit: rows above, across and
// below the globe, stretches that start off the disc and end past it, a part
// vector at the end, and on a map (one pixel at a time there).
TEST(Shading, GeometryRowIsGeometrysBitsOnEveryTarget) {
    // Mode 1 is a globe and mode 3 a map.
    for (const int mode : {1, 3}) {
        PlanetSettings settings = DefaultSettings(300, 280);
        settings.OutputMode = mode;
        Shading shading(settings, 300, 280);
        const TileShading& s = shading.s;
        // Rows -3 and 300 lie outside the 280-row image, 140 crosses the middle of the globe, and
        // 0 and 279 are the first and last rows.
        for (const std::int32_t y : {-3, 0, 61, 140, 279, 300}) {
            for (const std::int32_t x0 : {-20, 37}) {
                // Three short of the maximum, so the last vector is only partly used.
                constexpr int kCount = kMostSpanPoints - 3;
                PixelGeometry expected[kMostSpanPoints];
                for (int i = 0; i < kCount; ++i) Geometry(s, x0 + i, y, expected[i]);
                for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
                    hwy::SetSupportedTargetsForTest(target);
                    ASSERT_STREQ(GeometryRowTarget(), hwy::TargetName(target));
                    PixelGeometry got[kMostSpanPoints];
                    // Fills the results with a recognisable non-zero pattern, so a field that
                    // GeometryRow fails to write shows up as a difference and cannot pass as a
                    // zero.
                    std::memset(got, 0x5A, sizeof got);
                    GeometryRow(s, x0, y, kCount, got);
                    int differing = 0;
                    for (int i = 0; i < kCount; ++i) {
                        const PixelGeometry& a = got[i];
                        const PixelGeometry& b = expected[i];
                        // The fields are copied into plain arrays first, because a memcmp over the
                        // whole struct could also compare padding bytes, which have no defined
                        // value.
                        const float ga[] = {a.p.x, a.p.y, a.p.z, a.dx, a.dy, a.nx, a.ny, a.discCoverage, a.u, a.v};
                        const float gb[] = {b.p.x, b.p.y, b.p.z, b.dx, b.dy, b.nx, b.ny, b.discCoverage, b.u, b.v};
                        // Counts a pixel once however many of its fields differ.
                        differing += a.onPlanet != b.onPlanet || std::memcmp(ga, gb, sizeof ga) != 0;
                    }
                    EXPECT_EQ(differing, 0)
                        << "mode " << mode << ", row " << y << " from " << x0 << ", " << hwy::TargetName(target);
                }
                hwy::SetSupportedTargetsForTest(0);
            }
        }
    }
}

// A tile of the equirectangular map takes its pixels' geometry and per-pixel
// light from its columns' parts and each row's: Geometry's and PixelLight's
// bits, in the lit map, the murals and the hypsometric map, with the axis and
// the light turned, in tiles at the map's edges and inside it.
TEST(Shading, MapColumnsGiveTheMapsGeometryAndLight) {
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    for (const int mode : {3, 12, 13}) {
        PlanetSettings settings = DefaultSettings(600, 300);
        settings.OutputMode = mode;
        settings.AxisDirection[0] = 0.3f, settings.AxisDirection[1] = -0.5f;
        settings.LightDirection[0] = -0.7f, settings.LightDirection[1] = 0.4f;
        Shading shading(settings, 600, 300);
        const TileShading& s = shading.s;
        ASSERT_TRUE(OnEquirectangularMap(s));
        for (const std::int32_t left : {0, 200, 344}) {
            constexpr int kCount = 258;
            MapColumns columns;
            PlanMapColumns(s, left - 1, kCount, columns);
            ASSERT_EQ(columns.count, kCount);
            int differing = 0;
            for (const std::int32_t y : {-1, 0, 77, 150, 299, 300}) {
                PixelGeometry got[kCount];
                EquirectangularGeometryRow(s, columns, left - 1, y, kCount, got);
                const MapRow lightRow = EquirectangularLightRow(s, y);
                for (int i = 0; i < kCount; ++i) {
                    PixelGeometry expected;
                    Geometry(s, left - 1 + i, y, expected);
                    const PixelGeometry& a = got[i];
                    const float ga[] = {a.p.x, a.p.y, a.p.z, a.dx, a.dy, a.nx, a.ny, a.discCoverage, a.u, a.v};
                    const PixelGeometry& b = expected;
                    const float gb[] = {b.p.x, b.p.y, b.p.z, b.dx, b.dy, b.nx, b.ny, b.discCoverage, b.u, b.v};
                    differing += a.onPlanet != b.onPlanet || std::memcmp(ga, gb, sizeof ga) != 0;
                    if (!s.perPixelLight) continue;
                    const Vec3f light = EquirectangularPixelLight(s, columns, left - 1 + i, lightRow, a);
                    const Vec3f reference = PixelLight(s, expected);
                    differing += bits(light.x) != bits(reference.x) || bits(light.y) != bits(reference.y) ||
                                 bits(light.z) != bits(reference.z);
                }
            }
            EXPECT_EQ(differing, 0) << "mode " << mode << ", tile from " << left;
        }
    }
}

// A crater record's spots for a run of points in vector lanes, on every
// instruction set, are FindCraterSpot's bits: points inside, outside and on
// the edge of the record's square, view logarithms that give levels inside
// 0..19, beyond them and not-a-number, and short runs.
TEST(Shading, CraterSpotsInLanesAreTheOnePointSpotsOnEveryTarget) {
    PlanetSettings settings = DefaultSettings(256, 256);
    settings.CraterCount = 100;
    Shading shading(settings);
    const TileShading& s = shading.s;
    const int records = shading.context->cratersPlaced - 1;
    ASSERT_GT(records, 8);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float views[] = {0.0f, -0.5f, -3.0f, -40.0f, 40.0f, -std::numeric_limits<float>::infinity(), std::nanf("")};
    int hits = 0, misses = 0;
    for (int j = 0; j < records; ++j) {
        const CraterRecord& c = s.tables->craters[j];
        const Vec3f centre{c.centre[0], c.centre[1], c.centre[2]}, pole{c.pole[0], c.pole[1], c.pole[2]};
        const Vec3f normal = Normalised(Cross(centre, pole));
        const int n = 1 + j % CraterSpotRun::kSize;
        CraterSpotRun run;
        std::memset(&run, 0, sizeof run);
        for (int i = 0; i < n; ++i) {
            // Up to twice the radius off the square's middle; some exactly on its edge.
            const float t1 = i % 7 == 3 ? 1.0f : 2.0f * unit(random), t2 = 2.0f * unit(random);
            const Vec3f p =
                normal + (t1 * c.radius / Dot(centre, centre)) * centre + (t2 * c.radius / Dot(pole, pole)) * pole;
            run.x[i] = p.x, run.y[i] = p.y, run.z[i] = p.z;
            run.lnView[i] = i % 4 == 0 ? views[(i / 4 + j) % 7] : -3.0f * std::fabs(unit(random));
        }
        for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            ASSERT_STREQ(CraterSpotsTarget(), hwy::TargetName(target));
            FindCraterSpots(s, j, n, run);
            for (int i = 0; i < n; ++i) {
                CraterSpot spot{};
                const bool hit = FindCraterSpot(s, j, Vec3f{run.x[i], run.y[i], run.z[i]}, run.lnView[i], spot);
                ASSERT_EQ(run.hit[i] != 0, hit) << "record " << j << ", point " << i << ", " << hwy::TargetName(target);
                (hit ? hits : misses) += 1;
                if (!hit) continue;
                const float got[] = {run.fraction[i], run.u[i], run.v[i]};
                const float want[] = {spot.fraction, spot.u, spot.v};
                EXPECT_EQ(run.level[i], spot.level) << "record " << j << ", point " << i;
                EXPECT_EQ(std::memcmp(got, want, sizeof got), 0)
                    << "record " << j << ", point " << i << ", " << hwy::TargetName(target);
            }
        }
        hwy::SetSupportedTargetsForTest(0);
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

// A planet crowded with storms of the given size.
PlanetSettings Stormy(std::int32_t size) {
    PlanetSettings settings = DefaultSettings(256, 256);
    settings.StormCount = 100;
    settings.StormSize = size;
    return settings;
}

// Cloud starts in vector lanes, on every instruction set, are StartCloud's
// bits: points at storms' centres, just inside and just outside their edges
// and far from them, inside several storms at once, latitudes on the band's
// edge (0.7), at the poles and not-a-number, strong swirls, and a part vector
// at the end.
TEST(Shading, CloudStartsInLanesAreTheOnePointStartsOnEveryTarget) {
    PlanetSettings settings = Stormy(40);
    settings.StormSwirl = 100;
    Shading shading(settings);
    const TileShading& s = shading.s;
    const RenderTables& t = *s.tables;
    const int storms = shading.context->stormsPlaced;
    ASSERT_GT(storms, 5);
    int every[kMaxStorms];
    for (int j = 0; j < storms; ++j) every[j] = j;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float latitudes[] = {0.7f, -0.7f, 0.0f, 1.0f, -1.0f, std::nextafter(0.7f, 1.0f), std::nanf("")};
    constexpr int kCount = 250;
    auto span = std::make_unique<CloudStartSpan>();
    for (int i = 0; i < CloudStartSpan::kSize; ++i) {
        const int j = i % storms;
        const Vec3f centre{t.stormX[j], t.stormY[j], t.stormZ[j]};
        const Vec3f direction = Normalised(Vec3f{unit(random), unit(random), unit(random)});
        const float reach = i % 5 == 0 ? 0.0f : t.stormSize[j] * (1.0f + unit(random) * (i % 3 == 0 ? 1e-6f : 0.5f));
        const Vec3f q = i >= kCount ? Vec3f{0.0f, 0.0f, 0.0f} : centre + reach * direction;
        span->x[i] = q.x, span->y[i] = q.y, span->z[i] = q.z;
        span->latitude[i] = i >= kCount ? 0.0f : (i % 4 == 0 ? latitudes[(i / 4) % 7] : unit(random));
    }
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        ASSERT_STREQ(CloudStartTarget(), hwy::TargetName(target));
        CloudStartLanes(s, every, storms, *span, kCount);
        int differing = 0, first = -1;
        for (int i = 0; i < kCount; ++i) {
            const CloudStart expected =
                StartCloud(s, {span->x[i], span->y[i], span->z[i]}, span->latitude[i], every, storms);
            const bool same = bits(span->d[i]) == bits(expected.d) && bits(span->wx[i]) == bits(expected.w.x) &&
                              bits(span->wy[i]) == bits(expected.w.y) && bits(span->wz[i]) == bits(expected.w.z);
            if (!same && differing++ == 0) first = i;
        }
        EXPECT_EQ(differing, 0) << hwy::TargetName(target) << ": first at point " << first;
    }
    hwy::SetSupportedTargetsForTest(0);
}

// Cloud densities with the storms a chunk of nearby points cannot reach left
// out are the densities with every storm: points just inside and just outside
// storms' edges, in small groups, against the same points in one chunk whose
// far point keeps every storm.
TEST(Shading, StormsLeftOutOfAChunkReachNoneOfItsPoints) {
    Shading shading(Stormy(10));
    const TileShading& s = shading.s;
    const RenderTables& t = *s.tables;
    const int storms = shading.context->stormsPlaced;
    ASSERT_GT(storms, 10);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    constexpr int kGroup = 8;
    std::vector<Vec3f> q;
    std::vector<float> latitude;
    for (int j = 0; j < storms; ++j) {
        const Vec3f centre{t.stormX[j], t.stormY[j], t.stormZ[j]};
        for (int i = 0; i < kGroup; ++i) {
            const Vec3f direction = Normalised(Vec3f{unit(random), unit(random), unit(random)});
            const float edge = 1.0f + (i % 2 == 0 ? 1.0f : -1.0f) * std::ldexp(1.0f, -8 - 2 * (i / 2));
            q.push_back(centre + (t.stormSize[j] * edge) * direction);
            latitude.push_back(unit(random));
        }
    }
    const int count = static_cast<int>(q.size());
    std::vector<float> grouped(static_cast<std::size_t>(count));
    for (int begin = 0; begin < count; begin += kGroup)
        CloudDensitySpan(s, q.data() + begin, latitude.data() + begin, kGroup, grouped.data() + begin);
    int differing = 0;
    for (int begin = 0; begin < count; begin += kGroup) {
        // The group behind a point opposite its first: a chunk that reaches every storm.
        Vec3f all[kGroup + 1];
        float lat[kGroup + 1], every[kGroup + 1];
        for (int i = 0; i < kGroup; ++i) all[i + 1] = q[static_cast<std::size_t>(begin + i)];
        for (int i = 0; i < kGroup; ++i) lat[i + 1] = latitude[static_cast<std::size_t>(begin + i)];
        all[0] = -1.0f * all[1], lat[0] = 0.0f;
        CloudDensitySpan(s, all, lat, kGroup + 1, every);
        for (int i = 0; i < kGroup; ++i)
            differing += std::memcmp(&every[i + 1], &grouped[static_cast<std::size_t>(begin + i)], sizeof(float)) != 0;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace orbivane
