// Renders settings through the render driver (set-up, tile jobs, shading) into
// a buffer of output colours and words, as the host output would receive them.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/job_dispatcher.h"
#include "render/set_up_render.h"
#include "render/shade_tile.h"
#include "settings/planet_settings.h"

namespace orbivane::testing {

struct Rendered {
    std::int32_t width = 0, height = 0;
    std::vector<float> colour;  // r, g, b, 1 per pixel
    std::vector<float> words;   // air opacity, disc coverage, 0, 0 per pixel
    std::vector<int> order;     // job indices in the order they were handed back

    float At(std::int32_t x, std::int32_t y, int channel) const {
        return colour[static_cast<std::size_t>((y * width + x) * 4 + channel)];
    }
    float Coverage(std::int32_t x, std::int32_t y) const { return words[static_cast<std::size_t>((y * width + x) * 4 + 1)]; }
};

struct RenderOptions {
    int bits = 8;
    int workers = 2;
    bool scrambleOrder = false;  // shade tiles after random pauses, so they finish in another order
    bool editableTransparency = false;
};

inline PlanetSettings DefaultSettings(std::int32_t width, std::int32_t height) {
    PlanetSettings s{};
    ResetTransientFields(s, Rect32{0, 0, height, width});
    return s;
}

struct HarnessState {
    Rendered* out;
    bool scramble;
    std::mt19937 random{7};
};

inline void HarnessShade(TileJob& job, void* user) {
    auto* state = static_cast<HarnessState*>(user);
    if (state->scramble) std::this_thread::sleep_for(std::chrono::milliseconds((job.plan.jobIndex * 7919) % 23));
    ShadeTile(job);
}

inline void HarnessFinish(TileJob& job, void* user) {
    auto* state = static_cast<HarnessState*>(user);
    Rendered& r = *state->out;
    const Rect32& t = job.plan.tileRect;
    r.order.push_back(job.plan.jobIndex);
    for (std::int32_t y = t.top; y < t.bottom; ++y)
        for (std::int32_t x = t.left; x < t.right; ++x) {
            const PixelCell* c = job.cells->At(x, y);
            for (int i = 0; i < 4; ++i) {
                r.colour[static_cast<std::size_t>((y * r.width + x) * 4 + i)] = c->v[kOutputColour + i];
                r.words[static_cast<std::size_t>((y * r.width + x) * 4 + i)] = c->v[kOutputWords + i];
            }
        }
}

inline Rendered Render(PlanetSettings settings, std::int32_t width, std::int32_t height, RenderOptions options = {}) {
    setenv("ORBIVANE_WORKERS", std::to_string(options.workers).c_str(), 1);
    auto context = std::make_unique<RenderContext>();
    context->filterRect = Rect32{0, 0, height, width};
    context->hostBitsPerChannel = options.bits;
    context->editableTransparency = options.editableTransparency;
    SetUpRender(*context, settings);
    Rendered out;
    out.width = width;
    out.height = height;
    out.colour.assign(static_cast<std::size_t>(width * height * 4), -1.0f);
    out.words.assign(static_cast<std::size_t>(width * height * 4), -1.0f);
    HarnessState state{&out, options.scrambleOrder};
    JobRequest request;
    request.jobCode = JOB_RENDER;
    request.context = context.get();
    request.settings = &settings;
    request.hooks.shadeTile = HarnessShade;
    request.hooks.finishTile = HarnessFinish;
    request.hooks.user = &state;
    RunJobs(request);
    unsetenv("ORBIVANE_WORKERS");
    return out;
}

}  // namespace orbivane::testing
