// A small in-process host for the frame's tests: a filter record over an
// interleaved 8-bit image, counting handle locks and unlocks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "frame/instance_record.h"
#include "frame/plugin_globals.h"
#include "hostapi/filter_record.h"
#include "render/render_context.h"
#include "tests/support/working_folders.h"

// Drives PluginMain over an image held in memory. A test adjusts the record, then sends single
// selectors through Call or a whole sequence through Run. While the filter works it calls Advance,
// which first writes the previous rectangle back and then lends out a copy of the next one; the
// last rectangle is written back by Run. The callbacks take no host argument, so they find theirs
// through a static pointer that Call sets, which allows one active host at a time. FrameScope
// instead points the frame's globals at records the test owns.
extern "C" void PluginMain(std::int16_t selector, void* filterRecord, std::intptr_t* dataSlot, std::int16_t* result);

namespace orbivane::testing {

struct TestHost {
    hostapi::FilterRecord record{};
    hostapi::HandleProcs procs{};
    std::intptr_t dataSlot = 0;
    std::int32_t width, height, planes;
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> in, out;
    // The rectangle whose output has not been written back to the image yet; empty when there is
    // none.
    hostapi::Rect16 pending{0, 0, 0, 0};

    int advanceCalls = 0;
    int failAfter = -1;  // advanceState fails from this call on (-1: never)

    static TestHost* current;
    static int locks;
    static int unlocks;

    // Every test process keeps its cache files in a folder of its own.
    static void PrivateTempFolder() {
        // mkdtemp writes the final name over the X's, so this must be a writable array, and a
        // static one because the exit handler, which captures nothing, reads it again.
        static char pattern[] = "/tmp/orbivane-test-XXXXXX";
        static const bool done = [] {
            const char* dir = mkdtemp(pattern);
            if (dir == nullptr) return false;
            orbivane::testing::UseWorkingFolders(dir);
            std::atexit([] { std::filesystem::remove_all(pattern); });
            return true;
        }();
        (void)done;
    }

    TestHost(std::int32_t w, std::int32_t h, std::int16_t p, bool handleSuite = true) : width(w), height(h), planes(p) {
        PrivateTempFolder();
        // Every sample starts at 77, so a test can tell whether the filter wrote to the image.
        image.assign(static_cast<std::size_t>(w * h * p), 77);
        procs = hostapi::HandleProcs{1, 8, New, Dispose, Size, SetSize, Lock, Unlock, nullptr, Dispose};
        record.handleProcs = handleSuite ? &procs : nullptr;
        record.planes = p;
        record.filterRect = hostapi::Rect16{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
        record.imageMode = p >= 3 ? hostapi::kModeRGBColor : hostapi::kModeGrayScale;
        record.depth = 8;
        record.maxSpace = 100000000;
        record.advanceState = Advance;
        record.filterCase = hostapi::kFilterCaseFlatImageNoSelection;
        record.inputRate = record.maskRate = 1 << 16;
        // The counters belong to the class, not to one host: constructing a second host also
        // clears what the first one counted.
        locks = unlocks = 0;
    }

    bool showEditor = false;

    std::int16_t Call(std::int16_t selector, std::int16_t initial = 0) {
        current = this;
        // The caller chooses the starting result, which shows whether a selector wrote one: 1234
        // in and 1234 out means it was left alone.
        std::int16_t result = initial;
        PluginMain(selector, &record, &dataSlot, &result);
        return result;
    }

    // With parameters, the filter asks for its editor; unless showEditor is set,
    // this host stands for a user who presses OK in it at once.
    std::int16_t Run(bool withParameters = true) {
        if (withParameters) {
            if (const std::int16_t r = Call(hostapi::kSelectorParameters)) return r;
            if (!showEditor)
                reinterpret_cast<InstanceRecord*>(*reinterpret_cast<hostapi::Handle>(dataSlot))->ShowDialog = 0;
        }
        if (const std::int16_t r = Call(hostapi::kSelectorPrepare)) return r;
        const std::int16_t r = Call(hostapi::kSelectorStart);
        // Done before the result is checked, because no further Advance comes to write the last
        // rectangle back, and what a failing start had already drawn belongs in the image too.
        Commit();
        if (r) return r;
        Call(hostapi::kSelectorContinue);
        return Call(hostapi::kSelectorFinish);
    }

    void Commit() {
        // The lent buffer is packed to the rectangle's width, the image to its own. With width 64,
        // 3 planes and a rectangle 20 wide at left 10, top 5, pixel (12, 6) moves from (1 * 20 +
        // 2) * 3 = 66 to (6 * 64 + 12) * 3 = 1188.
        const hostapi::Rect16 r = pending;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                for (int p = 0; p < planes; ++p)
                    image[static_cast<std::size_t>((y * width + x) * planes + p)] =
                        out[static_cast<std::size_t>(((y - r.top) * (r.right - r.left) + (x - r.left)) * planes + p)];
        pending = hostapi::Rect16{0, 0, 0, 0};
    }

    static hostapi::OSErr Advance() {
        TestHost& h = *current;
        h.Commit();
        // Calls are counted only when failAfter is set. With failAfter = 2 two calls succeed and
        // the third fails, after the rectangle before it has been written back.
        if (h.failAfter >= 0 && h.advanceCalls++ >= h.failAfter) return -9999;
        const hostapi::Rect16 r = h.record.outRect;
        const int w = r.right - r.left, hh = r.bottom - r.top;
        if (w <= 0 || hh <= 0) return 0;
        h.in.assign(static_cast<std::size_t>(w * hh * h.planes), 0);
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < h.planes; ++p)
                    h.in[static_cast<std::size_t>((y * w + x) * h.planes + p)] =
                        h.image[static_cast<std::size_t>(((r.top + y) * h.width + r.left + x) * h.planes + p)];
        // Output starts as a copy of the input, so pixels the filter does not touch go back
        // unchanged. Both buffers are reused by the next call, so the pointers handed out hold
        // only until then.
        h.out = h.in;
        h.record.inData = h.in.data();
        h.record.outData = h.out.data();
        h.record.inRowBytes = h.record.outRowBytes = w * h.planes;
        h.pending = r;
        return 0;
    }

    ~TestHost() {
        const auto release = [this](hostapi::Handle handle) {
            if (!handle) return;
            std::free(*handle);
            std::free(handle);
        };
        release(record.parameters);
        release(reinterpret_cast<hostapi::Handle>(dataSlot));
    }

    // Handles as malloc'd pointer blocks, the same shape the module's fallback uses.
    static hostapi::Handle New(std::int32_t size) {
        // A handle is a pointer cell aimed at a zeroed block. The 8 extra bytes keep the block
        // from being empty when size is 0.
        auto h = static_cast<hostapi::Handle>(std::malloc(sizeof(char*)));
        *h = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 8, 1));
        return h;
    }
    static void Dispose(hostapi::Handle h) {
        std::free(*h);
        std::free(h);
    }
    static std::int32_t Size(hostapi::Handle) { return 0; }
    static hostapi::OSErr SetSize(hostapi::Handle, std::int32_t) { return 0; }
    static char* Lock(hostapi::Handle h, hostapi::Boolean) {
        ++locks;
        return *h;
    }
    static void Unlock(hostapi::Handle) { ++unlocks; }
};

// The frame's process-wide pointers aimed at a test's records for a scope,
// cleared after it (the instance's render context freed).
class FrameScope {
public:
    FrameScope(hostapi::FilterRecord& record, PlanetSettings& settings, InstanceRecord& instance, std::int16_t& result)
        : instance_(instance) {
        CurrentFilterRecord = &record;
        Settings = &settings;
        Instance = &instance;
        ResultSlot = &result;
    }
    ~FrameScope() {
        // The instance is held by reference and must outlive this scope. Clearing the pointer
        // after the delete keeps a later owner from freeing the context again.
        delete instance_.render;
        instance_.render = nullptr;
        CurrentFilterRecord = nullptr;
        Settings = nullptr;
        Instance = nullptr;
        ResultSlot = nullptr;
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    InstanceRecord& instance_;
};

// Inline definitions let several test sources include this header without defining the statics
// twice.
inline TestHost* TestHost::current = nullptr;
inline int TestHost::locks = 0;
inline int TestHost::unlocks = 0;

}  // namespace orbivane::testing
