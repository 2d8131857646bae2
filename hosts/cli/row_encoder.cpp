/*
 * Gathers rows, taken strictly from the top down, into bands and passes each full band to the
 * derived encoder's Submit. The first failure is kept, and rows offered after it are ignored.
 * Finish waits for the queued jobs before End closes the file, while GiveBack ends the encoding
 * and returns the rows taken so far to an image.
 */
#include "hosts/cli/row_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace orbivane::cli {
namespace {

constexpr std::size_t kQueuedBytes = 32 << 20;  // rows waiting for the encoder, at most about

}  // namespace

RowEncoder::RowEncoder(const char* format, const host::HostImage& shape, int threads)
    : shape_(host::ShapeOf(shape)), rowBytes_(shape.RowBytes()), jobs_(threads, kQueuedBytes), format_(format) {}

// Locked because the encoder's jobs report failures too; a later reason never replaces the first.
void RowEncoder::Fail(const std::string& why, const std::string& where) {
    const std::lock_guard<std::mutex> lock(errorLock_);
    if (!failed_) error_ = std::string(format_) + " write failed" + where + " (" + why + ")";
    failed_ = true;
}

std::string RowEncoder::Error() const {
    const std::lock_guard<std::mutex> lock(errorLock_);
    return error_;
}

void RowEncoder::Take(std::int32_t y, RowRef row) {
    if (stopped_ || failed_) return;
    if (y != taken_) return Fail("row " + std::to_string(y) + " came out of order");
    ++taken_;
    try {
        pending_.push_back(std::move(row));
        // The last band may be short: 10 rows in bands of 4 give bands of 4, 4 and 2 rows, with
        // tops 0, 4 and 8.
        if (pending_.size() >= bandRows_ || taken_ == shape_.height) {
            std::vector<RowRef> band;
            band.swap(pending_);
            const std::int32_t top = top_;
            top_ += static_cast<std::int32_t>(band.size());
            Submit(std::move(band), top);
        }
    } catch (const std::bad_alloc&) {
        Fail("out of memory");
    }
    if (jobs_.Failed()) Fail("out of memory");
}

bool RowEncoder::GiveBack(host::HostImage& image, std::int32_t rows) {
    // Bands still queued must reach the file before ReadBack decodes it.
    jobs_.Wait();
    stopped_ = true;
    Stopped();
    if (failed_ || jobs_.Failed() || rows > taken_) return false;
    // Rows not yet in a band are still here; the others are read back from the file.
    for (std::int32_t y = top_; y < rows; ++y)
        std::memcpy(image.Sample(0, y, 0), pending_[static_cast<std::size_t>(y - top_)].get(), rowBytes_);
    pending_.clear();
    bool read = false;
    try {
        // With top_ 8 and rows 9, row 8 comes from pending_[0] and rows 0 to 7 from the file.
        read = ReadBack(image, std::min(rows, top_));
    } catch (const std::bad_alloc&) {
    }
    if (!read) Fail("the rows written could not be read back");
    return read;
}

void RowEncoder::Abandon() {
    jobs_.Stop();
    stopped_ = true;
    pending_.clear();
    Stopped();
}

bool RowEncoder::Finish(std::string& error) {
    if (!failed_ && !stopped_ && taken_ != shape_.height) Fail("not every row arrived");
    jobs_.Wait();
    if (jobs_.Failed()) Fail("out of memory");
    if (!failed_) End();
    if (failed_) return error = Error(), false;
    return true;
}

}  // namespace orbivane::cli
