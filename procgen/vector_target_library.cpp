// Highway's run-time choice of instruction sets for the modules that link no
// Highway library: the Windows builds (Debian packages none for mingw-w64) and
// the Linux module, which would otherwise load one and pay for its timer's
// calibration (some milliseconds before every render). The functions of
// targets.h and base.h that the module calls, as Highway 1.0.3's library
// defines them, with the processor read by procgen/vector_target_detection.
// The tests' hook that replaces the processor's sets is left out: only the
// Linux tests, against the library, hold each set to the scalar code.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <hwy/targets.h>

#include "procgen/vector_target_detection.h"

namespace hwy {
namespace {

std::atomic<std::int64_t> enabledTargets{-1};  // all but those DisableTargets named
constinit ChosenTarget chosenTarget;

}  // namespace

std::int64_t SupportedTargets() {
    static const std::int64_t detected = orbivane::VectorTargetsFor(orbivane::ReadProcessorWords());
    const std::int64_t targets = detected & enabledTargets.load();
    return targets != 0 ? targets : HWY_STATIC_TARGET;
}

void DisableTargets(std::int64_t disabledTargets) {
    enabledTargets.store(~disabledTargets);
    chosenTarget.DeInit();  // the next dispatch chooses again
}

ChosenTarget& GetChosenTarget() { return chosenTarget; }

void Abort(const char* file, int line, const char* format, ...) {
    char message[2000];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "Abort at %s:%d: %s\n", file, line, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace hwy
