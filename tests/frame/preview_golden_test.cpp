// Golden hashes of the editor's preview as the module draws it: the host's
// pixels at the view's zoom and pan with the planet over them, through the
// real preview path (source fetch, render, display), and of the editor's
// export renders. They share the golden table with the command-line renders.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/export_render.h"
#include "frame/plugin_globals.h"
#include "frame/preview.h"
#include "tests/frame/test_host.h"
#include "tests/support/golden_table.h"

namespace orbivane {
namespace {

// An 8-bit RGB host image served at the input rate the module asks for.
struct RateHost {
    static constexpr int kWidth = 300, kHeight = 200;
    static RateHost* current;
    hostapi::FilterRecord record{};
    std::vector<std::uint8_t> image, in, out, shown;

    RateHost() {
        image.resize(kWidth * kHeight * 3);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 613);
        record.imageMode = hostapi::kModeRGBColor;
        record.planes = 3;
        record.depth = 8;
        record.filterCase = hostapi::kFilterCaseFlatImageNoSelection;
        record.filterRect = hostapi::Rect16{0, 0, kHeight, kWidth};
        record.advanceState = Advance;
        record.displayPixels = Display;
        current = this;
    }

    static hostapi::OSErr Advance() {
        RateHost& h = *current;
        const hostapi::FilterRecord& r = h.record;
        const int rate = r.inputRate >> 16;
        const int w = r.inRect.right - r.inRect.left, hh = r.inRect.bottom - r.inRect.top;
        const int first = r.inLoPlane, planes = r.inHiPlane - r.inLoPlane + 1;
        h.in.assign(static_cast<std::size_t>(w * hh * planes), 0);
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = (r.inRect.left + x) * rate, sy = (r.inRect.top + y) * rate;
                if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
                for (int p = 0; p < planes; ++p)
                    h.in[static_cast<std::size_t>((y * w + x) * planes + p)] =
                        h.image[static_cast<std::size_t>((sy * kWidth + sx) * 3 + first + p)];
            }
        h.out = h.in;
        h.record.inData = h.in.data();
        h.record.outData = h.out.data();
        h.record.inRowBytes = h.record.outRowBytes = w * planes;
        return 0;
    }

    static hostapi::OSErr Display(const hostapi::PSPixelMap* map, const hostapi::Rect32* source, std::int32_t,
                                  std::int32_t, void*) {
        const std::size_t bytes = static_cast<std::size_t>(map->planeBytes) * 3;
        const auto* p = static_cast<const std::uint8_t*>(map->baseAddr);
        current->shown.assign(p, p + bytes);
        return source != nullptr ? 0 : -1;
    }
};
RateHost* RateHost::current = nullptr;

TEST(GoldenRenders, PreviewAndExportRendersMatchTheRecordedHashes) {
    RateHost host;
    PlanetSettings settings{};
    ResetSettings(settings);
    ResetTransientFields(settings, Rect32{0, 0, RateHost::kHeight, RateHost::kWidth});
    settings.Cities = 60;
    settings.HostPreviewEnabled = 1;
    InstanceRecord instance{};
    instance.FilterRect = Rect32{0, 0, RateHost::kHeight, RateHost::kWidth};
    std::int16_t result = 0;
    const testing::FrameScope scope(host.record, settings, instance, result);

    std::map<std::string, std::string> hashes;
    // Zoomed in three times with the view panned off the centre; then the fit view.
    settings.PreviewZoom = 3;
    settings.PanOffset[0] = 60;
    settings.PanOffset[1] = 30;
    auto* surface = reinterpret_cast<hostapi::DisplaySurface*>(&host);
    ASSERT_EQ(ShowPreview(surface, 64, 48, true), 0);
    hashes["preview-zoom3-pan"] = testing::PixelHash("64x48x3", host.shown.data(), host.shown.size());
    settings.PreviewZoom = 2;
    settings.PanOffset[0] = settings.PanOffset[1] = 0;
    ASSERT_EQ(ShowPreview(surface, 150, 100, true), 0);
    hashes["preview-zoom2"] = testing::PixelHash("150x100x3", host.shown.data(), host.shown.size());
    // The layered export's renders: the selection's size, and a whole planet at another.
    std::vector<std::uint8_t> rgba(ExportImageBytes(RateHost::kWidth, RateHost::kHeight, 16));
    ASSERT_EQ(RenderExportImage(ExportImageOver(rgba.data(), RateHost::kWidth, RateHost::kHeight, 16), 5, {}), 0);
    hashes["export-land-colour-16bit"] = testing::PixelHash("300x200x16", rgba.data(), rgba.size());
    std::vector<std::uint8_t> small(ExportImageBytes(96, 64, 8));
    ASSERT_EQ(RenderExportImage(ExportImageOver(small.data(), 96, 64, 8), 1, {}), 0);
    hashes["export-whole-planet"] = testing::PixelHash("96x64x8", small.data(), small.size());
    FreePreview();
    testing::CheckGoldenHashes(ORBIVANE_GOLDEN_TABLE, hashes);
}

}  // namespace
}  // namespace orbivane
