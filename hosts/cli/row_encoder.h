// An image file's encoder fed the image's rows in order from the top: it
// gathers them in bands and encodes each band on threads of its own while
// later rows are still on their way, writing the bands in order (PNG in
// bands of filtered rows, TIFF in strips). The format's part is how a band
// is encoded and written, how the rows written are read back, and the end
// of the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/cli/ordered_jobs.h"
#include "hosts/common/finished_rows.h"
#include "hosts/common/host_image.h"

namespace orbivane::cli {

using RowRef = std::shared_ptr<const std::uint8_t[]>;

class RowEncoder : public host::FinishedRows {
public:
    void Take(std::int32_t y, RowRef row) final;
    bool Failed() const final { return failed_; }
    bool GiveBack(host::HostImage& image, std::int32_t rows) final;
    void Abandon() final;
    // Once every row was taken: the rest of the file; false with the reason.
    bool Finish(std::string& error);
    // Why it failed, once Failed says so.
    std::string Error() const;

protected:
    // `format` names it in messages ("PNG write failed (...)").
    RowEncoder(const char* format, const host::HostImage& shape, int threads);
    // Bands of this many rows (the last may have fewer).
    void SetBandRows(std::size_t rows) { bandRows_ = rows == 0 ? 1 : rows; }
    // The first failure is the one told: "FORMAT write failed" + where + " (" + why + ")".
    void Fail(const std::string& why, const std::string& where = "");
    // Stops the jobs: a format's destructor calls it before its own members go.
    void StopJobs() { jobs_.Stop(); }

    // A band of rows from `top`, to queue on jobs_ (which waits while the encoder is behind).
    virtual void Submit(std::vector<RowRef> rows, std::int32_t top) = 0;
    // The rows of the bands written (every one delivered), back from the file into the image.
    virtual bool ReadBack(host::HostImage& image, std::int32_t rows) = 0;
    // Every band written: what ends the file (Fail says what went wrong).
    virtual void End() = 0;
    // It takes nothing more: rows kept beyond the bands go.
    virtual void Stopped() {}

    const host::HostImage shape_;
    const std::size_t rowBytes_;
    OrderedJobs jobs_;

private:
    const char* format_;
    std::size_t bandRows_ = 1;
    std::vector<RowRef> pending_;  // rows taken and not yet in a band
    std::int32_t top_ = 0;         // the first pending row
    std::int32_t taken_ = 0;
    bool stopped_ = false;
    std::atomic<bool> failed_{false};
    mutable std::mutex errorLock_;
    std::string error_;
};

}  // namespace orbivane::cli
