#include "editor/square_thumbnail.h"

#include <algorithm>
#include <cmath>

namespace orbivane::editor {
namespace {

// The taps of one output pixel: the first source pixel and the weights of
// that pixel and the ones after it, summing to 1.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// A triangle filter as wide as one output pixel in the source (at least one
// source pixel), centred on the output pixel's centre; the taps falling
// outside the source are dropped and the rest renormalised.
std::vector<Taps> TapsFor(int from, int to) {
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    const double radius = std::max(1.0, step);
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * step;
        const int first = std::max(0, static_cast<int>(std::floor(centre - radius)));
        const int last = std::min(from - 1, static_cast<int>(std::ceil(centre + radius)));
        Taps& t = taps[static_cast<std::size_t>(i)];
        t.first = first;
        double total = 0;
        for (int j = first; j <= last; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs(j + 0.5 - centre) / radius);
            t.weights.push_back(static_cast<float>(w));
            total += w;
        }
        for (float& w : t.weights) w = static_cast<float>(w / total);
    }
    return taps;
}

}  // namespace

std::vector<std::uint8_t> ScaleBgraSquareToRgb(const std::uint8_t* bgra, std::ptrdiff_t stride, int x, int y, int side,
                                               int to) {
    if (bgra == nullptr || side <= 0 || to <= 0) return {};
    const std::vector<Taps> taps = TapsFor(side, to);
    // Across first: side rows of `to` RGB pixels, as floats.
    std::vector<float> across(static_cast<std::size_t>(side) * static_cast<std::size_t>(to) * 3);
    for (int row = 0; row < side; ++row) {
        const std::uint8_t* line = bgra + (y + row) * stride + static_cast<std::ptrdiff_t>(x) * 4;
        float* out = &across[static_cast<std::size_t>(row) * static_cast<std::size_t>(to) * 3];
        for (int i = 0; i < to; ++i) {
            const Taps& t = taps[static_cast<std::size_t>(i)];
            float r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const std::uint8_t* p = line + (t.first + static_cast<int>(k)) * 4;
                b += t.weights[k] * p[0];
                g += t.weights[k] * p[1];
                r += t.weights[k] * p[2];
            }
            out[i * 3] = r;
            out[i * 3 + 1] = g;
            out[i * 3 + 2] = b;
        }
    }
    // Then down.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(to) * static_cast<std::size_t>(to) * 3);
    const std::size_t rowFloats = static_cast<std::size_t>(to) * 3;
    for (int j = 0; j < to; ++j) {
        const Taps& t = taps[static_cast<std::size_t>(j)];
        std::uint8_t* out = &rgb[static_cast<std::size_t>(j) * rowFloats];
        for (std::size_t c = 0; c < rowFloats; ++c) {
            float v = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                v += t.weights[k] * across[(static_cast<std::size_t>(t.first) + k) * rowFloats + c];
            out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return rgb;
}

}  // namespace orbivane::editor
