// Runs of the module under hosts whose records are short or odd: each ends
// with a result the host interface documents, writes nothing beyond what the
// host handed over and frees nothing of the host's but through its procedures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "base/four_char_code.h"
#include "frame/instance_record.h"
#include "frame/preview.h"
#include "settings/frame_parameters.h"
#include "settings/planet_settings.h"
#include "tests/frame/hostile_host.h"

namespace orbivane {
namespace {

using testing::HostileHost;

// Top and left at kMin with bottom and right at kMax give sides of 2^32 - 1, which no signed
// 32-bit subtraction can hold.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr auto kParametersSize = static_cast<std::int32_t>(kPlanetSettingsSize);
constexpr auto kInstanceSize = static_cast<std::int32_t>(kInstanceRecordSize);

// A run that succeeds ends with kFinish; a refused one ends at the selector that noticed the
// fault, so a scenario pins down where a check happens as well as its result.
constexpr std::int16_t kParameters = hostapi::kSelectorParameters;
constexpr std::int16_t kPrepare = hostapi::kSelectorPrepare;
constexpr std::int16_t kStart = hostapi::kSelectorStart;
constexpr std::int16_t kFinish = hostapi::kSelectorFinish;
constexpr std::int16_t kBad = hostapi::kFilterBadParameters;

// The sample is a zero-based plane index. With colour in planes 0 to 2, four planes accept it at 3
// and refuse it at 0, which would overlay red, or at 4, which is past the last plane.
void Transparency(HostileHost& host, std::int16_t planes, std::int16_t transparencySample) {
    host.record.planes = planes;
    host.record.imageMode = planes >= 3 ? hostapi::kModeRGBColor : hostapi::kModeGrayScale;
    host.record.filterCase = hostapi::kFilterCaseEditableTransparencyNoSelection;
    // The layer plane count covers the colour planes alone, so it equals the index of the
    // transparency plane that follows them: 3 for RGB, 1 for grey.
    host.record.inLayerPlanes = host.record.outLayerPlanes = transparencySample;
    host.record.inTransparencyMask = host.record.outTransparencyMask = 1;
}

// Blending with the source makes the module read input and mask pixels, so the row bytes of both
// matter here, while an unmasked normal run leaves the input rows unread.
void PartialMask(HostileHost& host) {
    host.record.haveMask = 1;
    host.record.filterCase = hostapi::kFilterCaseFlatImageWithSelection;
    host.maskValue = 128;  // every pixel blends with the source
}

// A map set (bits of output modes) in the descriptor, over an image of `planes` planes.
void MapSet(HostileHost& host, std::uint32_t set, std::int16_t planes) {
    // A colour map takes three planes and a grey one takes one, so the ten modes of kEveryMap need
    // 5 * 3 + 5 * 1 = 20. Transparency adds one plane per map. The cast turns a set with bit 31
    // into a negative number, which one scenario relies on.
    host.integers.push_back({KeyCode(kMapSetKey), static_cast<std::int32_t>(set)});
    // Planes and image mode set by an earlier Transparency call are overwritten here, but its
    // layer planes and transparency masks stay. A scenario that wants both therefore calls
    // Transparency first.
    host.record.planes = planes;
    host.record.imageMode = planes >= 3 ? hostapi::kModeRGBColor : hostapi::kModeGrayScale;
}
// Every map mode: five colour maps and five grey ones.
constexpr std::uint32_t kEveryMap = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) |
                                    (1u << 10) | (1u << 11) | (1u << 14);

// One row of the run table. The hooks are plain function pointers, so their lambdas can't capture
// and must reach everything through the host. A between hook that does nothing is still useful:
// its presence alone asks for the plain first run that makes the module's own handles.
struct Scenario {
    // Also the source of the test name, so two rows must differ in letters or digits, not just in
    // punctuation or case.
    const char* what;
    void (*setUp)(HostileHost& host);
    bool withParameters;    // false: a repeated run, which skips the parameters selector
    std::int16_t selector;  // the selector whose result ends the run
    // Besides being compared, this picks the later checks: 0 demands pixels in the output,
    // anything else demands none.
    std::int16_t result;
    // When set, a plain run comes first, then this, then the run above.
    void (*between)(HostileHost& host) = nullptr;
};

// Each row bends one aspect of an otherwise ordinary host of 64 by 48 pixels and three planes.
// Rows that end in 0 matter as much as the refusals: they keep a check from growing so strict that
// it turns away a usable host.
const Scenario kScenarios[] = {
    // The records the host keeps between runs.
    {"a parameters handle of 16 bytes", [](HostileHost& h) { h.record.parameters = h.MakeHandle(16, 16); }, true,
     kParameters, kBad},
    {"a parameters handle of 0 bytes", [](HostileHost& h) { h.record.parameters = h.MakeHandle(0, 0); }, true,
     kParameters, kBad},
    {"a parameters handle whose size the host gives as -1",
     [](HostileHost& h) { h.record.parameters = h.MakeHandle(kParametersSize, -1); }, true, kParameters, kBad},
    {"an instance handle of 100 bytes",
     [](HostileHost& h) { h.dataSlot = reinterpret_cast<std::intptr_t>(h.MakeHandle(100, 100)); }, true, kParameters,
     kBad},
    {"a repeat with a parameters handle of 16 bytes",
     [](HostileHost& h) {
         // The first number is the size of the block, the second the size the host reports for it.
         // Both are 16 here; the row above that reports -1 sets them apart.
         h.record.parameters = h.MakeHandle(16, 16);
         // The instance handle has its full size, so the refusal can only come from the short
         // parameters handle.
         h.dataSlot = reinterpret_cast<std::intptr_t>(h.MakeHandle(kInstanceSize, kInstanceSize));
     },
     false, kPrepare, kBad},
    {"a repeat with an instance handle of 100 bytes",
     [](HostileHost& h) {
         // The mirror of the row before: full parameters, so that the short instance handle is
         // what gets refused.
         h.record.parameters = h.MakeHandle(kParametersSize, kParametersSize);
         h.dataSlot = reinterpret_cast<std::intptr_t>(h.MakeHandle(100, 100));
     },
     false, kPrepare, kBad},
    {"a size procedure that answers 0 for the module's own handles", [](HostileHost& h) { h.sizesUnknown = true; },
     true, kFinish, 0},
    {"a repeat with the module's own handles, their sizes unknown", [](HostileHost& h) { h.sizesUnknown = true; },
     false, kFinish, 0, [](HostileHost&) {}},
    {"a repeat after the host put 16 bytes behind the module's parameters handle", [](HostileHost&) {}, false, kPrepare,
     kBad, [](HostileHost& h) { h.Replace(h.record.parameters, 16); }},
    {"a repeat with both handles at their full sizes",
     [](HostileHost& h) {
         // Counterpart of the two short repeats: handles the module did not make itself are
         // accepted once both sizes are full.
         h.record.parameters = h.MakeHandle(kParametersSize, kParametersSize);
         h.dataSlot = reinterpret_cast<std::intptr_t>(h.MakeHandle(kInstanceSize, kInstanceSize));
     },
     false, kFinish, 0},

    // Planes.
    {"four planes, the transparency sample at 4", [](HostileHost& h) { Transparency(h, 4, 4); }, true, kStart, kBad},
    {"four planes, the transparency sample at 5", [](HostileHost& h) { Transparency(h, 4, 5); }, true, kStart, kBad},
    {"four planes, the transparency sample at 100", [](HostileHost& h) { Transparency(h, 4, 100); }, true, kStart,
     kBad},
    {"four planes, the transparency sample at -1", [](HostileHost& h) { Transparency(h, 4, -1); }, true, kStart, kBad},
    {"four planes, the transparency sample over red", [](HostileHost& h) { Transparency(h, 4, 0); }, true, kStart,
     kBad},
    {"three planes and a transparency sample", [](HostileHost& h) { Transparency(h, 3, 3); }, true, kStart, kBad},
    {"grey of two planes, the transparency sample at 2", [](HostileHost& h) { Transparency(h, 2, 2); }, true, kStart,
     kBad},
    {"four planes, the transparency sample at 3", [](HostileHost& h) { Transparency(h, 4, 3); }, true, kFinish, 0},
    {"grey of two planes, the transparency sample at 1", [](HostileHost& h) { Transparency(h, 2, 1); }, true, kFinish,
     0},
    {"five planes: transparency at 3 and a layer mask",
     [](HostileHost& h) {
         // Planes 0 to 2 are colour, 3 is transparency and 4 is the layer mask, so the mask count
         // accounts for the fifth plane.
         Transparency(h, 5, 3);
         h.record.inLayerMasks = h.record.outLayerMasks = 1;
     },
     true, kFinish, 0},
    {"a hundred planes", [](HostileHost& h) { h.record.planes = 100; }, true, kFinish, 0},
    {"no planes", [](HostileHost& h) { h.record.planes = 0; }, true, kStart, kBad},
    {"-1 planes", [](HostileHost& h) { h.record.planes = -1; }, true, kStart, kBad},

    // Map sets: one group of planes per mode, its transparency after its colours.
    {"a map set of every map mode over its twenty planes", [](HostileHost& h) { MapSet(h, kEveryMap, 20); }, true,
     kFinish, 0},
    {"a map set of every map mode over a plane too many", [](HostileHost& h) { MapSet(h, kEveryMap, 21); }, true,
     kStart, kBad},
    {"a map set of every map mode a plane short", [](HostileHost& h) { MapSet(h, kEveryMap, 19); }, true, kStart, kBad},
    {"a map set of two grey maps, each with its transparency",
     [](HostileHost& h) {
         // Bits 6 and 9 name two grey maps. Each takes one grey plane and one transparency plane,
         // which makes four.
         Transparency(h, 4, 1);
         MapSet(h, (1u << 6) | (1u << 9), 4);
     },
     true, kFinish, 0},
    {"a map set of two grey maps and transparency but planes for none",
     [](HostileHost& h) {
         // The same two maps need four planes, and two would hold the greys but no transparency,
         // so the run is refused.
         Transparency(h, 2, 1);
         MapSet(h, (1u << 6) | (1u << 9), 2);
     },
     true, kStart, kBad},
    {"a map set naming the globe", [](HostileHost& h) { MapSet(h, (1u << 1) | (1u << 3), 6); }, true, kStart, kBad},
    {"a map set naming the hypsometric map", [](HostileHost& h) { MapSet(h, 1u << 13, 3); }, true, kStart, kBad},
    {"a map set naming a mode past the table", [](HostileHost& h) { MapSet(h, (1u << 15) | (1u << 3), 3); }, true,
     kStart, kBad},
    {"a map set given as a negative number", [](HostileHost& h) { MapSet(h, 0x80000000u, 3); }, true, kStart, kBad},
    {"a map set whose output rows are a byte short",
     [](HostileHost& h) {
         MapSet(h, kEveryMap, 20);
         // The row hooks receive the byte count of a tightly packed row and return the count the
         // host reports, here one too few for the last sample.
         h.outRowBytes = [](std::int32_t a) { return a - 1; };
     },
     true, kStart, kBad},
    {"a map set under a partial mask",
     [](HostileHost& h) {
         MapSet(h, kEveryMap, 20);
         PartialMask(h);
     },
     true, kFinish, 0},

    // Procedures.
    {"no handle procedures, and a descriptor to replace", [](HostileHost& h) { h.record.handleProcs = nullptr; }, true,
     kFinish, 0},
    {"handle procedures without a dispose procedure", [](HostileHost& h) { h.handleProcs.disposeProc = nullptr; }, true,
     kFinish, 0},
    {"a handle table of version 0", [](HostileHost& h) { h.handleProcs.handleProcsVersion = 0; }, true, kFinish, 0},
    {"a handle table of no entries", [](HostileHost& h) { h.handleProcs.numHandleProcs = 0; }, true, kFinish, 0},
    {"a handle table of two entries", [](HostileHost& h) { h.handleProcs.numHandleProcs = 2; }, true, kFinish, 0},
    {"a read table one entry short", [](HostileHost& h) { --h.read.numReadDescriptorProcs; }, true, kFinish, 0},
    {"a write table without its close procedure", [](HostileHost& h) { h.write.closeWriteDescriptorProc = nullptr; },
     true, kFinish, 0},
    {"descriptor parameters of version 1", [](HostileHost& h) { h.descriptors.descriptorParametersVersion = 1; }, true,
     kFinish, 0},
    {"no advanceState", [](HostileHost& h) { h.record.advanceState = nullptr; }, true, kStart,
     hostapi::kErrReportedToUser},

    // Rectangles of the 32-bit coordinates.
    {"the whole 32-bit plane",
     [](HostileHost& h) {
         h.UseBigDocument({kMin, kMin, kMax, kMax});
     },
     true, kPrepare, kBad},
    {"from 0 to the largest coordinates",
     [](HostileHost& h) {
         // Each side still fits in 32 bits, but the area is close to 2^62, and three bytes a pixel
         // take it past what a signed 64-bit number holds.
         h.UseBigDocument({0, 0, kMax, kMax});
     },
     true, kPrepare, kBad},
    {"taller than 32 bits count",
     [](HostileHost& h) {
         // Rectangles list top, left, bottom, right. The height is 1 - kMin = 2147483649, two more
         // than kMax.
         h.UseBigDocument({kMin, 0, 1, 64});
     },
     true, kPrepare, kBad},
    {"an inverted rectangle",
     [](HostileHost& h) {
         // Height is -48 and width -64. Their product is positive, so a test of the area alone
         // would miss the inversion; the sides need testing one by one.
         h.UseBigDocument({48, 64, 0, 0});
     },
     true, kPrepare, kBad},
    {"a row too wide for the buffer space",
     [](HostileHost& h) {
         // At three planes this single row takes 50331612 bytes.
         h.UseBigDocument({0, 0, 1, 16777204});
     },
     true, kPrepare, kBad},
    {"a column as tall as 32 bits count",
     [](HostileHost& h) {
         // The height is exactly kMax, so the subtraction is fine, but rounding it up or adding
         // one would overflow.
         h.UseBigDocument({0, 0, kMax, 1});
     },
     true, kPrepare, kBad},
    {"more tiles than a count holds",
     [](HostileHost& h) {
         h.UseBigDocument({0, 0, kMax, 16777000});
     },
     true, kPrepare, kBad},
    {"a small rectangle at the largest coordinates",
     [](HostileHost& h) {
         // An ordinary 48 by 64 area whose bottom and right are kMax itself, so a loop or sum that
         // steps one past the edge overflows. Size decides a refusal, not position.
         h.UseBigDocument({kMax - 48, kMax - 64, kMax, kMax});
     },
     true, kFinish, 0},
    {"a small rectangle at the smallest coordinates",
     [](HostileHost& h) {
         // The same area at the other end, where negating a coordinate or subtracting one from it
         // overflows.
         h.UseBigDocument({kMin, kMin, kMin + 48, kMin + 64});
     },
     true, kFinish, 0},
    {"a floating selection at the largest coordinates",
     [](HostileHost& h) {
         h.UseBigDocument({0, 0, 48, 64});
         // The document itself is harmless, so prepare passes and start refuses. From kMax - 10, a
         // height of 48 would end at kMax + 38.
         h.big.floatCoord32 = hostapi::Point32{kMax - 10, kMax - 10};
     },
     true, kStart, kBad},
    {"a floating selection beyond the 16-bit coordinates",
     [](HostileHost& h) {
         // The 16-bit counterpart: 32740 + 48 = 32788, beyond the 32767 a 16-bit coordinate can
         // hold.
         h.record.floatCoord = hostapi::Point16{32740, 32740};
     },
     true, kStart, kBad},

    // Row bytes.
    {"output rows a byte short", [](HostileHost& h) { h.outRowBytes = [](std::int32_t a) { return a - 1; }; }, true,
     kStart, kBad},
    {"output rows of 0 bytes", [](HostileHost& h) { h.outRowBytes = [](std::int32_t) { return 0; }; }, true, kStart,
     kBad},
    {"output rows of negative bytes", [](HostileHost& h) { h.outRowBytes = [](std::int32_t a) { return -a; }; }, true,
     kStart, kBad},
    // A host that sizes the source's rows for one plane (as a third-party one
    // does): the normal mode reads no source pixels, so the run goes on.
    {"input rows of a single plane where nothing reads them",
     [](HostileHost& h) { h.inRowBytes = [](std::int32_t a) { return a / 3; }; }, true, kFinish, 0},
    {"input rows a byte short under a partial mask",
     [](HostileHost& h) {
         // Without the mask, rows far shorter than this are accepted, as the row above shows; the
         // blend is what makes one missing byte fatal.
         PartialMask(h);
         h.inRowBytes = [](std::int32_t a) { return a - 1; };
     },
     true, kStart, kBad},
    {"mask rows a byte short",
     [](HostileHost& h) {
         PartialMask(h);
         h.maskRowBytes = [](std::int32_t a) { return a - 1; };
     },
     true, kStart, kBad},
    {"rows longer than their pixels under a partial mask",
     [](HostileHost& h) {
         PartialMask(h);
         // Thirteen spare bytes a row break code that steps by width times planes instead of by
         // the reported row bytes, and the odd count leaves rows unaligned.
         h.inRowBytes = h.outRowBytes = h.maskRowBytes = [](std::int32_t a) { return a + 13; };
     },
     true, kFinish, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Scenario. Without it, a failure would print the struct as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.what; }

class HostileHostRun : public ::testing::TestWithParam<Scenario> {};

TEST_P(HostileHostRun, EndsWithADocumentedResultInsideWhatTheHostHandedOver) {
    const Scenario& s = GetParam();
    SCOPED_TRACE(s.what);
    // Built anew for each scenario, so no handle, count or output carries over from one to the
    // next.
    HostileHost host(64, 48, 3);
    s.setUp(host);
    if (s.between != nullptr) {
        // Fatal on failure, because the repeat below means nothing without the handles a
        // successful first run leaves behind. Changes made by setUp are already in force during
        // this run.
        ASSERT_EQ(host.Run(true).result, 0);
        s.between(host);
        // Drops the first run's pixels; otherwise a refused repeat would seem to have drawn, and a
        // successful one could pass without drawing.
        host.ForgetOutput();
    }
    // Taken after the optional first run, which may itself have put a new descriptor in the
    // record.
    const hostapi::Handle hostsDescriptor = host.descriptors.descriptor;
    const HostileHost::Outcome outcome = host.Run(s.withParameters);
    EXPECT_EQ(outcome.selector, s.selector);
    EXPECT_EQ(outcome.result, s.result);
    EXPECT_TRUE(host.GuardsIntact()) << "written beyond a handle or buffer of the host's";
    EXPECT_EQ(host.unknownDisposals, 0);
    // A 32-bit sum that wrapped would show up here as a negative size, so both fields are checked
    // after refusals too.
    EXPECT_GE(host.record.maxSpace, 0);
    EXPECT_GE(host.record.bufferSpace, 0);
    // Branches on the expected result, not the actual one, so a wrong outcome is also measured
    // against what the scenario called for.
    if (s.result == 0) {
        EXPECT_TRUE(host.OutputWritten()) << "the run drew nothing";
        // The descriptor the module wrote replaces the host's, which is either
        // disposed through the host's own procedure or left to the host.
        if (host.written != nullptr) {
            // Reached only when the module wrote a descriptor; a host with missing procedures may
            // end a good run without one.
            EXPECT_EQ(host.descriptors.descriptor, host.written);
        }
    } else {
        EXPECT_FALSE(host.OutputWritten()) << "a refused run wrote pixels";
        EXPECT_TRUE(host.Live(hostsDescriptor)) << "a refused run replaced the host's descriptor";
    }
}

// Each scenario's description as a test name: its words capitalised and joined.
template <typename Row>
std::string ScenarioName(const ::testing::TestParamInfo<Row>& info) {
    // GoogleTest accepts only letters, digits and underscores in these names and wants them
    // unique. "a read table one entry short" becomes "AReadTableOneEntryShort".
    std::string name;
    bool capital = true;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        // The character functions are undefined for negative values, which a plain char may hold.
        const unsigned char u = static_cast<unsigned char>(*c);
        // Skipped without starting a new word, so "module's" gives "modules" and not "moduleS".
        if (*c == '\'') continue;
        if (std::isalnum(u) == 0) {
            capital = true;
            // Keeps the sign of a number: "-1 planes" becomes "Minus1Planes". The hyphen in
            // "32-bit" precedes a letter and merely separates words. Reading c[1] stays in bounds,
            // since at the last character it is the terminating zero.
            if (*c == '-' && std::isdigit(static_cast<unsigned char>(c[1])) != 0) name += "Minus";
            continue;
        }
        name += capital ? static_cast<char>(std::toupper(u)) : *c;
        capital = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileHostRun, ::testing::ValuesIn(kScenarios), ScenarioName<Scenario>);

// The editor's preview under the same host: the host's pixels of the view
// and the planet over them, in the view the settings hold (which the host
// keeps between runs, like everything in the parameters handle).
struct PreviewScenario {
    const char* what;
    // Takes the settings as well as the host, because zoom and pan live there.
    void (*setUp)(HostileHost& host, PlanetSettings& settings);
    std::int16_t result;
};

const PreviewScenario kPreviewScenarios[] = {
    {"a zoomed and panned view", [](HostileHost&, PlanetSettings& s) { s.PreviewZoom = 2, s.PanOffset[0] = 10; }, 0},
    {"input rows a byte short",
     [](HostileHost& h, PlanetSettings&) { h.inRowBytes = [](std::int32_t a) { return a - 1; }; }, kBad},
    {"a zoom the input rate cannot say", [](HostileHost&, PlanetSettings& s) { s.PreviewZoom = 40000; }, kBad},
    {"a pan beyond the 16-bit coordinates", [](HostileHost&, PlanetSettings& s) { s.PanOffset[0] = 40000; }, kBad},
    {"a pan beyond the 32-bit coordinates",
     [](HostileHost& h, PlanetSettings& s) {
         // Switching to the 32-bit document lifts the 16-bit limit that the previous row runs
         // into, so this pan has to fail on the 32-bit sum: kMax plus any positive offset
         // overflows.
         h.UseBigDocument({0, 0, 48, 64});
         s.PanOffset[0] = s.PanOffset[1] = kMax;
     },
     kBad},
};

void PrintTo(const PreviewScenario& s, std::ostream* os) { *os << s.what; }

class HostileHostPreview : public ::testing::TestWithParam<PreviewScenario> {};

// Calls the preview directly rather than through a run of selectors, so the body prepares by hand
// the settings and instance record that ShowPreview works on.
TEST_P(HostileHostPreview, EndsWithADocumentedResultInsideWhatTheHostHandedOver) {
    const PreviewScenario& s = GetParam();
    HostileHost host(64, 48, 3);
    host.record.displayPixels = HostileHost::Display;
    PlanetSettings settings{};
    // The rectangle, here and in the instance record, matches the host's document: 48 rows of 64
    // pixels.
    ResetTransientFields(settings, Rect32{0, 0, 48, 64});
    settings.HostPreviewEnabled = 1;
    InstanceRecord instance{};
    instance.FilterRect = Rect32{0, 0, 48, 64};
    // Comes after the defaults, so the scenario's zoom and pan are what the preview sees.
    s.setUp(host, settings);
    std::int16_t result = 0;
    {
        // ShowPreview takes neither record nor settings as arguments; the scope supplies them, and
        // must therefore also enclose FreePreview.
        const testing::FrameScope scope(host.record, settings, instance, result);
        hostapi::DisplaySurface surface{};
        // The 32 by 24 view is half the document in each direction.
        EXPECT_EQ(ShowPreview(&surface, 32, 24, true), s.result);
        // Runs after a refused preview as well, since the check above does not stop the test.
        FreePreview();
    }
    // Stands after the block so that writes made while freeing the preview and leaving the scope
    // are covered too.
    EXPECT_TRUE(host.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileHostPreview, ::testing::ValuesIn(kPreviewScenarios),
                         ScenarioName<PreviewScenario>);

}  // namespace
}  // namespace orbivane
