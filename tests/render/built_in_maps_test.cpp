/*
 * Sets up a render and checks the built-in moon map and crater patches it loads, then loads maps
 * directly to see how bad requests are answered. Pixels are judged by broad brightness limits, not
 * exact values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render/image_loading.h"
#include "render/set_up_render.h"

namespace orbivane {
namespace {

// Averages the first channel of level 0, which is the grey value in a one-plane map.
double Mean(const TiledImage& image) {
    double sum = 0.0;
    for (int y = 0; y < image.levels[0].height; ++y)
        for (int x = 0; x < image.levels[0].width; ++x) {
            std::int32_t c[4];
            GetPixel(image, x, y, 0, c);
            sum += c[0];
        }
    return sum / (image.levels[0].width * image.levels[0].height);
}

TEST(BuiltInMaps, SetUpLoadsTheMoonAndFourPatches) {
    auto context = std::make_unique<RenderContext>();
    PlanetSettings settings{};
    ResetTransientFields(settings, Rect32{0, 0, 256, 256});
    RenderRequest request;
    request.area = Rect32{0, 0, 256, 256};
    ASSERT_EQ(SetUpRender(*context, settings, request), Status::Ok);
    EXPECT_EQ(context->builtInMapSize, 512);
    EXPECT_EQ(context->moonMap.levels[0].width, 512);
    EXPECT_TRUE(context->moonMap.pyramidBuilt);
    for (const TiledImage& patch : context->craterPatches) {
        EXPECT_EQ(patch.levels[0].width, 384);
        EXPECT_EQ(patch.format, kGrey8);
        const double mean = Mean(patch);
        // The mean must sit just above the neutral 128, so dark and light parts nearly cancel, yet
        // a flat patch of 128 would fail.
        EXPECT_GE(mean, 128.1);
        EXPECT_LE(mean, 130.0);
        std::int32_t corner[4];
        GetPixel(patch, 0, 0, 0, corner);
        EXPECT_NEAR(corner[0], 128, 1);  // neutral toward the border
    }
    // The disc is brighter than the dark sky it is not: the middle is lit, the
    // smeared corners repeat the limb.
    std::int32_t middle[4], corner[4];
    GetPixel(context->moonMap, 300, 256, 0, middle);
    GetPixel(context->moonMap, 0, 0, 0, corner);
    EXPECT_GT(middle[0], 60);
    EXPECT_GT(corner[0], 0);
}

TEST(BuiltInMaps, UnknownResourceAndPlaneForms) {
    TiledImage image;
    // Resource 147 is refused while 146 loads, and the refusal must leave the image marked as not
    // loaded.
    EXPECT_EQ(LoadBuiltInMap(image, 147, 384, 384, 1), Status::WorkingImages);
    EXPECT_FALSE(image.loaded);
    EXPECT_EQ(LoadBuiltInMap(image, 146, 384, 384, 2), Status::Ok);  // 16-bit single receives nothing
    std::int32_t c[4];
    GetPixel(image, 192, 192, 0, c);
    EXPECT_EQ(c[0], 0);
    // A width of zero is reported as a memory failure, not as an unknown map.
    EXPECT_EQ(LoadBuiltInMap(image, 146, 0, 384, 1), Status::MemoryFull);
}

}  // namespace
}  // namespace orbivane
