// The rows of a filter run's image as the host keeps them: the rows its
// requests are read from and its output is written to, and the rows it hands
// on, in order, once every pixel of them the filter was asked to render has
// been written (to an encoder, while later rows still render).
//
// A held image keeps every row in its data. A new canvas (every sample zero)
// need not be held: a row nothing wrote is read as zeros without being kept,
// a row written is kept until it is handed on, and then it is the receiver's.
// Handing a row on is a bet that the filter is done with it; a filter that
// comes back to it is still answered exactly: a held image's receiver is
// abandoned (the image is written anew from the data once the run is over),
// and a canvas takes its rows back from the receiver and is held from then on.
// A write that leaves a handed-on row as it was (a preview writing back what
// it read) changes nothing and costs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "hostapi/filter_record.h"
#include "hosts/common/finished_rows.h"
#include "hosts/common/host_image.h"

namespace orbivane::host {

class RunRows {
public:
    // Rows of the image for a run over the filter rectangle; finished (or
    // null) takes them as they are done. streamed: the image is a new canvas
    // whose data is empty and stays so unless the run comes back to a row
    // handed on.
    RunRows(HostImage& image, const hostapi::Rect32& filterRect, FinishedRows* finished, bool streamed);
    RunRows(const RunRows&) = delete;
    RunRows& operator=(const RunRows&) = delete;

    // Row y's samples to read (rows from y to y + band are read next, which
    // a lazily read image reads together); null when memory ran out.
    const std::uint8_t* ReadRow(std::int32_t y, std::int32_t band);
    // The rectangle's samples of planes lo..hi, rows of rowBytes from data
    // (the rectangle may reach beyond the image); false when memory ran out.
    bool Write(const hostapi::Rect32& r, int lo, int hi, const std::uint8_t* data, std::size_t rowBytes);
    // The run is over: every row not handed on yet goes now.
    void Finish();

    // Whether the receiver got every row as the image now is (else the
    // image's data holds it).
    bool Streamed() const;
    // Whether the receiver failed.
    bool Failed() const { return finished_ != nullptr && finished_->Failed(); }

private:
    enum class Row : std::uint8_t { kZero, kKept, kGoneZero, kGoneKept };

    bool Unchanged(std::int32_t y, const std::uint8_t* source, std::int32_t x0, std::int32_t x1, int lo, int n) const;
    bool Hold();
    void Cover(std::int32_t y0, std::int32_t y1, std::int32_t x0, std::int32_t x1);
    bool Complete(std::int32_t y) const;
    void HandOn();

    HostImage& image_;
    hostapi::Rect32 filter_;
    FinishedRows* finished_;
    bool streamed_;
    bool broken_ = false;    // the rows could not be taken back: nothing more is answered
    bool runOver_ = false;   // every row counts as done
    std::int32_t next_ = 0;  // the next row to hand on
    // A canvas's rows: their state and the kept ones' samples; the zeros of an unwritten row.
    std::vector<Row> state_;
    std::vector<std::shared_ptr<std::uint8_t[]>> kept_;
    std::shared_ptr<std::uint8_t[]> zeros_;
    // The columns of each row of the filter rectangle written so far (spans,
    // sorted and apart), and whether they cover the rectangle's width.
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> spans_;
    std::vector<char> covered_;
};

}  // namespace orbivane::host
