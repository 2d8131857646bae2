/*
 * Keeps 32-bit pictures in memory DCs, resamples pixels between sizes, and caches the editor's
 * artwork at the window's scale for alpha blending. A draw asks the cache for a picture; on a miss
 * the artwork is resampled straight into a new surface, which later draws reuse until the scale
 * changes. Resampling is separable: weights are worked out once per axis, then applied along the
 * rows and after that down the columns. A surface owns its DC and bitmap together, so it is either
 * complete or empty.
 */
#include "editor/windows/gdi_pictures_windows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/windows/artwork_windows.h"

namespace orbivane::editor {
namespace {

// For each destination position along one axis: the source positions it
// covers and how much of each (the weights sum to 1).
struct Span {
    // Source index that weights[0] belongs to; weights[k] applies to first + k.
    int first = 0;
    std::vector<float> weights;
};

// Works in source coordinates, where pixel s covers s to s + 1. Shrinking 5 to 2 gives a step of
// 2.5: position 0 covers 0 to 2.5, overlaps 1, 1 and 0.5, and gets weights 0.4, 0.4 and 0.2. Both
// sizes must be above zero, which ResamplePixels checks first.
std::vector<Span> Spans(int source, int destination) {
    std::vector<Span> spans(static_cast<std::size_t>(destination));
    const double step = static_cast<double>(source) / destination;
    for (int d = 0; d < destination; ++d) {
        // Enlarging, a destination pixel takes the source pixel under its middle
        // and its neighbour in proportion; shrinking, the average of those it covers.
        double from = d * step, to = (d + 1) * step;
        // Enlarging 2 to 4 gives a step of 0.5: position 1 has its middle at 0.75, so it takes
        // 0.25 to 1.25, which is 0.75 of pixel 0 and 0.25 of pixel 1. At the edges the window is
        // cut off and the division by total makes up for it.
        if (step < 1.0) {
            const double middle = (d + 0.5) * step;
            from = std::max(0.0, middle - 0.5);
            to = std::min(static_cast<double>(source), middle + 0.5);
        }
        Span& span = spans[static_cast<std::size_t>(d)];
        span.first = static_cast<int>(std::floor(from));
        // The end is exclusive: a range ending at exactly 2.0 stops at pixel 1, one ending at 2.5
        // includes pixel 2. The limit keeps rounding from reaching past the source.
        const int last = std::min(source - 1, static_cast<int>(std::ceil(to)) - 1);
        double total = 0;
        for (int s = span.first; s <= last; ++s) {
            const double w = std::min(to, s + 1.0) - std::max(from, static_cast<double>(s));
            span.weights.push_back(static_cast<float>(std::max(0.0, w)));
            total += std::max(0.0, w);
        }
        // A range that came out empty still takes one source pixel whole, so total is not zero in
        // the division below.
        if (span.weights.empty()) span.weights.push_back(1.0f), total = 1.0;
        for (float& w : span.weights) w = static_cast<float>(w / total);
    }
    return spans;
}

}  // namespace

bool DibSurface::Resize(int width, int height) {
    // The same size keeps the surface and its pixels; any other size drops the old bitmap first,
    // so a failure leaves the surface empty rather than at its former size.
    if (width == width_ && height == height_ && bits_ != nullptr) return true;
    Release();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = dc_ != nullptr ? CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap_ == nullptr || bits == nullptr) {
        Release();
        return false;
    }
    // The DC's original bitmap is kept because Release must put it back before deleting ours.
    old_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void DibSurface::Release() {
    // The order matters: GDI does not delete a bitmap that is still selected into a DC, so ours is
    // swapped out first. Partly built surfaces come here too, hence the check on each handle.
    if (dc_ != nullptr && old_ != nullptr) SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
}

// Strides count pixels, not bytes. The four channels are averaged alike, alpha included, which is
// right for premultiplied colours: a transparent pixel adds no colour of its own.
void ResamplePixels(const std::uint32_t* source, int sourceStride, int sourceWidth, int sourceHeight,
                    std::uint32_t* destination, int destinationStride, int width, int height) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return;
    // Equal sizes need no weights; rows are copied one by one because the strides may differ.
    if (sourceWidth == width && sourceHeight == height) {
        for (int y = 0; y < height; ++y)
            std::copy_n(source + static_cast<std::ptrdiff_t>(y) * sourceStride, width,
                        destination + static_cast<std::ptrdiff_t>(y) * destinationStride);
        return;
    }
    const std::vector<Span> across = Spans(sourceWidth, width), down = Spans(sourceHeight, height);
    // Rows first: every source row resampled to the destination's width, four channels.
    std::vector<float> rows(static_cast<std::size_t>(sourceHeight) * static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint32_t* row = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        float* out = &rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4];
        for (int x = 0; x < width; ++x) {
            const Span& span = across[static_cast<std::size_t>(x)];
            float sum[4] = {};
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const std::uint32_t p = row[span.first + static_cast<int>(k)];
                // Channel c is the byte at bit 8 * c: blue, green, red, then alpha.
                for (int c = 0; c < 4; ++c) sum[c] += span.weights[k] * static_cast<float>((p >> (8 * c)) & 0xFF);
            }
            std::copy_n(sum, 4, out + static_cast<std::size_t>(x) * 4);
        }
    }
    // Then the columns: each output row mixes the intermediate rows its span covers. Values stay
    // in floats until here, so rounding happens once.
    for (int y = 0; y < height; ++y) {
        const Span& span = down[static_cast<std::size_t>(y)];
        std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
        for (int x = 0; x < width; ++x) {
            float sum[4] = {};
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const float* p =
                    &rows[(static_cast<std::size_t>(span.first) + k) * static_cast<std::size_t>(width) * 4 +
                          static_cast<std::size_t>(x) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += span.weights[k] * p[c];
            }
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= static_cast<std::uint32_t>(std::clamp(std::lround(sum[c]), 0L, 255L)) << (8 * c);
            out[x] = pixel;
        }
    }
}

void PictureCache::SetScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    // Destroys the surfaces, so pointers handed out by Picture are no longer valid after a change
    // of scale.
    pictures_.clear();
}

const DibSurface* PictureCache::Picture(int id, int side) {
    // A stored entry may be null: an id without artwork, or a surface that failed, is remembered
    // and not tried again until the scale changes.
    if (auto it = pictures_.find({id, side}); it != pictures_.end()) return it->second.get();
    // The finer artwork for a dense screen, resampled to the size the window draws it.
    const int artworkScale = scale_ > 1.0 ? 2 : 1;
    // The artwork's size is divided by artworkScale below to get window pixels: at scale 1.5,
    // artwork 48 wide from the double set counts as 24 and becomes 36 device pixels.
    const ArtworkPixels* artwork = WindowsArtwork(id, artworkScale);
    std::unique_ptr<DibSurface> picture;
    if (artwork != nullptr && artwork->width > 0 && artwork->height > 0) {
        const int width = side > 0 ? side : std::max(1, ToDevice(artwork->width / artworkScale, scale_));
        const int height = side > 0 ? side : std::max(1, ToDevice(artwork->height / artworkScale, scale_));
        picture = std::make_unique<DibSurface>();
        if (picture->Resize(width, height))
            ResamplePixels(artwork->pixels.data(), artwork->width, artwork->width, artwork->height, picture->Pixels(),
                           width, width, height);
        else
            picture.reset();
    }
    return pictures_.emplace(std::make_pair(id, side), std::move(picture)).first->second.get();
}

bool PictureCache::Draw(HDC dc, int id, int x, int y, BYTE alpha) {
    const DibSurface* picture = Picture(id);
    if (picture == nullptr) return false;
    // AC_SRC_ALPHA expects premultiplied pixels; alpha then fades the whole picture on top of
    // that.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    return GdiAlphaBlend(dc, ToDevice(x, scale_), ToDevice(y, scale_), picture->Width(), picture->Height(),
                         picture->Dc(), 0, 0, picture->Width(), picture->Height(), blend) != FALSE;
}

}  // namespace orbivane::editor
