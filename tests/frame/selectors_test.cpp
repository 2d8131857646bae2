#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "frame/instance_record.h"
#include "settings/planet_settings.h"
#include "tests/frame/test_host.h"

namespace orbivane {
namespace {

using testing::TestHost;

PlanetSettings& SettingsOf(TestHost& host) { return *reinterpret_cast<PlanetSettings*>(*host.record.parameters); }
InstanceRecord& InstanceOf(TestHost& host) {
    return *reinterpret_cast<InstanceRecord*>(*reinterpret_cast<hostapi::Handle>(host.dataSlot));
}

TEST(Selectors, PrepareLowersMaxSpaceToTwoTilesOfAllPlanes) {
    struct Row {
        std::int32_t w, h;
        std::int16_t planes;
        bool mask;
        std::int32_t offered, expected;
    } rows[] = {
        {1000, 700, 3, false, 100000000, 393216},  // 2 x 3 x 256 x 256
        {100, 50, 4, true, 100000000, 50000},      // 2 x 5 x 100 x 50
        {100, 50, 4, true, 40000, 40000},          // never raised
    };
    for (const Row& row : rows) {
        TestHost host(row.w, row.h, row.planes);
        std::uint8_t maskByte = 255;
        if (row.mask) {
            host.record.maskData = &maskByte;
            host.record.haveMask = 1;
        }
        host.record.maxSpace = row.offered;
        ASSERT_EQ(host.Call(hostapi::kSelectorParameters), 0);
        ASSERT_EQ(host.Call(hostapi::kSelectorPrepare), 0);
        EXPECT_EQ(host.record.maxSpace, row.expected);
        EXPECT_EQ(host.record.bufferSpace, 1032 + 128 * (row.w + 4));
        EXPECT_EQ(SettingsOf(host).HalfWidth, row.w / 2);
        EXPECT_EQ(InstanceOf(host).FilterRect.right, row.w);
    }
}

TEST(Selectors, FullRunAndRepeatedRun) {
    TestHost host(64, 48, 3);
    EXPECT_EQ(host.Run(true), 0);
    EXPECT_EQ(InstanceOf(host).ShowDialog, 0);
    EXPECT_EQ(InstanceOf(host).FreshInvocation, 0);
    // Both handles are unlocked after every selector, also after continue, which locks nothing.
    EXPECT_EQ(host.unlocks, 10);
    EXPECT_EQ(host.locks, 8);
    // The repeated filter skips parameters: the records are reused and no dialog is asked for.
    SettingsOf(host).SeaLevel = 99;  // prepare resets the settings to their defaults
    EXPECT_EQ(host.Run(false), 0);
    EXPECT_EQ(InstanceOf(host).ShowDialog, 0);
    EXPECT_EQ(SettingsOf(host).SeaLevel, 50);
}

// A host that runs with another floating-point environment (flush-to-zero,
// denormals-are-zero, rounding toward zero, an exception unmasked) gets the
// render it gets with the default one, and its own environment back.
TEST(Selectors, TheHostsFloatingPointEnvironmentNeitherReachesThePixelsNorIsLost) {
    TestHost plain(96, 64, 3);
    ASSERT_EQ(plain.Run(true), 0);
    TestHost odd(96, 64, 3);
    const unsigned saved = _mm_getcsr();
    const unsigned hosts = (0x1F80u & ~0x0200u) | 0x8000u | 0x0040u | 0x6000u;  // divide-by-zero unmasked
    _mm_setcsr(hosts);
    const int result = odd.Run(true);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(after & ~0x3Fu, hosts) << "the host's control bits come back";
    EXPECT_TRUE(odd.image == plain.image) << "the host's environment changed the pixels";
}

TEST(Selectors, AnEditorWithoutADisplayEndsTheRunWithAMessage) {
    TestHost host(64, 48, 3);
    host.showEditor = true;
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host.Run(true), hostapi::kErrReportedToUser);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen"),
              std::string::npos);
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(Selectors, UnknownSelectorsLeaveTheResultAndUnlock) {
    TestHost host(32, 32, 3);
    ASSERT_EQ(host.Call(hostapi::kSelectorParameters), 0);
    for (const std::int16_t selector : {std::int16_t{6}, std::int16_t{7}, std::int16_t{-1}, std::int16_t{100}}) {
        TestHost::locks = TestHost::unlocks = 0;
        EXPECT_EQ(host.Call(selector, 1234), 1234) << selector;
        EXPECT_EQ(TestHost::unlocks, 2) << selector;
    }
}

TEST(Selectors, RefusalsEndTheRunWithResultOne) {
    {
        TestHost host(32, 32, 3);
        host.record.advanceState = nullptr;
        ASSERT_EQ(host.Call(hostapi::kSelectorParameters), 0);
        ASSERT_EQ(host.Call(hostapi::kSelectorPrepare), 0);
        EXPECT_EQ(host.Call(hostapi::kSelectorStart), 1);
    }
    {
        TestHost host(32, 32, 3);
        host.record.imageMode = hostapi::kModeMultichannel;
        ASSERT_EQ(host.Call(hostapi::kSelectorParameters), 0);
        ASSERT_EQ(host.Call(hostapi::kSelectorPrepare), 0);
        EXPECT_EQ(host.Call(hostapi::kSelectorStart), 1);
        for (std::uint8_t v : host.image) ASSERT_EQ(v, 77) << "pixels stay untouched";
        EXPECT_EQ(host.record.outRect.right, 0);
    }
}

TEST(Selectors, AModeThatDisagreesWithTheDepthIsRefusedUntouched) {
    // The canvas holds 8-bit samples; every mode and depth pair that implies another sample
    // size is refused before a pixel is read or written. (A depth of 32 means float samples
    // whatever the mode says, so those pairs agree.)
    struct Row {
        std::int16_t mode, depth;
    } rows[] = {{hostapi::kModeRGB96, 8},     {hostapi::kModeRGB48, 8},  {hostapi::kModeGray32, 8},
                {hostapi::kModeRGBColor, 16}, {hostapi::kModeGray16, 8}, {hostapi::kModeCMYKColor, 8}};
    for (const Row& row : rows) {
        TestHost host(16, 16, 3);
        host.record.imageMode = row.mode;
        host.record.depth = row.depth;
        ASSERT_EQ(host.Call(hostapi::kSelectorParameters), 0);
        ASSERT_EQ(host.Call(hostapi::kSelectorPrepare), 0);
        EXPECT_EQ(host.Call(hostapi::kSelectorStart), hostapi::kFilterBadParameters) << row.mode << "/" << row.depth;
        for (std::uint8_t v : host.image) ASSERT_EQ(v, 77) << "pixels stay untouched";
        EXPECT_EQ(host.record.outRect.right, 0);
    }
}

TEST(Selectors, MissingHandlesAndHostsWithoutHandleSuite) {
    TestHost host(32, 32, 3);
    // Start and finish need both records; without them the parameters are bad.
    EXPECT_EQ(host.Call(hostapi::kSelectorStart), hostapi::kFilterBadParameters);
    EXPECT_EQ(host.Call(hostapi::kSelectorFinish), hostapi::kFilterBadParameters);

    TestHost bare(40, 30, 3, false);
    EXPECT_EQ(bare.Run(true), 0);
    // A copy: the record is packed to 4, so the handle field itself may not be 8-byte aligned.
    const hostapi::Handle parameters = bare.record.parameters;
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(SettingsOf(bare).PlanetSize, 65);
    EXPECT_EQ(TestHost::locks, 0) << "the host's lock procedure is never used without a usable suite";

    TestHost oldSuite(40, 30, 3);
    oldSuite.procs.handleProcsVersion = 2;  // not version 1: not usable
    EXPECT_EQ(oldSuite.Run(true), 0);
    EXPECT_EQ(TestHost::locks, 0);
}

TEST(Selectors, AboutShowsTheBoxAndKeepsTheResult) {
    hostapi::AboutRecord about{};
    std::intptr_t slot = 0;
    std::int16_t result = 0;
    PluginMain(hostapi::kSelectorAbout, &about, &slot, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(slot, 0);
}

}  // namespace
}  // namespace orbivane
