// An image file's encoder fed the image's rows in order from the top, which
// it encodes on threads of its own while later rows are still on their way
// (PNG in bands, TIFF in strips).
#pragma once

#include <string>

#include "hosts/common/finished_rows.h"

namespace orbivane::cli {

class RowEncoder : public host::FinishedRows {
public:
    // Once every row was taken: the rest of the file; false with the reason.
    virtual bool Finish(std::string& error) = 0;
    // Why it failed, once Failed says so.
    virtual std::string Error() const = 0;
};

}  // namespace orbivane::cli
