// The host's handle procedures: a handle points at the first member (the data
// pointer) of a block that also records the size.
#pragma once

#include "hostapi/handle_procs.h"

namespace orbivane::host {

extern "C" {
hostapi::Handle HostNewHandle(std::int32_t size);
void HostDisposeHandle(hostapi::Handle h);
std::int32_t HostGetHandleSize(hostapi::Handle h);
hostapi::OSErr HostSetHandleSize(hostapi::Handle h, std::int32_t size);
char* HostLockHandle(hostapi::Handle h, hostapi::Boolean moveHigh);
void HostUnlockHandle(hostapi::Handle h);
void HostRecoverSpace(std::int32_t size);
}

// The table of all eight, version 1.
hostapi::HandleProcs HostHandleProcs();

}  // namespace orbivane::host
