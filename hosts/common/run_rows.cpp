/*
 * Answers a filter's reads and writes row by row and passes finished rows to a receiver in order.
 * next_ divides the image: rows before it have been handed on, the others have not. Write compares
 * its samples with the first kind, copies into the second, notes the written columns with Cover
 * and lets HandOn advance next_. When a handed-on row must be read or changed after all, Hold
 * turns a canvas into a held image, while an image already held only drops its receiver. Finish
 * belongs after the last write, because it counts every remaining row as done.
 */
#include "hosts/common/run_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace orbivane::host {
namespace {

// Rows a lazily read image reads at a time when they are handed on.
constexpr std::int32_t kHandOnBand = 64;

std::shared_ptr<std::uint8_t[]> ZeroedRow(std::size_t bytes) {
    // The trailing parentheses zero the samples, and nothrow turns a failed allocation of them
    // into a null pointer, which the callers test.
    return std::shared_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]());
}

}  // namespace

RunRows::RunRows(HostImage& image, const hostapi::Rect32& filterRect, FinishedRows* finished, bool streamed)
    : image_(image), finished_(finished), streamed_(streamed && finished != nullptr) {
    filter_ =
        hostapi::Rect32{std::clamp(filterRect.top, 0, image.height), std::clamp(filterRect.left, 0, image.width),
                        std::clamp(filterRect.bottom, 0, image.height), std::clamp(filterRect.right, 0, image.width)};
    // An inverted rectangle becomes an empty one, so the row count below cannot be negative.
    if (filter_.bottom < filter_.top) filter_.bottom = filter_.top;
    if (finished_ == nullptr) return;
    const std::int32_t rows = filter_.bottom - filter_.top;
    try {
        spans_.resize(static_cast<std::size_t>(rows));
        // With no columns to render, every row counts as covered from the start.
        covered_.assign(static_cast<std::size_t>(rows), filter_.right <= filter_.left ? 1 : 0);
        if (streamed_) {
            state_.assign(static_cast<std::size_t>(image.height), Row::kZero);
            kept_.resize(static_cast<std::size_t>(image.height));
            zeros_ = ZeroedRow(image.RowBytes());
            broken_ = zeros_ == nullptr;
        }
    } catch (const std::bad_alloc&) {
        broken_ = true;
    }
}

const std::uint8_t* RunRows::ReadRow(std::int32_t y, std::int32_t band) {
    if (broken_) return nullptr;
    if (streamed_) {
        const Row state = state_[static_cast<std::size_t>(y)];
        // A row handed on as zeros can still be read from the shared zeros; only one handed on
        // with written samples forces the canvas to be held.
        if (state == Row::kZero || state == Row::kGoneZero) return zeros_.get();
        if (state == Row::kKept) return kept_[static_cast<std::size_t>(y)].get();
        // Once Hold succeeds the image's data is complete, so the read goes on below as for a held
        // image.
        if (!Hold()) return nullptr;
    }
    image_.EnsureRows(y, y + 1, band);
    return image_.Sample(0, y, 0);
}

bool RunRows::Unchanged(std::int32_t y, const std::uint8_t* source, std::int32_t x0, std::int32_t x1, int lo,
                        int n) const {
    const std::uint8_t* row = nullptr;
    // HandOn made sure this row was read before passing it on, so the data can be compared
    // directly.
    if (!streamed_)
        row = image_.Sample(0, y, 0);
    else if (state_[static_cast<std::size_t>(y)] == Row::kGoneZero)
        row = zeros_.get();
    else
        return false;  // what was handed on is the receiver's now
    const std::size_t sampleBytes = static_cast<std::size_t>(image_.SampleBytes());
    const std::size_t pixelBytes = static_cast<std::size_t>(n) * sampleBytes;
    const std::size_t planeBytes = static_cast<std::size_t>(image_.Planes()) * sampleBytes;
    // Pixel x0, then plane lo within it: for 16-bit RGBA, x0 = 10 and lo = 1 give 10 * 8 + 2 = 82
    // bytes.
    const std::uint8_t* at =
        row + static_cast<std::size_t>(x0) * planeBytes + static_cast<std::size_t>(lo) * sampleBytes;
    if (pixelBytes == planeBytes) return std::memcmp(at, source, static_cast<std::size_t>(x1 - x0) * pixelBytes) == 0;
    for (std::int32_t x = x0; x < x1; ++x, at += planeBytes, source += pixelBytes)
        if (std::memcmp(at, source, pixelBytes) != 0) return false;
    return true;
}

bool RunRows::Write(const hostapi::Rect32& r, int lo, int hi, const std::uint8_t* data, std::size_t rowBytes) {
    if (broken_) return false;
    const int n = hi - lo + 1;
    const std::int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, image_.width);
    const std::int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, image_.height);
    // A rectangle wholly outside the image, or an empty plane range, is a success with nothing to
    // do.
    if (n <= 0 || x1 <= x0 || y1 <= y0) return true;
    const std::size_t pixelBytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(image_.SampleBytes());
    // data begins at the unclipped corner of the rectangle. With r.left = -3, x0 is 0 and three
    // pixels of each source row are skipped.
    const auto source = [&](std::int32_t y) {
        return data + static_cast<std::size_t>(y - r.top) * rowBytes +
               static_cast<std::size_t>(x0 - r.left) * pixelBytes;
    };
    // A row handed on that this write changes was not done: its receiver cannot have it.
    for (std::int32_t y = y0; finished_ != nullptr && y < std::min(y1, next_); ++y) {
        if (Unchanged(y, source(y), x0, x1, lo, n)) continue;
        if (streamed_) {
            // Hold clears finished_ and streamed_, which ends this loop and sends the rest of the
            // write to the image's data.
            if (!Hold()) return false;
        } else {
            // Abandon has to return before any sample is copied: the receiver holds borrowed
            // pointers into the data this write is about to change.
            finished_->Abandon();
            finished_ = nullptr;
        }
    }
    // The planes lo..hi of a pixel lie side by side; with every plane, so does a whole run of pixels.
    const bool wholePixels = n == image_.Planes();
    // This comes before the copying, since a lazy read of these rows afterwards would overwrite
    // the new samples.
    if (!streamed_) {
        // Rows written whole need nothing of the host's; others keep its samples beside the written ones.
        if (wholePixels && x0 == 0 && x1 == image_.width)
            image_.MarkRowsWritten(y0, y1);
        else
            image_.EnsureRows(y0, y1);
    }
    const std::size_t copied = static_cast<std::size_t>(x1 - x0) * pixelBytes;
    for (std::int32_t y = y0; y < y1; ++y) {
        // Rows handed on are as this write would leave them (a receiver may be reading them).
        if (finished_ != nullptr && y < next_) continue;
        std::uint8_t* row = nullptr;
        if (streamed_) {
            std::shared_ptr<std::uint8_t[]>& kept = kept_[static_cast<std::size_t>(y)];
            if (kept == nullptr) {
                // The row starts as zeros, so the columns and planes this write leaves out still
                // read as an unwritten canvas.
                kept = ZeroedRow(image_.RowBytes());
                if (kept == nullptr) return false;
                state_[static_cast<std::size_t>(y)] = Row::kKept;
            }
            row = kept.get();
        } else {
            row = image_.Sample(0, y, 0);
        }
        const std::size_t planeBytes =
            static_cast<std::size_t>(image_.Planes()) * static_cast<std::size_t>(image_.SampleBytes());
        std::uint8_t* at = row + static_cast<std::size_t>(x0) * planeBytes +
                           static_cast<std::size_t>(lo) * static_cast<std::size_t>(image_.SampleBytes());
        const std::uint8_t* src = source(y);
        if (wholePixels) {
            std::memcpy(at, src, copied);
            continue;
        }
        for (std::int32_t x = x0; x < x1; ++x, at += planeBytes, src += pixelBytes) std::memcpy(at, src, pixelBytes);
    }
    // Only whole pixels count towards a row's being done: a filter that writes
    // plane by plane has its rows handed on when the run is over.
    if (wholePixels && finished_ != nullptr) {
        try {
            Cover(y0, y1, x0, x1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        HandOn();
    }
    return true;
}

void RunRows::Cover(std::int32_t y0, std::int32_t y1, std::int32_t x0, std::int32_t x1) {
    x0 = std::max(x0, filter_.left);
    x1 = std::min(x1, filter_.right);
    if (x1 <= x0) return;
    for (std::int32_t y = std::max(y0, filter_.top); y < std::min(y1, filter_.bottom); ++y) {
        const auto i = static_cast<std::size_t>(y - filter_.top);
        if (covered_[i]) continue;
        // Insert the span and merge it with those it touches.
        auto& spans = spans_[i];
        std::int32_t a = x0, b = x1;
        // Finds the first span that ends at or after a; the earlier ones end short of it and
        // cannot touch.
        auto first = std::lower_bound(
            spans.begin(), spans.end(), a,
            [](const std::pair<std::int32_t, std::int32_t>& s, std::int32_t v) { return s.second < v; });
        auto last = first;
        while (last != spans.end() && last->first <= b) {
            a = std::min(a, last->first);
            b = std::max(b, last->second);
            ++last;
        }
        first = spans.erase(first, last);
        spans.insert(first, {a, b});
        if (spans.size() == 1 && spans[0].first <= filter_.left && spans[0].second >= filter_.right) {
            covered_[i] = 1;
            // The swap frees the list's memory, which clear would keep; covered_ alone answers for
            // the row from now on.
            std::vector<std::pair<std::int32_t, std::int32_t>>().swap(spans);
        }
    }
}

// Rows outside the filter rectangle need no write. For rows 100..200 of 300, the first 100 go at
// the first HandOn and the last 100 right after row 199.
bool RunRows::Complete(std::int32_t y) const {
    if (runOver_ || y < filter_.top || y >= filter_.bottom) return true;
    return covered_[static_cast<std::size_t>(y - filter_.top)] != 0;
}

void RunRows::HandOn() {
    while (finished_ != nullptr && !broken_ && next_ < image_.height && Complete(next_)) {
        // next_ stays where it is when the receiver has failed, so Streamed cannot report success.
        if (finished_->Failed()) return;
        const std::int32_t y = next_;
        if (streamed_) {
            Row& state = state_[static_cast<std::size_t>(y)];
            if (state == Row::kKept) {
                // The move gives up this object's reference, so the row's memory lives only as
                // long as the receiver needs it.
                finished_->Take(y, std::move(kept_[static_cast<std::size_t>(y)]));
                state = Row::kGoneKept;
            } else {
                // All unwritten rows share this one buffer, which works because neither side
                // writes to it.
                finished_->Take(y, zeros_);
                state = Row::kGoneZero;
            }
        } else {
            image_.EnsureRows(y, y + 1, kHandOnBand);
            // The row stays the image's: the receiver only looks at it.
            finished_->Take(y, BorrowedRow(image_.Sample(0, y, 0)));
        }
        next_ = y + 1;
    }
}

void RunRows::Finish() {
    runOver_ = true;
    HandOn();
}

bool RunRows::Streamed() const {
    return finished_ != nullptr && !broken_ && next_ == image_.height && !finished_->Failed();
}

// The run came back to a row a canvas handed on: the canvas is held from now on.
bool RunRows::Hold() {
    std::string error;
    // Set first and cleared only at the end, so a failure on the way leaves later reads null and
    // later writes false.
    broken_ = true;
    // The new data is all zero, so rows that were never written need no copying.
    if (!AllocateImage(image_, error)) return false;
    for (std::int32_t y = 0; y < image_.height; ++y) {
        if (state_[static_cast<std::size_t>(y)] != Row::kKept) continue;
        std::memcpy(image_.Sample(0, y, 0), kept_[static_cast<std::size_t>(y)].get(), image_.RowBytes());
        // Each row is released once copied, so the rows and the full image overlap in memory as
        // little as possible.
        kept_[static_cast<std::size_t>(y)].reset();
    }
    // Kept rows all lie at next_ or beyond, so the rows given back do not overwrite them.
    if (!finished_->GiveBack(image_, next_)) return false;
    finished_ = nullptr;
    streamed_ = false;
    std::vector<Row>().swap(state_);
    std::vector<std::shared_ptr<std::uint8_t[]>>().swap(kept_);
    zeros_.reset();
    broken_ = false;
    return true;
}

}  // namespace orbivane::host
