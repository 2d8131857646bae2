#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "frame/export_render.h"
#include "frame/host_output.h"
#include "frame/plugin_globals.h"
#include "render/memory_region_source.h"
#include "render/output/host_samples.h"
#include "render/output/tile_output.h"
#include "render/render_driver.h"
#include "tests/frame/test_host.h"

namespace orbivane {
namespace {

// A finished one-pixel tile at image pixel (x, y) with the shaded colour and coverage words.
struct OnePixelTile {
    CellBuffer cells;
    FinishedTile tile;
    OnePixelTile(std::int32_t x, std::int32_t y, const Colour4& colour, const float coverage[4]) {
        cells.width = cells.height = 3;
        cells.originX = cells.originY = -1;
        cells.outputs = AllocateOutputs(1);
        OutputCell& c = *cells.Output(0, 0);
        c.colour[0] = colour.r;
        c.colour[1] = colour.g;
        c.colour[2] = colour.b;
        c.colour[3] = colour.a;
        for (int i = 0; i < 4; ++i) c.words[i] = coverage[i];
        tile.cells = &cells;
        tile.tileRect = Rect32{0, 0, 1, 1};
        tile.imageRect = Rect32{y, x, y + 1, x + 1};
    }
};

// One pixel through the host output's pipeline into a 2 x 1 host buffer.
struct PixelCase {
    const char* what;
    std::int16_t imageMode;
    std::int16_t planes;
    std::int32_t depth;
    std::int16_t filterCase;
    std::int32_t outputMode;
    Colour4 colour;
    float coverage[4];
    int mask;  // -1: no mask
    std::vector<double> source;
    std::vector<double> expected;  // samples of pixel 0 as stored
};

std::vector<double> RunPixel(const PixelCase& c) {
    hostapi::FilterRecord record{};
    record.imageMode = c.imageMode;
    record.planes = c.planes;
    record.depth = c.depth;
    record.filterCase = c.filterCase;
    record.inLayerPlanes = static_cast<std::int16_t>(c.planes == 4 ? 3 : (c.planes == 2 ? 1 : 0));
    const int bytes = c.depth / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(2 * c.planes * bytes);
    std::vector<std::uint8_t> in(rowBytes + 8, 0), out(rowBytes + 8, 0xEE);
    for (std::size_t i = 0; i < c.source.size(); ++i) {
        if (bytes == 1) in[i] = static_cast<std::uint8_t>(c.source[i]);
        if (bytes == 2) {
            const auto v = static_cast<std::uint16_t>(c.source[i]);
            std::memcpy(&in[2 * i], &v, 2);
        }
        if (bytes == 4) {
            const auto v = static_cast<float>(c.source[i]);
            std::memcpy(&in[4 * i], &v, 4);
        }
    }
    std::uint8_t maskByte = static_cast<std::uint8_t>(c.mask < 0 ? 0 : c.mask);
    record.inData = in.data();
    record.outData = out.data();
    record.inRowBytes = record.outRowBytes = static_cast<std::int32_t>(rowBytes);
    record.maskData = c.mask < 0 ? nullptr : &maskByte;
    record.maskRowBytes = 2;
    record.outRect = hostapi::Rect16{0, 0, 1, 2};
    PlanetSettings settings{};
    settings.OutputMode = c.outputMode;
    InstanceRecord instance{};
    CurrentFilterRecord = &record;
    Settings = &settings;
    Instance = &instance;
    // The host's sample layout and the mode's style, resolved from the record as a render does.
    const OnePixelTile one(0, 0, c.colour, c.coverage);
    HostRegion region;
    region.in = in.data();
    region.inRowBytes = record.inRowBytes;
    region.out = out.data();
    region.outRowBytes = record.outRowBytes;
    region.outRect = Rect32{0, 0, 1, 2};
    region.mask = record.maskData ? static_cast<const std::uint8_t*>(record.maskData) : nullptr;
    region.maskRowBytes = record.maskRowBytes;
    WriteTileToHost(one.tile, region, output::HostSampleLayout(),
                    output::HostOutputStyle(OutputModeFromNumber(c.outputMode)));
    CurrentFilterRecord = nullptr;
    Settings = nullptr;
    Instance = nullptr;
    std::vector<double> samples;
    for (int p = 0; p < c.planes; ++p) {
        if (bytes == 1) samples.push_back(out[static_cast<std::size_t>(p)]);
        if (bytes == 2) {
            std::uint16_t v;
            std::memcpy(&v, &out[static_cast<std::size_t>(2 * p)], 2);
            samples.push_back(v);
        }
        if (bytes == 4) {
            float v;
            std::memcpy(&v, &out[static_cast<std::size_t>(4 * p)], 4);
            samples.push_back(v);
        }
    }
    EXPECT_EQ(out[static_cast<std::size_t>(c.planes * bytes)], 0xEE) << c.what << ": the next pixel is untouched";
    return samples;
}

TEST(HostOutput, PixelPipeline) {
    const PixelCase cases[] = {
        {"spill", 3, 3, 8, 1, 1, {1.2f, 0.5f, 0.5f, 1.0f}, {0, 1, 0, 0}, -1, {10, 10, 10}, {255, 133, 133}},
        {"no mask replaces", 3, 3, 8, 1, 1, {0.0f, 0.5f, 1.0f, 1.0f}, {0, 1, 0, 0}, -1, {99, 99, 99}, {0, 128, 255}},
        {"mask 128 blends", 3, 3, 8, 2, 1, {1.0f, 1.0f, 1.0f, 1.0f}, {0, 1, 0, 0}, 128, {0, 0, 0}, {128, 128, 128}},
        {"mask 0 keeps the source", 3, 3, 8, 2, 1, {1.0f, 1.0f, 1.0f, 1.0f}, {0, 1, 0, 0}, 0, {7, 8, 9}, {7, 8, 9}},
        {"grey 16-bit luminance", 10, 1, 16, 1, 1, {1.0f, 0.5f, 0.0f, 1.0f}, {0, 1, 0, 0}, -1, {0}, {19497}},
        {"alpha 0.995 is opaque",
         3,
         4,
         8,
         4,
         1,
         {0.2f, 0.4f, 0.6f, 0.995f},
         {0, 1, 0, 0},
         -1,
         {0, 0, 0, 0},
         {51, 102, 153, 255}},
        {"flat image gets no alpha",
         3,
         3,
         8,
         1,
         1,
         {0.2f, 0.4f, 0.6f, 0.5f},
         {0, 1, 0, 0},
         -1,
         {0, 0, 0},
         {51, 102, 153}},
        {"composite over the source",
         3,
         3,
         8,
         1,
         2,
         {0.2f, 0.2f, 0.2f, 1.0f},
         {0, 0.25f, 0, 0},
         -1,
         {204, 204, 204},
         {204, 204, 204}},
        {"composite layer takes the air opacity",
         3,
         4,
         8,
         4,
         2,
         {0.2f, 0.2f, 0.2f, 1.0f},
         {0.5f, 1.0f, 0, 0},
         -1,
         {0, 0, 0, 0},
         {51, 51, 51, 128}},
        {"float keeps over-range light",
         16,
         3,
         32,
         1,
         1,
         {1.5f, 0.25f, 0.0f, 1.0f},
         {0, 1, 0, 0},
         -1,
         {0, 0, 0},
         {1.5, 0.25, 0.0}},
    };
    for (const PixelCase& c : cases) {
        const std::vector<double> got = RunPixel(c);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-4) << c.what << " sample " << i;
    }
}

// The filter record of an 8-bit RGB image without a selection.
hostapi::FilterRecord FlatRgb8Record() {
    hostapi::FilterRecord record{};
    record.imageMode = hostapi::kModeRGBColor;
    record.planes = 3;
    record.depth = 8;
    record.filterCase = hostapi::kFilterCaseFlatImageNoSelection;
    return record;
}

TEST(HostOutput, PreviewTargetPaintsOverTheCheckerboard) {
    hostapi::FilterRecord record = FlatRgb8Record();
    PlanetSettings settings{};
    settings.OutputMode = 1;
    InstanceRecord instance{};
    std::vector<std::uint8_t> preview(16 * 16 * 3, 7);
    instance.PreviewImage = preview.data();
    instance.PreviewWidth = 16;
    instance.PreviewHeight = 16;
    instance.PreviewPlanes = 3;
    CurrentFilterRecord = &record;
    Settings = &settings;
    Instance = &instance;
    const float coverage[4] = {0, 1, 0, 0};
    const PreviewBuffer buffer{preview.data(), 16, 16, 3};
    // Half-transparent red over the light square at (0, 0) and the dark one at (8, 0).
    for (const auto& [x, y, colour] :
         {std::tuple{0, 0, Colour4{1.0f, 0.0f, 0.0f, 0.5f}}, std::tuple{8, 0, Colour4{1.0f, 0.0f, 0.0f, 0.5f}},
          std::tuple{20, 3, Colour4{1.0f, 1.0f, 1.0f, 1.0f}}}) {  // outside: ignored
        const OnePixelTile one(x, y, colour, coverage);
        WriteTileToPreview(one.tile, HostRegion{}, output::HostSampleLayout(),
                           output::HostOutputStyle(OutputMode::Normal), buffer);
    }
    CurrentFilterRecord = nullptr;
    Settings = nullptr;
    Instance = nullptr;
    const std::size_t plane = 16 * 16;
    const float a = 0.5f * 1.007f;  // 8-bit previews lift alpha like the host image
    EXPECT_EQ(preview[0], 255);     // red over white
    EXPECT_EQ(preview[plane], static_cast<std::uint8_t>(std::round((1.0f - a) * 255.0f)));
    EXPECT_EQ(preview[8], static_cast<std::uint8_t>(std::round((0.8f + 0.2f * a) * 255.0f)));
    EXPECT_EQ(preview[plane + 8], static_cast<std::uint8_t>(std::round(0.8f * (1.0f - a) * 255.0f)));
    EXPECT_EQ(preview[2 * plane + 8], preview[plane + 8]);
    EXPECT_EQ(preview[3 * 16 + 15], 7) << "pixels outside the buffer are not written";
}

// A tile's preview pixels finished on the worker and copied on the calling
// thread equal those written there in one go: with and without a mask that
// selects pixels wholly, in part and not at all, in grey and in colour, with
// the tile reaching past the preview's edges.
TEST(HostOutput, PreviewFinishedOnTheWorkerIsWhatTheCallingThreadWrites) {
    hostapi::FilterRecord record = FlatRgb8Record();
    PlanetSettings settings{};
    settings.OutputMode = 1;
    InstanceRecord instance{};
    CurrentFilterRecord = &record;
    Settings = &settings;
    Instance = &instance;
    const Rect32 rect{-2, 5, 14, 25};  // 20 x 16 pixels; the preview is 24 x 12
    CellBuffer cells;
    cells.width = 22;
    cells.height = 18;
    cells.originX = cells.originY = -1;
    cells.outputs = AllocateOutputs(20 * 16);
    for (int i = 0; i < 20 * 16; ++i) {
        OutputCell& c = cells.outputs[i];
        c = OutputCell{};
        for (int k = 0; k < 4; ++k) c.colour[k] = static_cast<float>((i * 37 + k * 11) % 29) / 23.0f - 0.1f;
        c.words[1] = 1.0f;
    }
    FinishedTile tile;
    tile.cells = &cells;
    tile.tileRect = Rect32{0, 0, 16, 20};
    tile.imageRect = rect;
    std::vector<std::uint8_t> mask(20 * 16), source(20 * 16 * 3);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 53);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 11);
    const OutputStyle style = output::HostOutputStyle(OutputMode::Normal);
    for (const bool masked : {false, true}) {
        for (const int planes : {1, 3}) {
            HostRegion region;
            region.in = source.data();
            region.inRowBytes = 20 * 3;
            if (masked) {
                region.mask = mask.data();
                region.maskRowBytes = 20;
            }
            std::vector<std::uint8_t> direct(24 * 12 * 3, 7), copied(direct);
            WriteTileToPreview(tile, region, output::HostSampleLayout(), style,
                               PreviewBuffer{direct.data(), 24, 12, planes});
            const PreviewBuffer preview{copied.data(), 24, 12, planes};
            std::vector<std::uint8_t> samples;
            ASSERT_TRUE(ConvertTileForPreview(tile, style, preview, samples));
            CopyTileToPreview(tile, samples, region, output::HostSampleLayout(), style, preview);
            EXPECT_EQ(copied, direct) << "mask " << masked << ", planes " << planes;
            EXPECT_EQ(copied[11 * 24 + 4], 7) << "pixels left of the tile are not written";
        }
    }
    std::vector<std::uint8_t> samples;
    EXPECT_FALSE(ConvertTileForPreview(tile, output::HostOutputStyle(OutputMode::Composite),
                                       PreviewBuffer{nullptr, 24, 12, 3}, samples))
        << "a mode that reads the source stays on the calling thread";
    CurrentFilterRecord = nullptr;
    Settings = nullptr;
    Instance = nullptr;
}

// A row of cells into the host's samples in vector lanes, on every
// instruction set this build has and this processor runs, gives the bytes the
// one-pixel form gives: 8 and 16 bits, colour and grey, with and without
// transparency, over and opaque, for colours below zero, over full (which
// spill), on rounding's halves, a transparency over full and a colour that
// is not a number.
TEST(HostOutput, HostSampleRowGivesTheOnePixelFormsBytesOnEveryTarget) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-0.2f, 1.1f);
    constexpr int kCount = 203;  // a part vector at the end
    std::vector<OutputCell> cells(kCount);
    for (int i = 0; i < kCount; ++i) {
        OutputCell& c = cells[static_cast<std::size_t>(i)];
        for (int k = 0; k < 3; ++k) c.colour[k] = i % 5 == 0 ? unit(random) : std::min(1.0f, std::fabs(unit(random)));
        c.colour[3] = i % 3 == 0 ? 1.0f : std::fabs(unit(random));
        for (int k = 0; k < 4; ++k) c.words[k] = 0.5f;
    }
    cells[7].colour[0] = (1000.0f + 0.5f) / 32768.0f;  // exactly half a step
    cells[8].colour[1] = std::nanf("");
    cells[9].colour[3] = 1.5f;  // over full: clamped
    cells[10].colour[3] = 0.995f;
    struct Case {
        int bits, planes;
        bool grey, alpha;
        ModeTreatment treatment;
    } cases[] = {{8, 3, false, false, ModeTreatment::Over},  {8, 4, false, true, ModeTreatment::Over},
                 {16, 3, false, false, ModeTreatment::Over}, {16, 4, false, true, ModeTreatment::Opaque},
                 {8, 1, true, false, ModeTreatment::Over},   {16, 2, true, true, ModeTreatment::Opaque}};
    for (const Case& c : cases) {
        const SampleLayout layout = MakeSampleLayout(c.bits, c.planes, c.grey, c.alpha, c.planes - 1);
        OutputStyle style;
        style.grey = c.grey;
        style.treatment = c.treatment;
        ASSERT_TRUE(HostSampleRowApplies(layout, style));
        std::vector<std::uint8_t> expected(kCount * layout.PixelBytes(), 0xEE);
        for (int i = 0; i < kCount; ++i) {
            WriteBufferPixel(expected.data() + static_cast<std::size_t>(i) * layout.PixelBytes(),
                             OutputColour(cells[static_cast<std::size_t>(i)], Colour4{}, style), layout);
        }
        for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            ASSERT_STREQ(HostSampleTarget(), hwy::TargetName(target));
            std::vector<std::uint8_t> got(expected.size(), 0xEE);
            HostSampleRow(cells.data(), kCount, layout, style, got.data());
            EXPECT_EQ(got, expected) << c.bits << "-bit, " << c.planes << " planes, " << hwy::TargetName(target);
        }
        hwy::SetSupportedTargetsForTest(0);
    }
    OutputStyle floats;
    floats.isFloat = true;
    EXPECT_FALSE(HostSampleRowApplies(MakeSampleLayout(32, 3, false, false, 3), floats));
    OutputStyle composite;
    composite.treatment = ModeTreatment::Composite;
    EXPECT_FALSE(HostSampleRowApplies(MakeSampleLayout(8, 3, false, false, 3), composite));
}

TEST(HostOutput, SpillRules) {
    struct Row {
        Colour4 in, out;
    } rows[] = {
        {{1.2f, 0.5f, 0.5f, 1}, {1.2f, 0.5234375f, 0.5234375f, 1}},
        {{1.2f, 1.2f, 0.5f, 1}, {1.2f, 1.2f, 0.5f + 0.4f * 60 / 256, 1}},
        {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {{2.0f, 2.0f, 2.0f, 1}, {2.0f, 2.0f, 2.0f, 1}},
        {{0.5f, 5.0f, 0.99f, 1}, {0.5f + 0.46875f + 0.45875f, 5.0f, 1.45875f, 1}},
    };
    for (const Row& row : rows) {
        Colour4 c = row.in;
        SpillOverflow(c);
        EXPECT_NEAR(c.r, row.out.r, 1e-5f);
        EXPECT_NEAR(c.g, row.out.g, 1e-5f);
        EXPECT_NEAR(c.b, row.out.b, 1e-5f);
    }
}

// An image in memory as a region source that says whether it may give a
// selection mask, and gives `mask` (when set) with every region it fetches.
class MaskingSource : public MemoryRegionSource {
public:
    MaskingSource(std::vector<std::uint8_t>& image, std::int32_t width, std::int32_t height, bool saysMask,
                  const std::vector<std::uint8_t>* mask)
        : MemoryRegionSource(image.data(), width, height, 3, width * 3), width_(width), says_(saysMask), mask_(mask) {}
    Status Fetch(const Rect32& rect, HostRegion& region) override {
        const Status status = MemoryRegionSource::Fetch(rect, region);
        if (mask_ != nullptr) {
            region.mask = mask_->data() + static_cast<std::ptrdiff_t>(rect.top) * width_ + rect.left;
            region.maskRowBytes = width_;
        }
        return status;
    }
    bool MayGiveMask() const override { return says_; }

private:
    std::int32_t width_;
    bool says_;
    const std::vector<std::uint8_t>* mask_;
};

// Tiles finished on the workers a row at a time (a source without a mask)
// give the host and the preview the bytes whole tiles give; a source that
// says it gives no mask and gives one still gets its selection: wholly
// selected pixels as rendered, unselected ones kept, partly selected ones
// blended from the rendered samples.
TEST(HostOutput, RowsFinishedOnTheWorkersAreWhatWholeTilesGive) {
    constexpr std::int32_t kWidth = 600, kHeight = 300;  // three by two tiles
    setenv("ORBIVANE_WORKERS", "2", 1);
    PlanetSettings settings{};
    ResetTransientFields(settings, Rect32{0, 0, kHeight, kWidth});
    RenderRequest request;
    request.area = Rect32{0, 0, kHeight, kWidth};
    request.mode = OutputModeFromNumber(1);
    request.bitsPerChannel = 8;
    const SampleLayout layout = MakeSampleLayout(8, 3, false, false, 0);
    OutputStyle style;
    style.treatment = TraitsOf(request.mode).treatment;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kWidth * kHeight));
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i % 3 == 1 ? 0 : 128);
    const auto render = [&](bool saysMask, const std::vector<std::uint8_t>* given, bool preview) {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth * kHeight * 3), 90);
        std::vector<std::uint8_t> planes(image.size(), 7);
        MaskingSource source(image, kWidth, kHeight, saysMask, given);
        HostImageSink host(source, layout, style);
        PreviewSink view(source, layout, style, PreviewBuffer{planes.data(), kWidth, kHeight, 3});
        PixelSink& sink = preview ? static_cast<PixelSink&>(view) : host;
        EXPECT_EQ(sink.FinishesRows(), !saysMask);
        auto context = std::make_unique<RenderContext>();
        EXPECT_EQ(RenderPlanet(*context, settings, request, sink), Status::Ok);
        return preview ? planes : image;
    };
    for (const bool preview : {false, true})
        EXPECT_EQ(render(false, nullptr, preview), render(true, nullptr, preview)) << "preview " << preview;
    const std::vector<std::uint8_t> plain = render(false, nullptr, false);
    const std::vector<std::uint8_t> lied = render(false, &mask, false);
    const std::vector<std::uint8_t> told = render(true, &mask, false);
    for (std::size_t i = 0; i < lied.size(); ++i) {
        const std::uint8_t m = mask[i / 3];
        if (m == 255) {
            ASSERT_EQ(lied[i], plain[i]) << i;
        }
        if (m == 0) {
            ASSERT_EQ(lied[i], 90) << i;
        }
        if (m == 128) {
            ASSERT_NEAR(lied[i], told[i], 1) << i;
        }
    }
    unsetenv("ORBIVANE_WORKERS");
}

TEST(HostOutput, FullRunPaintsThePlanetAndStopsAtAFailedRegion) {
    using testing::TestHost;
    TestHost host(96, 64, 3);
    ASSERT_EQ(host.Run(true), 0);
    const auto at = [&](int x, int y, int p) { return host.image[static_cast<std::size_t>((y * 96 + x) * 3 + p)]; };
    EXPECT_EQ(at(0, 0, 0), 0) << "space around the globe is black";
    EXPECT_NE(at(48, 32, 2), 77) << "the planet covers the middle";

    TestHost failing(600, 300, 3);  // three by two tiles
    failing.failAfter = 1;
    EXPECT_EQ(failing.Run(true), -9999);
    int written = 0, untouched = 0;
    for (std::size_t i = 0; i < failing.image.size(); i += 3) (failing.image[i] == 77 ? untouched : written) += 1;
    EXPECT_LE(written, 256 * 256) << "only the first tile was written";
    EXPECT_GT(untouched, 600 * 300 - 256 * 256 - 1);
}

// The editor's export renders: the selection at its own size, the whole
// planet at any other, stopped by progress, and the run's state left alone.
TEST(ExportRender, SelectionSizeWholePlanetAndCancel) {
    hostapi::FilterRecord record = FlatRgb8Record();
    PlanetSettings settings{};
    ResetTransientFields(settings, Rect32{0, 0, 48, 64});
    settings.OutputMode = 5;
    InstanceRecord instance{};
    instance.FilterRect = Rect32{0, 0, 48, 64};
    std::int16_t result = 0;
    const testing::FrameScope scope(record, settings, instance, result);
    const auto lit = [](const std::vector<std::uint8_t>& rgba) {  // pixels brighter than space
        int n = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 24;
        return n;
    };
    std::vector<std::uint8_t> whole(ExportImageBytes(64, 48, 8)), small(ExportImageBytes(32, 24, 8));
    int told = 0;
    EXPECT_EQ(RenderExportImage(ExportImageOver(whole.data(), 64, 48, 8), 1, [&](double) { return ++told > 0; }), 0);
    EXPECT_GT(told, 0);
    EXPECT_EQ(RenderExportImage(ExportImageOver(small.data(), 32, 24, 8), 1, {}), 0);
    const int big = lit(whole), little = lit(small);
    EXPECT_GT(big, 64 * 48 / 8);
    EXPECT_LT(big, 64 * 48) << "space around the planet";
    EXPECT_NEAR(static_cast<double>(little) / big, 0.25, 0.05) << "the same planet at half the size";
    EXPECT_EQ(settings.OutputMode, 5);

    std::vector<std::uint8_t> floats(ExportImageBytes(64, 48, 32));
    EXPECT_EQ(RenderExportImage(ExportImageOver(floats.data(), 64, 48, 32), 6, [](double) { return false; }),
              hostapi::kUserCanceledErr);
    EXPECT_EQ(result, 0) << "the run's result is not touched";
    EXPECT_EQ(settings.OutputMode, 5);
}

// The editor's exports (the layered document, the memory-dots page) render
// through the module while the settings hold the editor's view: whatever the
// zoom and pan, every layer is the one a view-free render gives.
TEST(ExportRender, TheEditorsViewNeverReachesTheExports) {
    hostapi::FilterRecord record = FlatRgb8Record();
    PlanetSettings settings{};
    ResetSettings(settings);
    ResetTransientFields(settings, Rect32{0, 0, 90, 160});
    InstanceRecord instance{};
    instance.FilterRect = Rect32{0, 0, 90, 160};
    std::int16_t result = 0;
    const testing::FrameScope scope(record, settings, instance, result);
    const auto render = [](std::int32_t mode, std::int32_t width, std::int32_t height) {
        std::vector<std::uint8_t> pixels(ExportImageBytes(width, height, 16));
        EXPECT_EQ(RenderExportImage(ExportImageOver(pixels.data(), width, height, 16), mode, {}), 0);
        return pixels;
    };
    struct View {
        const char* what;
        std::int32_t zoom, panX, panY;
    } views[] = {{"fit", 1, 0, 0}, {"zoomed in, pan at a corner", 2, 80, 45}, {"zoomed out, panned", 3, 13, 7}};
    for (const std::int32_t mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
        settings.PreviewZoom = 1;
        settings.PanOffset[0] = settings.PanOffset[1] = 0;
        const std::vector<std::uint8_t> plain = render(mode, 160, 90), whole = render(mode, 64, 48);
        for (const View& v : views) {
            settings.PreviewZoom = v.zoom;
            settings.PanOffset[0] = v.panX;
            settings.PanOffset[1] = v.panY;
            EXPECT_TRUE(render(mode, 160, 90) == plain) << v.what << ", mode " << mode;
            EXPECT_TRUE(render(mode, 64, 48) == whole) << v.what << ", whole planet, mode " << mode;
        }
    }
    EXPECT_EQ(settings.PreviewZoom, 3) << "the view is the editor's and stays as it was";
    EXPECT_EQ(settings.PanOffset[0], 13);
}

}  // namespace
}  // namespace orbivane
