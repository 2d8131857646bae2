/*
 * Checks how finished planet pixels become bytes, in the host's image, in the dialog's preview and
 * in exported images. The first tests build small tiles by hand and take them through a sink in
 * the driver's order, converting every row and then committing, while the later ones run the real
 * renderer. Several compare two routes that must agree: converted rows with finished pixels,
 * vector lanes with the one-pixel form, and renders with and without the editor's view. The layout
 * and style helpers, like the export renders, get the filter record, settings and instance through
 * shared globals or a scope object, so those must be in place before the call. Buffers start with
 * marker values such as 7, 77, 90 or 0xEE, which show where nothing was written.
 */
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
#include "render/output/host_image_sink.h"
#include "render/output/preview_sink.h"
#include "render/output/row_conversion.h"
#include "render/output/tile_commit.h"
#include "render/render_driver.h"
#include "tests/frame/test_host.h"

namespace orbivane {
namespace {

// A finished one-pixel tile at image pixel (x, y) with the shaded colour and coverage words.
struct OnePixelTile {
    CellBuffer cells;
    FinishedTile tile;
    // Builds one output cell inside a 3 x 3 buffer whose origin of -1 leaves a border of one cell
    // on each side. The tile points at this object's own cells, so the object must outlive every
    // use of the tile, copies of it included.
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
        // Rect32 runs top, left, bottom, right, hence y before x. Pixel (8, 0) gives {0, 8, 1, 9}.
        tile.imageRect = Rect32{y, x, y + 1, x + 1};
    }
};

// A tile through a sink as the render driver takes it: every row converted,
// then the commit (the tile's cells hold every row's finished pixels).
Status ThroughSink(PixelSink& sink, FinishedTile tile) {
    // The sink itself says how many bytes a converted pixel takes. A sink that converts nothing
    // says 0, and the buffer is then empty.
    const SinkNeeds needs = sink.Needs();
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(tile.Width() * tile.Height()) *
                                        needs.convertedPixelBytes);
    // The tile was passed by value, so the pointer to this local buffer ends with the call and
    // never reaches the caller's tile.
    tile.converted = converted.data();
    // Tells the sink whether it may read the finished pixels at commit or has to work from the
    // converted rows.
    tile.pixelsKept = needs.finishedPixels;
    // Rows are counted in image coordinates, not from the tile's top. All of them must be
    // converted before the commit, which may read any of them.
    for (std::int32_t y = tile.imageRect.top; y < tile.imageRect.bottom; ++y) sink.ConvertRow(tile, y);
    return sink.Commit(tile);
}

// A source that hands over the region it was given for every tile.
class GivenRegion : public RegionSource {
public:
    explicit GivenRegion(const HostRegion& region) : region_(region) {}
    // Ignores the rectangle asked for and cannot fail. Only the region's pointers and sizes are
    // copied, so the buffers behind them must live as long as the source is in use.
    Status Fetch(const Rect32&, HostRegion& region) override {
        region = region_;
        return Status::Ok;
    }

private:
    HostRegion region_;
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
    // Copied in order into the output cell's four words. In the composite cases words 0 and 1
    // change the result; the colour's own alpha is a separate value.
    float coverage[4];
    int mask;  // -1: no mask
    // Samples of the first pixel in the host's own units: 0 to 255 at 8 bits, 0 to 32768 at 16
    // bits, plain light values at 32 bits. Whatever is left out stays zero.
    std::vector<double> source;
    std::vector<double> expected;  // samples of pixel 0 as stored
};

// Lays out a record and buffers for the case, commits one tile and reads the first pixel back.
// Failures in here use EXPECT because ASSERT needs a function that returns void, and because the
// globals must still be cleared at the end.
std::vector<double> RunPixel(const PixelCase& c) {
    hostapi::FilterRecord record{};
    record.imageMode = c.imageMode;
    record.planes = c.planes;
    record.depth = c.depth;
    record.filterCase = c.filterCase;
    // Two and four planes mean grey or RGB with transparency, so one plane fewer is colour: 4
    // gives 3 and 2 gives 1. Flat images say 0.
    record.inLayerPlanes = static_cast<std::int16_t>(c.planes == 4 ? 3 : (c.planes == 2 ? 1 : 0));
    const int bytes = c.depth / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(2 * c.planes * bytes);
    // The input starts at zero and the output at 0xEE, so a byte the commit leaves alone can be
    // told from one it wrote.
    std::vector<std::uint8_t> in(rowBytes + 8, 0), out(rowBytes + 8, 0xEE);
    for (std::size_t i = 0; i < c.source.size(); ++i) {
        if (bytes == 1) in[i] = static_cast<std::uint8_t>(c.source[i]);
        if (bytes == 2) {
            // Wider samples go through memcpy because the buffers are byte vectors; it needs no
            // aligned or typed pointer into them.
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
    // A null pointer is how the record says there is no mask, which is not the same as a mask byte
    // of 0, where the source must be kept.
    record.maskData = c.mask < 0 ? nullptr : &maskByte;
    record.maskRowBytes = 2;
    record.outRect = hostapi::Rect16{0, 0, 1, 2};
    PlanetSettings settings{};
    settings.OutputMode = c.outputMode;
    InstanceRecord instance{};
    // The layout and style helpers below take no record, so they rely on these globals. They point
    // at locals of this function and are set back to null before it returns.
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
    GivenRegion source(region);
    // The sink is given the layout and style as values already resolved, and fetches its region
    // from the source that hands out the buffers above.
    HostImageSink sink(source, output::HostSampleLayout(), output::HostOutputStyle(OutputModeFromNumber(c.outputMode)));
    EXPECT_EQ(ThroughSink(sink, one.tile), Status::Ok) << c.what;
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
    // The first byte of the second pixel must still hold the fill. The tile covers one pixel of a
    // region two wide, so writing by the region's width would show here.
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
        // Integer samples are whole numbers, so this tolerance demands an exact match for them and
        // leaves room only for float samples.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-4) << c.what << " sample " << i;
    }
}

// The filter record of an 8-bit RGB image without a selection.
hostapi::FilterRecord FlatRgb8Record() {
    // Everything not set here is zero, so the record carries no mask, no pixel data and no layer
    // planes.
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
    // The preview holds one whole plane after another, not interleaved samples: red is bytes 0 to
    // 255, green 256 to 511, blue 512 to 767.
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
        // An empty region is enough: Normal mode paints over the checkerboard and needs neither
        // the host's pixels nor a mask.
        GivenRegion source{HostRegion{}};
        PreviewSink sink(source, output::HostSampleLayout(), output::HostOutputStyle(OutputMode::Normal), buffer);
        EXPECT_EQ(ThroughSink(sink, one.tile), Status::Ok);
    }
    CurrentFilterRecord = nullptr;
    Settings = nullptr;
    Instance = nullptr;
    const std::size_t plane = 16 * 16;
    // The lifted alpha is 0.5035. Over the white square green becomes 0.4965 * 255, or 127. Over
    // the dark one, which is 0.8, red becomes 230 and green 101.
    const float a = 0.5f * 1.007f;  // 8-bit previews lift alpha like the host image
    EXPECT_EQ(preview[0], 255);     // red over white
    EXPECT_EQ(preview[plane], static_cast<std::uint8_t>(std::round((1.0f - a) * 255.0f)));
    EXPECT_EQ(preview[8], static_cast<std::uint8_t>(std::round((0.8f + 0.2f * a) * 255.0f)));
    EXPECT_EQ(preview[plane + 8], static_cast<std::uint8_t>(std::round(0.8f * (1.0f - a) * 255.0f)));
    EXPECT_EQ(preview[2 * plane + 8], preview[plane + 8]);
    // This is the last pixel of row 3, the row on which the tile at x = 20 lies, so the clipping
    // at the right edge is what keeps it at 7.
    EXPECT_EQ(preview[3 * 16 + 15], 7) << "pixels outside the buffer are not written";
}

// A tile committed from its converted rows gives the bytes its finished pixels
// give committed alone (as for a mode that reads the source), in the host
// image and in the preview: with and without a mask that selects pixels
// wholly, in part and not at all, in grey and in colour, with the tile
// reaching past what may be written. Where the finished pixels were not kept,
// a pixel selected in part is blended from its converted form: within a step.
TEST(HostOutput, ConvertedRowsCommitAsTheFinishedPixelsDo) {
    // In top, left, bottom, right order the tile starts two rows above the image and ends one
    // column past the preview's width of 24, so both commits have to clip it.
    const Rect32 rect{-2, 5, 14, 25};  // 20 x 16 pixels; the preview is 24 x 12
    CellBuffer cells;
    cells.width = 22;
    cells.height = 18;
    cells.originX = cells.originY = -1;
    // Only the 320 pixels inside the border get an output cell, stored row by row.
    cells.outputs = AllocateOutputs(20 * 16);
    for (int i = 0; i < 20 * 16; ++i) {
        OutputCell& c = cells.outputs[i];
        c = OutputCell{};
        // Spreads the values from -0.1 to about 1.12, alpha included, so that clamping and
        // overflow are exercised as well as the plain range.
        for (int k = 0; k < 4; ++k) c.colour[k] = static_cast<float>((i * 37 + k * 11) % 29) / 23.0f - 0.1f;
        c.words[1] = 1.0f;
    }
    FinishedTile tile;
    tile.cells = &cells;
    tile.tileRect = Rect32{0, 0, 16, 20};
    tile.imageRect = rect;
    tile.pixelsKept = true;
    std::vector<std::uint8_t> mask(20 * 16), source(20 * 16 * 3);
    // Every third pixel is fully selected; the others take the low byte of i * 53, such as 53 for
    // index 1 and 106 for index 2. Index 256 gives 0, the one pixel not selected at all.
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 53);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 11);
    OutputStyle style;
    style.treatment = TraitsOf(OutputMode::Normal).treatment;
    for (const bool preview : {false, true}) {
        for (const bool masked : {false, true}) {
            for (const int planes : {1, 3}) {
                const std::string what = std::string(preview ? "preview" : "host") + ", mask " +
                                         (masked ? "yes" : "no") + ", planes " + std::to_string(planes);
                style.grey = planes == 1;
                const SampleLayout layout = MakeSampleLayout(8, planes, planes == 1, false, 0);
                // One size serves both outputs, 24 x 12 in three planes for the preview and 20 x
                // 16 interleaved for the host. Each commit writes into a copy of it.
                std::vector<std::uint8_t> image(24 * 16 * 3, 7);
                HostRegion region;
                region.in = source.data();
                // The buffers are as wide as the tile, 20 pixels, while the output rectangle is
                // only 17 wide, so stepping by the rectangle's width would skew the rows.
                region.inRowBytes = 20 * planes;
                region.outRowBytes = 20 * planes;
                region.outRect = Rect32{0, 8, 12, 25};  // the host's: its top, left and bottom cut the tile
                if (masked) {
                    region.mask = mask.data();
                    region.maskRowBytes = 20;
                }
                GivenRegion given(region);
                HostImageSink host(given, layout, style);
                PreviewSink view(given, layout, style, PreviewBuffer{image.data(), 24, 12, planes});
                // The sinks serve only to size and fill the converted rows here. The commits below
                // call the tile functions directly, so each can choose what it is given.
                const PixelSink& sink = preview ? static_cast<const PixelSink&>(view) : host;
                std::vector<std::uint8_t> converted(20 * 16 * sink.Needs().convertedPixelBytes);
                tile.converted = converted.data();
                // Converts rows -2 to 13, those outside the image too: conversion covers the whole
                // tile and clipping is left to the commit.
                for (std::int32_t y = rect.top; y < rect.bottom; ++y) sink.ConvertRow(tile, y);
                // Commits the tile into a fresh copy of the marked image and returns it, so no run
                // sees another's output. The two arguments choose which form of the pixels is
                // offered: converted rows, finished pixels or both.
                const auto commit = [&](const std::uint8_t* from, bool kept) {
                    std::vector<std::uint8_t> out = image;
                    HostRegion r = region;
                    r.out = out.data();
                    FinishedTile t = tile;
                    t.pixelsKept = kept;
                    if (preview)
                        CommitPreviewTile(t, from, r, layout, style, PreviewBuffer{out.data(), 24, 12, planes});
                    else
                        CommitHostTile(t, from, r, layout, style);
                    return out;
                };
                // The reference: without converted rows every byte has to come from the finished
                // pixels.
                const std::vector<std::uint8_t> finished = commit(nullptr, true);
                // With both forms at hand the result must match to the byte, partly selected
                // pixels included.
                EXPECT_EQ(commit(converted.data(), true), finished) << what;
                // With only the converted rows left, a partly selected pixel blends a value
                // already rounded to a byte, which can shift the result by one.
                const std::vector<std::uint8_t> lost = commit(converted.data(), false);
                for (std::size_t i = 0; i < lost.size(); ++i) ASSERT_NEAR(lost[i], finished[i], 1) << what << ", " << i;
                if (preview) {
                    // Column 4 of row 11 lies just left of the tile, which starts at column 5, on
                    // the preview's last row.
                    EXPECT_EQ(finished[11 * 24 + 4], 7) << what << ": pixels left of the tile are not written";
                } else {
                    EXPECT_EQ(finished[0], 7) << what << ": pixels left of the output rectangle are not written";
                    EXPECT_EQ(finished[static_cast<std::size_t>(14 * 20 + 10) * planes], 7)
                        << what << ": rows below the output rectangle are not written";
                    // The counterpart of the checks above: a pixel inside both the tile and the
                    // output rectangle did change, so the unwritten ones aren't unwritten because
                    // nothing ran.
                    EXPECT_NE(finished[static_cast<std::size_t>(3 * 20 + 10) * planes], 7) << what;
                }
            }
        }
    }
    // Only Needs is asked of these sinks, nothing is fetched or committed, so the source can hand
    // over an empty region.
    GivenRegion none{HostRegion{}};
    OutputStyle composite;
    composite.treatment = TraitsOf(OutputMode::Composite).treatment;
    std::vector<std::uint8_t> planes(24 * 12 * 3);
    const SampleLayout layout = MakeSampleLayout(8, 3, false, false, 0);
    for (const SinkNeeds needs :
         {HostImageSink(none, layout, composite).Needs(),
          PreviewSink(none, layout, composite, PreviewBuffer{planes.data(), 24, 12, 3}).Needs()}) {
        EXPECT_EQ(needs.convertedPixelBytes, 0u) << "a mode that reads the source converts nothing on the workers";
        EXPECT_TRUE(needs.finishedPixels);
    }
}

// A row of cells into interleaved samples in vector lanes, on every
// instruction set this build has and this processor runs, gives the bytes the
// one-pixel form gives: 8 and 16 bits, colour and grey, with and without
// transparency, over and opaque, for colours below zero, over full (which
// spill), on rounding's halves, a transparency over full and a colour that
// is not a number.
TEST(HostOutput, SampleRowLanesGiveTheOnePixelFormsBytesOnEveryTarget) {
    // A fixed seed gives the same cells on every run, so a failure on one instruction set can be
    // repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-0.2f, 1.1f);
    constexpr int kCount = 203;  // a part vector at the end
    std::vector<OutputCell> cells(kCount);
    for (int i = 0; i < kCount; ++i) {
        OutputCell& c = cells[static_cast<std::size_t>(i)];
        // Every fifth cell keeps values from -0.2 to 1.1, so some fall below zero or spill. The
        // others are folded to positive and capped at 1, so ordinary and unusual pixels share the
        // same vectors.
        for (int k = 0; k < 3; ++k) c.colour[k] = i % 5 == 0 ? unit(random) : std::min(1.0f, std::fabs(unit(random)));
        c.colour[3] = i % 3 == 0 ? 1.0f : std::fabs(unit(random));
        for (int k = 0; k < 4; ++k) c.words[k] = 0.5f;
    }
    // At 16 bits this lands on 1000.5, where rounding to even gives 1000 and rounding up gives
    // 1001. Both forms have to choose the same.
    cells[7].colour[0] = (1000.0f + 0.5f) / 32768.0f;  // exactly half a step
    // Comparisons with a value that is not a number are false, so minimum and maximum can differ
    // between scalar and vector code. The byte comparison below holds them to one answer.
    cells[8].colour[1] = std::nanf("");
    cells[9].colour[3] = 1.5f;  // over full: clamped
    cells[10].colour[3] = 0.995f;
    struct Case {
        int bits, planes;
        bool grey, alpha;
        ModeTreatment treatment;
        bool editable;  // editable transparency, as the export images have
    } cases[] = {{8, 3, false, false, ModeTreatment::Over, false},  {8, 4, false, true, ModeTreatment::Over, false},
                 {16, 3, false, false, ModeTreatment::Over, false}, {16, 4, false, true, ModeTreatment::Opaque, false},
                 {8, 1, true, false, ModeTreatment::Over, false},   {16, 2, true, true, ModeTreatment::Opaque, false},
                 {8, 4, false, true, ModeTreatment::Over, true},    {16, 4, false, true, ModeTreatment::Opaque, true}};
    for (const Case& c : cases) {
        const SampleLayout layout = MakeSampleLayout(c.bits, c.planes, c.grey, c.alpha, c.planes - 1);
        OutputStyle style;
        style.grey = c.grey;
        style.treatment = c.treatment;
        style.editableTransparency = c.editable;
        // The lanes serve only some layouts and styles, so a case must qualify before its bytes
        // mean anything. The refusals are checked at the end.
        ASSERT_TRUE(SampleRowLanesApply(layout, style));
        // The reference bytes come from the one-pixel form, run once for each case and compared
        // with every target.
        std::vector<std::uint8_t> expected(kCount * layout.PixelBytes(), 0xEE);
        for (int i = 0; i < kCount; ++i) {
            WriteBufferPixel(expected.data() + static_cast<std::size_t>(i) * layout.PixelBytes(),
                             OutputColour(cells[static_cast<std::size_t>(i)], Colour4{}, style), layout);
        }
        for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
            // Limits Highway's dispatch to this one target. The name check that follows makes sure
            // the choice took hold; otherwise the loop could test the same code again and again.
            hwy::SetSupportedTargetsForTest(target);
            ASSERT_STREQ(SampleRowTarget(), hwy::TargetName(target));
            std::vector<std::uint8_t> got(expected.size(), 0xEE);
            SampleRowLanes(cells.data(), kCount, layout, style, got.data());
            EXPECT_EQ(got, expected) << c.bits << "-bit, " << c.planes << " planes, " << hwy::TargetName(target);
        }
        // Zero lifts the limit, so tests that run later in this process get the normal choice of
        // target again.
        hwy::SetSupportedTargetsForTest(0);
    }
    OutputStyle floats;
    // Float samples and modes that composite over the source are outside what the lanes handle,
    // and the check must say so.
    floats.isFloat = true;
    EXPECT_FALSE(SampleRowLanesApply(MakeSampleLayout(32, 3, false, false, 3), floats));
    OutputStyle composite;
    composite.treatment = ModeTreatment::Composite;
    EXPECT_FALSE(SampleRowLanesApply(MakeSampleLayout(8, 3, false, false, 3), composite));
}

// A channel above 1 keeps its value and passes part of the excess to the others: red at 1.2 gives
// 0.2 * 30 / 256 = 0.0234 to each. In the last row green's excess of 4.0 adds 0.46875 to red and
// blue; blue is then at 1.45875, and its own excess of 0.45875 goes whole to red. With no channel
// or all three above 1, nothing moves.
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
        // SpillOverflow changes its argument in place, so it works on a copy of the table's row.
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
    // The image and the mask are used in place, not copied, so both must outlive the source. The
    // image is tightly packed, three bytes a pixel.
    MaskingSource(std::vector<std::uint8_t>& image, std::int32_t width, std::int32_t height, bool saysMask,
                  const std::vector<std::uint8_t>* mask)
        : MemoryRegionSource(image.data(), width, height, 3, width * 3), width_(width), says_(saysMask), mask_(mask) {}
    Status Fetch(const Rect32& rect, HostRegion& region) override {
        // The base class fills the region first and the mask is added after it, so the base cannot
        // overwrite these two fields.
        const Status status = MemoryRegionSource::Fetch(rect, region);
        if (mask_ != nullptr) {
            // Moves the pointer to the mask pixel at the rectangle's top left corner; the row
            // stride stays that of the whole image.
            region.mask = mask_->data() + static_cast<std::ptrdiff_t>(rect.top) * width_ + rect.left;
            region.maskRowBytes = width_;
        }
        return status;
    }
    // Answers from its own flag and not from whether a mask was given, which lets a test build a
    // source whose answer and regions disagree.
    bool MayGiveMask() const override { return says_; }

private:
    std::int32_t width_;
    bool says_;
    const std::vector<std::uint8_t>* mask_;
};

// Tiles whose finished pixels are kept only a row at a time (a source without
// a mask) give the host and the preview the bytes fully kept tiles give; a
// source that says it gives no mask and gives one still gets its selection in
// both: wholly selected pixels as rendered, unselected ones left to what lies
// under them (the host's pixel, the preview's checkerboard), partly selected
// ones blended from the converted rows.
TEST(HostOutput, RowsFinishedOnTheWorkersAreWhatWholeTilesGive) {
    // Tiles are 256 pixels a side, so the last column is 88 wide and the last row 44 high; cut
    // tiles are part of the comparison.
    constexpr std::int32_t kWidth = 600, kHeight = 300;  // three by two tiles
    // Two workers, so that rows are finished beside the committing side. The variable belongs to
    // the whole process and is removed at the end of the test.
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
    // Repeats fully selected, unselected and half selected. The width of 600 divides by three, so
    // each kind fills whole columns.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kWidth * kHeight));
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i % 3 == 1 ? 0 : 128);
    // Renders once into fresh buffers and returns the one asked for. The host image starts at 90
    // and is also what the source reads; the preview starts at 7, which no checkerboard pixel
    // should leave behind.
    const auto render = [&](bool saysMask, const std::vector<std::uint8_t>* given, bool preview) {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth * kHeight * 3), 90);
        std::vector<std::uint8_t> planes(image.size(), 7);
        MaskingSource source(image, kWidth, kHeight, saysMask, given);
        HostImageSink host(source, layout, style);
        PreviewSink view(source, layout, style, PreviewBuffer{planes.data(), kWidth, kHeight, 3});
        PixelSink& sink = preview ? static_cast<PixelSink&>(view) : host;
        // A source that may give a mask makes the sink ask for whole finished tiles, because
        // partly selected pixels blend best from them. Without that the sink makes do with
        // converted rows.
        EXPECT_EQ(sink.Needs().finishedPixels, saysMask);
        auto context = std::make_unique<RenderContext>();
        EXPECT_EQ(RenderPlanet(*context, settings, request, sink), Status::Ok);
        return preview ? planes : image;
    };
    constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;
    for (const bool preview : {false, true}) {
        // Neither source gives a mask here; only what they say differs. So this compares the two
        // ways of keeping pixels and nothing else.
        EXPECT_EQ(render(false, nullptr, preview), render(true, nullptr, preview)) << "preview " << preview;
        const std::vector<std::uint8_t> plain = render(false, nullptr, preview);
        // This source says it gives no mask and gives one all the same. The sink has only
        // converted rows by then and must still honour the selection.
        const std::vector<std::uint8_t> lied = render(false, &mask, preview);
        const std::vector<std::uint8_t> told = render(true, &mask, preview);
        for (std::size_t i = 0; i < lied.size(); ++i) {
            // Host samples are interleaved, the preview's planes follow one another.
            const std::size_t pixel = preview ? i % kPixels : i / 3;
            const std::uint8_t m = mask[pixel];
            const auto x = static_cast<std::int32_t>(pixel % kWidth), y = static_cast<std::int32_t>(pixel / kWidth);
            // The checkerboard is grey, so its green value stands for all three planes. The host's
            // background is the fill of 90.
            const int under = preview ? PreviewByte(CheckerboardAt(x, y).g) : 90;
            if (m == 255) {
                ASSERT_EQ(lied[i], plain[i]) << "preview " << preview << ", " << i;
            }
            if (m == 0) {
                ASSERT_EQ(lied[i], under) << "preview " << preview << ", " << i;
                ASSERT_EQ(told[i], under) << "preview " << preview << ", " << i;
            }
            // Half selected pixels blend from rounded bytes in one render and from finished pixels
            // in the other, so they may differ by one step.
            if (m == 128) {
                ASSERT_NEAR(lied[i], told[i], 1) << "preview " << preview << ", " << i;
            }
        }
    }
    unsetenv("ORBIVANE_WORKERS");
}

// Runs the whole filter against a test host, once to the end and once with a region that fails.
// The host image starts at 77, which marks pixels nobody wrote.
TEST(HostOutput, FullRunPaintsThePlanetAndStopsAtAFailedRegion) {
    using testing::TestHost;
    TestHost host(96, 64, 3);
    ASSERT_EQ(host.Run(true), 0);
    const auto at = [&](int x, int y, int p) { return host.image[static_cast<std::size_t>((y * 96 + x) * 3 + p)]; };
    EXPECT_EQ(at(0, 0, 0), 0) << "space around the globe is black";
    EXPECT_NE(at(48, 32, 2), 77) << "the planet covers the middle";

    TestHost failing(600, 300, 3);  // three by two tiles
    // The first region is given and the next one fails, so the run must return the host's error
    // and commit nothing after the first tile.
    failing.failAfter = 1;
    EXPECT_EQ(failing.Run(true), -9999);
    int written = 0, untouched = 0;
    // Sorts pixels by their red sample alone. A rendered pixel that happens to be 77 counts as
    // untouched, which is why the count written is held to an upper limit and not to an exact
    // number.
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
    // Differs from the modes asked for below, 1 and 6, so a render that left its own mode in the
    // settings would be noticed.
    settings.OutputMode = 5;
    InstanceRecord instance{};
    instance.FilterRect = Rect32{0, 0, 48, 64};
    std::int16_t result = 0;
    // The export renders take no record, settings or instance, so the scope receives them here and
    // has to stay alive for all the calls.
    const testing::FrameScope scope(record, settings, instance, result);
    const auto lit = [](const std::vector<std::uint8_t>& rgba) {  // pixels brighter than space
        int n = 0;
        // Adds the three colour samples and skips alpha, which would otherwise make opaque black
        // space count as bright.
        for (std::size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 24;
        return n;
    };
    std::vector<std::uint8_t> whole(ExportImageBytes(64, 48, 8)), small(ExportImageBytes(32, 24, 8));
    int told = 0;
    // The callback returns true on every call, which lets the render go on; the count proves that
    // progress was reported at all.
    EXPECT_EQ(RenderExportImage(ExportImageOver(whole.data(), 64, 48, 8), 1, [&](double) { return ++told > 0; }), 0);
    EXPECT_GT(told, 0);
    // An empty progress function is allowed and means the render cannot be stopped.
    EXPECT_EQ(RenderExportImage(ExportImageOver(small.data(), 32, 24, 8), 1, {}), 0);
    const int big = lit(whole), little = lit(small);
    EXPECT_GT(big, 64 * 48 / 8);
    EXPECT_LT(big, 64 * 48) << "space around the planet";
    // Half the width and half the height leave a quarter of the lit pixels; the tolerance allows
    // for pixels along the planet's edge.
    EXPECT_NEAR(static_cast<double>(little) / big, 0.25, 0.05) << "the same planet at half the size";
    EXPECT_EQ(settings.OutputMode, 5);

    std::vector<std::uint8_t> floats(ExportImageBytes(64, 48, 32));
    // Returning false at the first report stops the render. The cancel code comes back as the
    // return value and must not end up in the run's own result.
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
    // Renders one mode at 16 bits into a buffer of its own, so results of different views can be
    // compared whole.
    const auto render = [](std::int32_t mode, std::int32_t width, std::int32_t height) {
        std::vector<std::uint8_t> pixels(ExportImageBytes(width, height, 16));
        EXPECT_EQ(RenderExportImage(ExportImageOver(pixels.data(), width, height, 16), mode, {}), 0);
        return pixels;
    };
    // The pan of 80, 45 is half of the 160 x 90 selection. The last view has a zoom and a pan
    // unlike the defaults, which the final checks rely on.
    struct View {
        const char* what;
        std::int32_t zoom, panX, panY;
    } views[] = {{"fit", 1, 0, 0}, {"zoomed in, pan at a corner", 2, 80, 45}, {"zoomed out, panned", 3, 13, 7}};
    for (const std::int32_t mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
        // The views below leave their zoom and pan in the settings, so each mode starts by
        // clearing them before it renders its references.
        settings.PreviewZoom = 1;
        settings.PanOffset[0] = settings.PanOffset[1] = 0;
        // One reference at the selection's own size and one at another size, which takes the
        // whole-planet path; the view has to be kept out of both.
        const std::vector<std::uint8_t> plain = render(mode, 160, 90), whole = render(mode, 64, 48);
        for (const View& v : views) {
            settings.PreviewZoom = v.zoom;
            settings.PanOffset[0] = v.panX;
            settings.PanOffset[1] = v.panY;
            // Compared inside EXPECT_TRUE, so a mismatch prints the view and the mode and not two
            // complete images.
            EXPECT_TRUE(render(mode, 160, 90) == plain) << v.what << ", mode " << mode;
            EXPECT_TRUE(render(mode, 64, 48) == whole) << v.what << ", whole planet, mode " << mode;
        }
    }
    // The last view set is still there, so the renders left the settings as they found them while
    // ignoring the view.
    EXPECT_EQ(settings.PreviewZoom, 3) << "the view is the editor's and stays as it was";
    EXPECT_EQ(settings.PanOffset[0], 13);
}

}  // namespace
}  // namespace orbivane
