// The host's handle procedures (version 1, at least 8 entries).
#pragma once

#include "hostapi/host_types.h"

namespace hostapi {

extern "C" {
using NewHandleProc = Handle (*)(std::int32_t size);
using DisposeHandleProc = void (*)(Handle h);
using GetHandleSizeProc = std::int32_t (*)(Handle h);
using SetHandleSizeProc = OSErr (*)(Handle h, std::int32_t newSize);
using LockHandleProc = char* (*)(Handle h, Boolean moveHigh);
using UnlockHandleProc = void (*)(Handle h);
using RecoverSpaceProc = void (*)(std::int32_t size);
using DisposeRegularHandleProc = void (*)(Handle h);
}

// Goes with the field order of HandleProcs below; a changed layout needs a different number.
constexpr std::int16_t kHandleProcsVersion = 1;
// Equals the number of function pointers in HandleProcs, the two leading integers not counted.
constexpr std::int16_t kHandleProcsCount = 8;

// Two 16-bit fields, then the pointers. Callers reach each entry by its offset, so reordering or
// removing one makes them call the wrong procedure.
struct HandleProcs {
    std::int16_t handleProcsVersion;
    std::int16_t numHandleProcs;
    NewHandleProc newProc;
    DisposeHandleProc disposeProc;
    GetHandleSizeProc getSizeProc;
    SetHandleSizeProc setSizeProc;
    LockHandleProc lockProc;
    UnlockHandleProc unlockProc;
    RecoverSpaceProc recoverSpaceProc;
    DisposeRegularHandleProc disposeRegularHandleProc;
};

}  // namespace hostapi
