// The one status type: what a function of the module reports. Ok (0) is
// success; the named codes are those of the filter interface, which hosts
// read, and the module's own. A host's error code passes through unchanged,
// so any 16-bit code converts to and from a Status.
#pragma once

#include <cstdint>

namespace orbivane {

enum class [[nodiscard]] Status : std::int16_t{
    Ok = 0,
    ReportedToUser = 1,   // the module has shown its own message
    WorkingImages = 999,  // the render's working memory could not be had
    JobFailed = 998,      // a render job ended by an unexpected error on its worker
    MemoryFull = -108,
    NilHandle = -109,
    UserCancelled = -128,
    MissingParameter = -1715,
    BadParameters = -30100,
};

constexpr bool IsOk(Status status) { return status == Status::Ok; }
constexpr std::int16_t StatusCode(Status status) { return static_cast<std::int16_t>(status); }
constexpr Status StatusFromCode(std::int32_t code) { return static_cast<Status>(static_cast<std::int16_t>(code)); }

}  // namespace orbivane
