// The floating-point environment the pixel path is written for: round to
// nearest, subnormals kept (no flush-to-zero, no denormals-are-zero) and every
// exception masked. A host may call the module with another one set; each of
// our threads sets this one while it computes and gives back what it found.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define ORBIVANE_HAVE_MXCSR 1
#else
#include <cfenv>
#endif

namespace orbivane {

class ScopedFloatingPointEnvironment {
public:
#ifdef ORBIVANE_HAVE_MXCSR
    // The SSE control word: all six exceptions masked, round to nearest, no FTZ or DAZ, no flags raised.
    static constexpr unsigned kPixelPathControl = 0x1F80u;
    ScopedFloatingPointEnvironment() : saved_(_mm_getcsr()) { _mm_setcsr(kPixelPathControl); }
    ~ScopedFloatingPointEnvironment() { _mm_setcsr(saved_); }
#else
    ScopedFloatingPointEnvironment() : saved_(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~ScopedFloatingPointEnvironment() { std::fesetround(saved_); }
#endif
    ScopedFloatingPointEnvironment(const ScopedFloatingPointEnvironment&) = delete;
    ScopedFloatingPointEnvironment& operator=(const ScopedFloatingPointEnvironment&) = delete;

private:
#ifdef ORBIVANE_HAVE_MXCSR
    unsigned saved_;
#else
    int saved_;
#endif
};

}  // namespace orbivane
