// Renders settings through the render driver into a buffer of output colours
// and words, as a pixel sink receives them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render/render_driver.h"
#include "settings/planet_settings.h"

namespace orbivane::testing {

struct Rendered {
    std::int32_t width = 0, height = 0;
    std::vector<float> colour;  // r, g, b, 1 per pixel
    std::vector<float> words;   // air opacity, disc coverage, 0, outside the map per pixel
    std::vector<int> order;     // job indices in the order they were handed back

    float At(std::int32_t x, std::int32_t y, int channel) const {
        return colour[static_cast<std::size_t>((y * width + x) * 4 + channel)];
    }
    float Coverage(std::int32_t x, std::int32_t y) const {
        return words[static_cast<std::size_t>((y * width + x) * 4 + 1)];
    }
};

struct RenderOptions {
    int bits = 8;
    int workers = 2;
    bool editableTransparency = false;
    CloudImageInput clouds;                             // a real-clouds image, or none
    double turnDegrees = 0.0, cloudDriftDegrees = 0.0;  // an animation frame
    std::int32_t cubeFace = 0;                          // a map's cube face, 1..6
    std::int32_t mapProjection = 0;                     // a map's projection (a MapProjection)
    std::int32_t graticuleDegrees = 0;                  // a map's graticule spacing
    bool smallTiles = false;                            // smaller tiles when there are fewer than workers
    bool shadeUnseenSurface = false;                    // the surface worked out where no colour shows it
};

inline PlanetSettings DefaultSettings(std::int32_t width, std::int32_t height) {
    PlanetSettings s{};
    ResetTransientFields(s, Rect32{0, 0, height, width});
    return s;
}

// Keeps the finished pixels of every tile as they are handed over: each row
// copied on its worker, each tile into the buffer on the calling thread.
class CellSink : public PixelSink {
public:
    explicit CellSink(Rendered& out) : out_(out) {}
    SinkNeeds Needs() const override { return SinkNeeds{sizeof(OutputCell), false}; }
    void ConvertRow(const FinishedTile& tile, std::int32_t y) const override {
        const Rect32& r = tile.imageRect;
        std::memcpy(tile.converted + static_cast<std::size_t>((y - r.top) * tile.Width()) * sizeof(OutputCell),
                    &tile.At(r.left, y), static_cast<std::size_t>(tile.Width()) * sizeof(OutputCell));
    }
    Status Commit(const FinishedTile& tile) override {
        out_.order.push_back(tile.jobIndex);
        const Rect32& r = tile.imageRect;
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                OutputCell c;
                std::memcpy(&c,
                            tile.converted + static_cast<std::size_t>((y - r.top) * tile.Width() + (x - r.left)) *
                                                 sizeof(OutputCell),
                            sizeof(OutputCell));
                for (int i = 0; i < 4; ++i) {
                    out_.colour[static_cast<std::size_t>((y * out_.width + x) * 4 + i)] = c.colour[i];
                    out_.words[static_cast<std::size_t>((y * out_.width + x) * 4 + i)] = c.words[i];
                }
            }
        return Status::Ok;
    }

private:
    Rendered& out_;
};

inline Rendered Render(PlanetSettings settings, std::int32_t width, std::int32_t height, RenderOptions options = {}) {
    setenv("ORBIVANE_WORKERS", std::to_string(options.workers).c_str(), 1);
    auto context = std::make_unique<RenderContext>();
    // The harness stands for a host: the mode comes from the settings' number.
    RenderRequest inputs;
    inputs.area = Rect32{0, 0, height, width};
    inputs.mode = OutputModeFromNumber(settings.OutputMode);
    inputs.bitsPerChannel = options.bits;
    inputs.editableTransparency = options.editableTransparency;
    inputs.clouds = options.clouds;
    inputs.turnDegrees = options.turnDegrees;
    inputs.cloudDriftDegrees = options.cloudDriftDegrees;
    inputs.cubeFace = options.cubeFace;
    inputs.mapProjection = options.mapProjection;
    inputs.graticuleDegrees = options.graticuleDegrees;
    inputs.smallTilesForWorkers = options.smallTiles;
    inputs.shadeUnseenSurface = options.shadeUnseenSurface;
    Rendered out;
    out.width = width;
    out.height = height;
    out.colour.assign(static_cast<std::size_t>(width * height * 4), -1.0f);
    out.words.assign(static_cast<std::size_t>(width * height * 4), -1.0f);
    CellSink sink(out);
    EXPECT_EQ(RenderPlanet(*context, settings, inputs, sink), Status::Ok);
    unsetenv("ORBIVANE_WORKERS");
    return out;
}

}  // namespace orbivane::testing
