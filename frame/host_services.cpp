/*
 * Answers the rest of the module's questions about the host by reading the current filter record
 * afresh on each call, so a changed record takes effect at once. Handle calls go to the host's
 * suite when it is complete enough and to the plain heap otherwise, and NewHandle notes what it
 * made so that HandleHolds can later judge sizes without the host. Rectangle getters and setters
 * pick the 32-bit or 16-bit field by the same test, which keeps a value set through one readable
 * through the other. The predicates combine image mode, depth and planes, and without a record the
 * accessors fall back to neutral values.
 */
#include "frame/host_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "frame/plugin_globals.h"

namespace orbivane {
namespace {

// Set when a null handle is disposed of; a later successful disposal does not clear it.
std::int16_t gHandleError = 0;

hostapi::FilterRecord* Record() { return CurrentFilterRecord; }

// Plain-heap handles for hosts without a usable handle suite: a block holding
// the pointer to the data block.
hostapi::Handle NewFallbackHandle(std::int32_t size) {
    // A size of 0 still yields a real handle: the extra byte keeps calloc from being asked for
    // nothing, where it may return null and look like a failure. The block starts zeroed.
    if (size < 0) return nullptr;
    auto h = static_cast<hostapi::Handle>(std::malloc(sizeof(char*)));
    if (h == nullptr) return nullptr;
    *h = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    if (*h == nullptr) {
        std::free(h);
        return nullptr;
    }
    return h;
}

// The handles this module made in this process, at the sizes it asked for: a
// host's size procedure need not know them (one answers 0 for every handle of
// its own suite), the module does. A handle counts as one of them while it
// still leads to the block it was made with: a host that disposed of one may
// hand over another at the same address.
struct MadeHandle {
    hostapi::Handle handle;
    // The block's address when the handle was made, compared with *h later to tell a reused handle
    // address from the original.
    const char* data;
    std::size_t size;
};
std::vector<MadeHandle>& MadeHandles() {
    static std::vector<MadeHandle> made;
    return made;
}
const MadeHandle* FindMadeHandle(hostapi::Handle h) {
    // The address is compared first, so h is dereferenced only when it equals a recorded handle.
    for (const MadeHandle& made : MadeHandles())
        if (made.handle == h && made.data == *h) return &made;
    return nullptr;
}
hostapi::Handle Remember(hostapi::Handle h, std::int32_t size) {
    if (h == nullptr) return h;
    std::vector<MadeHandle>& made = MadeHandles();
    // An older entry at the same address goes first. If the host reused both handle and block, the
    // search would otherwise stop at the old entry and report its size.
    made.erase(std::remove_if(made.begin(), made.end(), [h](const MadeHandle& m) { return m.handle == h; }),
               made.end());
    made.push_back(MadeHandle{h, *h, static_cast<std::size_t>(size)});
    return h;
}

using hostapi::From16;
using hostapi::To16;

std::int16_t Mode() { return Record() ? Record()->imageMode : 0; }

}  // namespace

// Lock and unlock procedures are not required here; LockHandle and UnlockHandle test for them
// separately.
bool HostHandleSuiteUsable() {
    const hostapi::FilterRecord* r = Record();
    if (r == nullptr || r->handleProcs == nullptr) return false;
    const hostapi::HandleProcs* p = r->handleProcs;
    return p->handleProcsVersion == hostapi::kHandleProcsVersion && p->numHandleProcs >= hostapi::kHandleProcsCount &&
           p->newProc && p->disposeProc && p->getSizeProc && p->setSizeProc;
}

hostapi::Handle NewHandle(std::int32_t size) {
    if (size < 0) return nullptr;
    if (HostHandleSuiteUsable()) return Remember(Record()->handleProcs->newProc(size), size);
    // A host without a usable suite still gets its records: from the plain heap,
    // which the fallback lock, unlock and dispose understand.
    return Remember(NewFallbackHandle(size), size);
}

char* LockHandle(hostapi::Handle h, bool moveHigh) {
    if (h == nullptr) return nullptr;
    if (HostHandleSuiteUsable() && Record()->handleProcs->lockProc)
        return Record()->handleProcs->lockProc(h, moveHigh ? 1 : 0);
    // Without a lock procedure the block is reached directly through the handle, which holds its
    // address.
    return *h;
}

void UnlockHandle(hostapi::Handle h) {
    if (h == nullptr) return;
    if (HostHandleSuiteUsable() && Record()->handleProcs->unlockProc) Record()->handleProcs->unlockProc(h);
}

void DisposeHandle(hostapi::Handle h) {
    if (h == nullptr) {
        gHandleError = hostapi::kNilHandleErr;
        return;
    }
    // The suite must be as usable now as when the handle was made, because this test alone decides
    // which allocator takes the memory back.
    if (HostHandleSuiteUsable()) {
        Record()->handleProcs->disposeProc(h);
        return;
    }
    // The data block goes first, since its address is stored in the block freed next.
    std::free(*h);
    std::free(h);
}

bool HandleHolds(hostapi::Handle h, std::size_t size) {
    if (h == nullptr) return false;
    // The module's own record comes before the host's answer. A handle made for 100 bytes holds
    // 100 but not 101, whatever the host reports.
    if (const MadeHandle* made = FindMadeHandle(h)) return made->size >= size;
    if (!HostHandleSuiteUsable()) return true;
    const std::int32_t held = Record()->handleProcs->getSizeProc(h);
    // A negative answer is refused before the cast, which would turn it into a huge size that
    // passes.
    return held >= 0 && static_cast<std::size_t>(held) >= size;
}

bool DisposeHostHandle(hostapi::Handle h) {
    const hostapi::FilterRecord* r = Record();
    if (h == nullptr || r == nullptr || r->handleProcs == nullptr) return false;
    // The dispose procedure is the table's second entry.
    const hostapi::HandleProcs* p = r->handleProcs;
    // A table of two entries is enough here, though HostHandleSuiteUsable would refuse it, because
    // nothing past the dispose entry is read.
    if (p->handleProcsVersion != hostapi::kHandleProcsVersion || p->numHandleProcs < 2 || p->disposeProc == nullptr)
        return false;
    p->disposeProc(h);
    return true;
}

std::int16_t HandleError() { return gHandleError; }

bool UsesBigDocument() {
    const hostapi::FilterRecord* r = Record();
    // The 32-bit structure being present is not enough; the flag in it must be set too.
    return r && r->bigDocumentData && r->bigDocumentData->PluginUsing32BitCoordinates;
}

Rect32 GetFilterRect() {
    if (!Record()) return Rect32{};
    return UsesBigDocument() ? Record()->bigDocumentData->filterRect32 : From16(Record()->filterRect);
}
Rect32 GetInRect() {
    if (!Record()) return Rect32{};
    return UsesBigDocument() ? Record()->bigDocumentData->inRect32 : From16(Record()->inRect);
}
Rect32 GetOutRect() {
    if (!Record()) return Rect32{};
    return UsesBigDocument() ? Record()->bigDocumentData->outRect32 : From16(Record()->outRect);
}
Rect32 GetMaskRect() {
    if (!Record()) return Rect32{};
    return UsesBigDocument() ? Record()->bigDocumentData->maskRect32 : From16(Record()->maskRect);
}
void SetInRect(const Rect32& r) {
    if (!Record()) return;
    if (UsesBigDocument())
        Record()->bigDocumentData->inRect32 = r;
    else
        Record()->inRect = To16(r);
}
void SetOutRect(const Rect32& r) {
    if (!Record()) return;
    if (UsesBigDocument())
        Record()->bigDocumentData->outRect32 = r;
    else
        Record()->outRect = To16(r);
}
void SetMaskRect(const Rect32& r) {
    if (!Record()) return;
    if (UsesBigDocument())
        Record()->bigDocumentData->maskRect32 = r;
    else
        Record()->maskRect = To16(r);
}
hostapi::Point32 GetFloatOrigin() {
    if (!Record()) return hostapi::Point32{0, 0};
    if (UsesBigDocument()) return Record()->bigDocumentData->floatCoord32;
    return hostapi::Point32{Record()->floatCoord.v, Record()->floatCoord.h};
}

bool IsGreyPixel() { return Record() && Record()->planes < 3; }
bool IsColourPixel() { return Record() && Record()->planes >= 3; }
bool IsGreyMode() {
    const std::int16_t m = Mode();
    return m == hostapi::kModeGrayScale || m == hostapi::kModeGray16 || m == hostapi::kModeGray32;
}
bool IsRgbMode() {
    const std::int16_t m = Mode();
    return m == hostapi::kModeRGBColor || m == hostapi::kModeRGB48 || m == hostapi::kModeRGB96;
}
bool IsMultichannel() { return Mode() == hostapi::kModeMultichannel; }
bool Is8Bit() {
    const std::int16_t m = Mode();
    return (m == hostapi::kModeGrayScale || m == hostapi::kModeRGBColor) && Record()->depth < 9;
}
bool Is16Bit() {
    const std::int16_t m = Mode();
    return (m == hostapi::kModeGray16 || m == hostapi::kModeRGB48) && Record()->depth == 16;
}
// A depth of 32 is enough by itself, whatever the image mode.
bool IsFloat() {
    const std::int16_t m = Mode();
    return m == hostapi::kModeRGB96 || m == hostapi::kModeGray32 || (Record() && Record()->depth == 32);
}
bool ModeMatchesDepth() {
    if (!Record()) return false;
    // Is8Bit and Is16Bit already weigh the depth, and whatever fits neither counts as 32. RGB48 at
    // depth 16 gives 16 against 16 and passes; RGB48 at depth 8 gives 32 against 8 and fails.
    const int modeBits = Is8Bit() ? 8 : (Is16Bit() ? 16 : 32);
    const int depth = Record()->depth < 9 ? 8 : Record()->depth;
    return modeBits == depth && Record()->planes >= 1;
}
bool HasEditableTransparency() {
    return Record() && (Record()->filterCase == hostapi::kFilterCaseEditableTransparencyNoSelection ||
                        Record()->filterCase == hostapi::kFilterCaseEditableTransparencyWithSelection);
}
bool HasAdvanceState() { return Record() && Record()->advanceState != nullptr; }

std::int16_t BaseMode(std::int16_t mode) { return hostapi::BaseMode(mode); }

namespace {
Colour4 ToColour(const hostapi::RGBColor& c) {
    // Only the high byte of a channel counts: 16384 becomes 64, then 64 / 255, about 0.251. Alpha
    // is always opaque.
    return Colour4{(c.red >> 8) / 255.0f, (c.green >> 8) / 255.0f, (c.blue >> 8) / 255.0f, 1.0f};
}
}  // namespace

// Without a record the foreground is black and the background white.
Colour4 ForegroundColour() { return Record() ? ToColour(Record()->foreground) : Colour4{0, 0, 0, 1}; }
Colour4 BackgroundColour() { return Record() ? ToColour(Record()->background) : Colour4{1, 1, 1, 1}; }

std::intptr_t OwnerWindow() {
    const hostapi::PlatformData* platform = nullptr;
    // The about record is consulted only when there is no filter record; a filter record without
    // platform data gives 0.
    if (Record() != nullptr)
        platform = Record()->platformData;
    else if (CurrentAboutRecord != nullptr)
        platform = CurrentAboutRecord->platformData;
    return platform != nullptr ? platform->hwnd : 0;
}

}  // namespace orbivane
