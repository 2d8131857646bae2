/*
 * Supplies the handle procedures a plug-in uses for memory that the host can later free. A handle
 * is the address of a small block's data pointer, so resizing may move the data while the handle
 * stays the same.
 */
#include "hosts/common/host_handles.h"

#include <cstdlib>
#include <cstring>

namespace orbivane::host {

using namespace hostapi;

namespace {
// Host handles: a block whose first member is the data pointer, so a Handle
// (a pointer to that member) leads back to the block.
struct HostHandle {
    char* data;
    std::int32_t size;
};

}  // namespace

extern "C" {
Handle HostNewHandle(std::int32_t size) {
    if (size < 0) return nullptr;
    auto* h = static_cast<HostHandle*>(std::malloc(sizeof(HostHandle)));
    if (!h) return nullptr;
    // The extra byte gives a handle of size 0 real storage too, so null means failure.
    h->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    if (!h->data) {
        std::free(h);
        return nullptr;
    }
    h->size = size;
    return &h->data;
}
void HostDisposeHandle(Handle h) {
    if (!h) return;
    auto* block = reinterpret_cast<HostHandle*>(h);
    std::free(block->data);
    std::free(block);
}
std::int32_t HostGetHandleSize(Handle h) { return h ? reinterpret_cast<HostHandle*>(h)->size : 0; }
OSErr HostSetHandleSize(Handle h, std::int32_t size) {
    if (!h || size < 0) return kNilHandleErr;
    auto* block = reinterpret_cast<HostHandle*>(h);
    char* grown = static_cast<char*>(std::realloc(block->data, static_cast<std::size_t>(size) + 1));
    // A failed realloc leaves the old data in place, and the handle stays valid at its old size.
    if (!grown) return kMemFullErr;
    // New bytes are zeroed as in a new handle: growing from 4 to 10 clears bytes 4 to 9.
    if (size > block->size) std::memset(grown + block->size, 0, static_cast<std::size_t>(size - block->size));
    block->data = grown;
    block->size = size;
    return kNoErr;
}
char* HostLockHandle(Handle h, Boolean) { return h ? *h : nullptr; }
void HostUnlockHandle(Handle) {}
void HostRecoverSpace(std::int32_t) {}

}  // extern "C"

HandleProcs HostHandleProcs() {
    // The dispose procedure fills two slots of the table.
    return HandleProcs{kHandleProcsVersion, kHandleProcsCount, HostNewHandle,    HostDisposeHandle, HostGetHandleSize,
                       HostSetHandleSize,   HostLockHandle,    HostUnlockHandle, HostRecoverSpace,  HostDisposeHandle};
}

}  // namespace orbivane::host
