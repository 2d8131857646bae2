// A new canvas streamed to its file as the filter finishes its rows, and a
// held image fed to the encoder early, come out as the image the host holds
// whole, whatever order a filter asks for its tiles in and whatever it comes
// back to: a small filter plays a script of requests through the filter
// record, and every byte it is handed and every pixel written must be those
// of a run on a held image.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/cli/image_files.h"
#include "hosts/common/filter_host.h"
#include "tests/cli/cli_harness.h"

namespace orbivane::cli {
namespace {

using hostapi::FilterRecord;
using hostapi::Rect32;

// One request of the script: the rectangle (the in rectangle at the rate; the
// out rectangle is the same at full rate unless the step only reads).
struct Step {
    enum Kind {
        kWrite,   // out: a pattern
        kModify,  // in and out the same: the pattern mixed with what was read
        kRead,    // in only, at the rate
        kEcho,    // out handed back as the host filled it
    } kind;
    Rect32 rect;
    int plane = -1;  // one plane, or -1 for all
    int rate = 1;
};

struct Script {
    std::vector<Step> steps;
    std::vector<std::uint64_t> seen;  // a hash of every buffer the filter was handed
};

Script* gScript = nullptr;

std::uint32_t Mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

std::uint64_t Hash(const std::uint8_t* data, std::int32_t rowBytes, std::size_t width, std::int32_t rows) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::size_t i = 0; i < width; ++i)
            h = (h ^ data[static_cast<std::size_t>(y) * rowBytes + i]) * 1099511628211ull;
    return h;
}

// A sample of the pattern for step s at (x, y, plane), over what was read there.
void Put(std::uint8_t* at, int depth, std::uint32_t h, const std::uint8_t* read) {
    if (depth == 8) {
        *at = static_cast<std::uint8_t>(read ? *read ^ h : h);
    } else if (depth == 16) {
        std::uint16_t old = 0;
        if (read) std::memcpy(&old, read, 2);
        const auto v = static_cast<std::uint16_t>((old + h) % 32769u);
        std::memcpy(at, &v, 2);
    } else {
        float old = 0;
        if (read) std::memcpy(&old, read, 4);
        const float v = old * 0.5f + static_cast<float>(h >> 8) / 16777216.0f;
        std::memcpy(at, &v, 4);
    }
}

void PlayScript(FilterRecord& record) {
    const int planes = record.planes, bytes = record.depth / 8;
    for (std::size_t s = 0; s < gScript->steps.size(); ++s) {
        const Step& step = gScript->steps[s];
        if (step.plane >= planes) continue;
        const Rect32& r = step.rect;
        const bool reads = step.kind == Step::kModify || step.kind == Step::kRead;
        const bool writes = step.kind != Step::kRead;
        const int lo = step.plane < 0 ? 0 : step.plane, hi = step.plane < 0 ? planes - 1 : step.plane;
        record.inRect = reads ? hostapi::To16(r) : hostapi::Rect16{0, 0, 0, 0};
        record.outRect = writes ? hostapi::To16(r) : hostapi::Rect16{0, 0, 0, 0};
        record.inLoPlane = record.outLoPlane = static_cast<std::int16_t>(lo);
        record.inHiPlane = record.outHiPlane = static_cast<std::int16_t>(hi);
        record.inputRate = record.maskRate = step.rate << 16;
        record.inputPadding = record.outputPadding = record.maskPadding = -1;
        if (record.advanceState() != 0) return;
        const std::size_t pixel = static_cast<std::size_t>((hi - lo + 1) * bytes);
        const std::size_t width = static_cast<std::size_t>(r.right - r.left) * pixel;
        const std::int32_t rows = r.bottom - r.top;
        if (reads)
            gScript->seen.push_back(Hash(static_cast<std::uint8_t*>(record.inData), record.inRowBytes, width, rows));
        if (!writes) continue;
        auto* out = static_cast<std::uint8_t*>(record.outData);
        gScript->seen.push_back(Hash(out, record.outRowBytes, width, rows));
        if (step.kind == Step::kEcho) continue;
        const auto* in = static_cast<const std::uint8_t*>(record.inData);
        for (std::int32_t y = 0; y < rows; ++y)
            for (std::int32_t x = 0; x < r.right - r.left; ++x)
                for (int p = lo; p <= hi; ++p) {
                    const std::size_t at =
                        static_cast<std::size_t>(x) * pixel + static_cast<std::size_t>((p - lo) * bytes);
                    const std::uint32_t h =
                        Mix(static_cast<std::uint32_t>(((s * 7919 + static_cast<std::size_t>(r.top + y)) * 104729 +
                                                        static_cast<std::size_t>(r.left + x)) *
                                                           8 +
                                                       static_cast<std::size_t>(p)));
                    Put(out + static_cast<std::size_t>(y) * record.outRowBytes + at, record.depth, h,
                        step.kind == Step::kModify ? in + static_cast<std::size_t>(y) * record.inRowBytes + at
                                                   : nullptr);
                }
    }
}

void ScriptedFilter(std::int16_t selector, void* filterRecord, std::intptr_t*, std::int16_t* result) {
    *result = 0;
    auto& record = *static_cast<FilterRecord*>(filterRecord);
    if (selector == hostapi::kSelectorStart) PlayScript(record);
    if (selector == hostapi::kSelectorStart || selector == hostapi::kSelectorContinue) {
        record.inRect = record.outRect = hostapi::Rect16{0, 0, 0, 0};
    }
}

// Tiles of `side` over the rectangle, row by row (or from the bottom up, right to left).
std::vector<Step> Tiles(const Rect32& area, std::int32_t side, bool backwards = false, int plane = -1) {
    std::vector<Step> steps;
    for (std::int32_t top = area.top; top < area.bottom; top += side)
        for (std::int32_t left = area.left; left < area.right; left += side)
            steps.push_back({Step::kWrite,
                             {top, left, std::min(top + side, area.bottom), std::min(left + side, area.right)},
                             plane});
    if (backwards) std::reverse(steps.begin(), steps.end());
    return steps;
}

struct Format {
    const char* name;
    const char* extension;
    int depth, channels;
    bool alpha;
};

struct Outcome {
    HostImage image;
    std::vector<std::uint64_t> seen;
    bool held = false;  // the canvas had to be held after all
};

// A run of the script on the image; with `file`, the image written to it row by row as the filter finishes them.
Outcome RunScript(const std::vector<Step>& steps, const Format& format, const Rect32& selection,
                  const std::string& file, bool streamCanvas) {
    constexpr std::int32_t kWidth = 1500, kHeight = 45;
    Outcome outcome;
    Script script{steps, {}};
    gScript = &script;
    PluginModule module;
    module.entry = ScriptedFilter;
    std::string error;
    HostImage& image = outcome.image;
    const bool grey = format.channels == 1;
    EXPECT_TRUE(
        (streamCanvas ? ShapeCanvas : MakeCanvas)(image, kWidth, kHeight, format.depth, grey, format.alpha, error))
        << error;
    ImageFileWriter writer;
    HostOptions options;
    options.selection = selection;
    if (!file.empty()) {
        EXPECT_TRUE(writer.Start(file, image, error)) << error;
        options.finishedRows = &writer;
        options.streamCanvas = streamCanvas;
    }
    bool streamed = false;
    {
        FilterHost host(module, image, std::move(options));
        EXPECT_EQ(host.Run(), 0);
        streamed = host.RowsStreamed();
    }
    module.entry = nullptr;
    outcome.seen = script.seen;
    gScript = nullptr;
    if (file.empty()) return outcome;
    outcome.held = !image.data.empty();
    if (streamed) {
        EXPECT_TRUE(writer.Commit(error)) << error;
    } else {
        writer.Abandon();
        EXPECT_TRUE(SaveImage(file, image, error)) << error;
    }
    HostImage read;
    EXPECT_TRUE(LoadImage(file, read, error)) << error;
    outcome.image = std::move(read);
    std::remove(file.c_str());
    return outcome;
}

TEST(StreamedRows, EveryOrderAndReturnGivesTheHeldImagesPixels) {
    const Rect32 whole{0, 0, 0, 0};
    // Wide enough that the encoders' bands hold fewer rows than the image: some rows are in the file by the
    // time the filter comes back to them, others still on their way.
    const Rect32 selection{5, 10, 40, 1450};
    const Rect32 image{0, 0, 45, 1500};
    std::vector<Step> rereadFirst = Tiles(Rect32{0, 0, 32, 1500}, 16);
    rereadFirst.push_back({Step::kModify, {0, 0, 16, 16}});
    for (const Step& tile : Tiles(Rect32{32, 0, 45, 1500}, 16)) rereadFirst.push_back(tile);
    std::vector<Step> rewriteFirst = Tiles(image, 16);
    rewriteFirst.push_back({Step::kWrite, {3, 20, 9, 700}});
    // Previews: the image read at half and a third of its size and the top rows handed back as they were, then
    // the tiles, then a read of rows already written out.
    std::vector<Step> previews = {
        {Step::kRead, {0, 0, 23, 750}, -1, 2}, {Step::kEcho, {0, 0, 10, 1500}}, {Step::kRead, {0, 0, 15, 500}, -1, 3}};
    for (const Step& tile : Tiles(image, 16)) previews.push_back(tile);
    previews.push_back({Step::kRead, {0, 0, 23, 750}, -1, 2});
    std::vector<Step> planeByPlane;
    for (int plane = 0; plane < 4; ++plane)
        for (const Step& tile : Tiles(image, 32, false, plane)) planeByPlane.push_back(tile);
    // A selection's tiles, then the rows outside it (written out untouched) handed back as they were.
    std::vector<Step> inSelection = Tiles(selection, 16);
    inSelection.push_back({Step::kEcho, {40, 0, 45, 1500}});
    inSelection.push_back({Step::kEcho, {0, 0, 5, 1500}});

    struct Case {
        const char* what;
        std::vector<Step> steps;
        Rect32 selection;
        bool held;  // a streamed canvas must be held after all
    } cases[] = {
        {"tiles in order", Tiles(image, 16), whole, false},
        {"tiles from the bottom up", Tiles(image, 16, true), whole, false},
        {"a tile read again once written out", rereadFirst, whole, true},
        {"rows written again once written out", rewriteFirst, whole, true},
        {"previews before and after the tiles", previews, whole, true},
        {"plane by plane", planeByPlane, whole, false},
        {"tiles of a selection, untouched rows echoed", inSelection, selection, false},
        {"tiles beyond the edges", Tiles(Rect32{-8, -8, 53, 1508}, 32), whole, false},
    };
    const Format formats[] = {{"8-bit RGBA PNG", "png", 8, 3, true},
                              {"16-bit grey PNG", "png", 16, 1, false},
                              {"8-bit RGB TIFF", "tif", 8, 3, false},
                              {"16-bit grey and alpha TIFF", "tif", 16, 1, true},
                              {"32-bit RGB TIFF", "tif", 32, 3, false}};
    const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "-streamed.";
    for (const Case& c : cases) {
        for (const Format& format : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + format.name);
            const Outcome held = RunScript(c.steps, format, c.selection, "", false);
            for (const bool streamCanvas : {true, false}) {
                SCOPED_TRACE(streamCanvas ? "streamed canvas" : "held image fed early");
                const Outcome written = RunScript(c.steps, format, c.selection, file + format.extension, streamCanvas);
                EXPECT_TRUE(written.seen == held.seen) << "the filter was handed other samples";
                EXPECT_TRUE(written.image.data == held.image.data);
                EXPECT_EQ(written.image.Planes(), held.image.Planes());
                EXPECT_EQ(written.image.depth, held.image.depth);
                if (streamCanvas) {
                    EXPECT_EQ(written.held, c.held);
                }
            }
        }
    }
}

// The real module through the command line: a new canvas streamed to its
// file decodes to the pixels of the same render over a black picture of the
// canvas's shape, which the host holds whole (bands of tiles finished out of
// order on a few workers, a last band of one row, a selection).
TEST(StreamedRender, ANewCanvasDecodesToTheHeldRendersPixels) {
    struct Row {
        const char* what;
        std::string size, canvas;  // the canvas's size and shape
        std::string args;          // for both renders
        const char* extension;
        int depth, channels;
        bool alpha;
        std::string prefix;
    } rows[] = {
        {"8-bit PNG in one partial band", "300x200", "", "--set cities=60", "png", 8, 3, false, ""},
        {"16-bit grey PNG on three workers", "300x600", "--depth 16 --grey", "", "png", 16, 1, false,
         "ORBIVANE_WORKERS=3"},
        {"8-bit transparent TIFF", "530x300", "--transparent", "--set glue=composite", "tif", 8, 3, true, ""},
        {"16-bit TIFF on two workers", "700x300", "--depth 16", "--set \"glue=lit map\"", "tif", 16, 3, false,
         "ORBIVANE_WORKERS=2"},
        {"32-bit TIFF whose last band is a row", "257x513", "--depth 32", "", "tif", 32, 3, false, ""},
        {"a selection of an 8-bit PNG", "300x200", "", "--selection 30,20,200,150", "png", 8, 3, false, ""},
    };
    const std::string cache = testing::Dir() + "/streamed-cache";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        HostImage black;
        std::string error;
        std::int32_t w = 0, h = 0;
        ASSERT_EQ(std::sscanf(row.size.c_str(), "%dx%d", &w, &h), 2);
        ASSERT_TRUE(MakeCanvas(black, w, h, row.depth, row.channels == 1, row.alpha, error)) << error;
        const std::string input = testing::Dir() + "/black" + std::to_string(i) + (row.depth == 32 ? ".tif" : ".png");
        ASSERT_TRUE(SaveImage(input, black, error)) << error;
        const std::string streamed = testing::Dir() + "/streamed" + std::to_string(i) + "." + row.extension;
        const std::string held = testing::Dir() + "/held" + std::to_string(i) + "." + row.extension;
        const testing::Outcome a = testing::RunOrbivane(
            cache, "render --quiet --size " + row.size + " " + row.canvas + " " + row.args + " -o " + streamed,
            row.prefix);
        ASSERT_EQ(a.status, 0) << a.err;
        const testing::Outcome b =
            testing::RunOrbivane(cache, "render --quiet " + input + " " + row.args + " -o " + held, row.prefix);
        ASSERT_EQ(b.status, 0) << b.err;
        HostImage fromStream, fromHeld;
        ASSERT_TRUE(LoadImage(streamed, fromStream, error)) << error;
        ASSERT_TRUE(LoadImage(held, fromHeld, error)) << error;
        EXPECT_EQ(fromStream.width, w);
        EXPECT_EQ(fromStream.height, h);
        EXPECT_EQ(fromStream.Planes(), black.Planes());
        EXPECT_EQ(fromStream.depth, row.depth);
        EXPECT_TRUE(fromStream.data == fromHeld.data) << "other pixels";
        EXPECT_TRUE(fromStream.data != black.data) << "no planet";
    }
}

// A run ended while it writes its file leaves nothing: neither the file nor
// any part of it beside it.
TEST(StreamedRender, ARunEndedWhileItWritesLeavesNoFile) {
    namespace fs = std::filesystem;
    const std::string folder = testing::Dir() + "/ended";
    fs::create_directories(folder);
    const std::string output = folder + "/planet.png";
    const pid_t child = testing::StartOrbivane(folder, "render --quiet --size 4096x4096 -o " + output);
    ASSERT_GE(child, 0);
    // Ended once rows are in the file: a few hundred kilobytes of it.
    const auto written = [&] {
        std::error_code failed;
        for (const auto& entry : fs::directory_iterator(folder, failed))
            if (entry.path().filename().string().rfind(".orbivane-", 0) == 0 &&
                entry.file_size(failed) > (std::uintmax_t{256} << 10))
                return true;
        return false;
    };
    bool ended = false;
    while (!ended && !written()) {
        ended = waitpid(child, nullptr, WNOHANG) == child;
        usleep(1000);
    }
    if (!ended) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    EXPECT_FALSE(ended) << "the run ended before it wrote rows";
    EXPECT_FALSE(testing::Exists(output));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".orbivane-", 0), 0u) << entry.path();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace orbivane::cli
