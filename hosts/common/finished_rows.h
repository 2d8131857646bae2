// Where a run's rows go once they are finished, in order from the top: an
// image file's encoder, fed while later rows still render.
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/common/host_image.h"

namespace orbivane::host {

class FinishedRows {
public:
    virtual ~FinishedRows() = default;
    // Row y, the next one in order, its samples in the host's units. The
    // receiver keeps `row` as long as it needs it and never writes it.
    virtual void Take(std::int32_t y, std::shared_ptr<const std::uint8_t[]> row) = 0;
    // Whether it failed (then it takes nothing more, and the run should stop).
    virtual bool Failed() const = 0;
    // Rows 0 up to `rows`, as they were taken, into the image's data (sized
    // for the whole image); it takes nothing more. False when they cannot be had.
    virtual bool GiveBack(HostImage& image, std::int32_t rows) = 0;
    // What it was given is not the image after all: it stops, takes nothing
    // more, and lets go of every row it was given before this returns.
    virtual void Abandon() = 0;
};

// A row that stays its owner's (a held image's), to hand on.
inline std::shared_ptr<const std::uint8_t[]> BorrowedRow(const std::uint8_t* row) {
    return std::shared_ptr<const std::uint8_t[]>(std::shared_ptr<void>(), row);
}

}  // namespace orbivane::host
