// The calendar time now, in UTC, for dates written into exports.
#pragma once

#include <ctime>

namespace orbivane {

inline std::tm UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc;
}

}  // namespace orbivane
