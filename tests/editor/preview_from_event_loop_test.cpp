// The real renderer started from Qt's event loop, as the editor starts it when
// a control changes: its workers run beside Qt's own threads. Under the thread
// sanitizer this is the check that a render begun in a Qt slot is examined in
// full (the suppressions name only what Qt and GLib do among themselves).
#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <memory>
#include <vector>

#include "editor/preview_geometry.h"
#include "render/output/export_sink.h"
#include "render/render_driver.h"
#include "tests/editor/editor_test_hosts.h"

namespace orbivane::editor {
namespace {

TEST(PreviewFromTheEventLoop, EachChangeIsRenderedByTheRealRenderer) {
    setenv("ORBIVANE_WORKERS", "2", 1);
    PlanetSettings settings = Defaults();
    const auto context = std::make_unique<RenderContext>();
    int renders = 0, distinct = 0;
    std::vector<std::uint8_t> last;
    EditorHost host;
    host.previewPossible = true;
    host.selectionWidth = 640;
    host.selectionHeight = 480;
    host.showPreview = [&](hostapi::DisplaySurface* surface, int width, int height, bool planet) {
        if (!planet) return true;
        ExportImage image;
        std::vector<std::uint8_t> storage;
        if (!MakeExportImage(image, storage, width, height, 8)) return false;
        RenderRequest request;
        request.area = Rect32{0, 0, height, width};
        request.selectionWidth = host.selectionWidth;
        request.selectionHeight = host.selectionHeight;
        request.zoom = settings.PreviewZoom;
        ExportSink sink(image, request.area, request.mode);
        if (!IsOk(RenderPlanet(*context, settings, request, sink))) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = image.data + (static_cast<std::size_t>(y) * width + x) * 4;
                surface->pixels[y * surface->rowBytes / 4 + x] = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
            }
        ++renders;
        distinct += storage != last ? 1 : 0;
        last = storage;
        return true;
    };
    EditorDialog dialog(settings, host);
    const int opened = renders;
    // Three Dice presses, each from a timer's signal in the event loop.
    for (int i = 0; i < 3; ++i) QTimer::singleShot(10 * i, &dialog, [&dialog] { dialog.Command(kDiceButton); });
    for (int wait = 0; wait < 500 && renders < opened + 3; ++wait) QTest::qWait(10);
    EXPECT_EQ(renders, opened + 3);
    EXPECT_GE(distinct, 3) << "every Dice gives a planet of its own";
}

}  // namespace
}  // namespace orbivane::editor
