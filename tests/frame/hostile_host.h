// An in-process host that hands the module odd records: handles of any size
// from an allocator of its own, pixel buffers of any row bytes, tables with
// missing procedures, 32-bit rectangles anywhere. Everything it hands over is
// fenced by guard bytes, so that a write beyond it shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "frame/instance_record.h"
#include "hostapi/filter_record.h"
#include "tests/frame/test_host.h"

namespace orbivane::testing {

// Bytes with guards on both sides that must stay as they were filled.
class GuardedBytes {
public:
    static constexpr std::size_t kGuard = 32 * 1024;  // wider than the module's largest record
    static constexpr std::uint8_t kGuardByte = 0xA5;

    // Bytes the module only reads need no guards: an allocation of their size
    // alone lets the address sanitizer see every read beyond them.
    GuardedBytes(std::size_t size, std::uint8_t fill, bool guarded = true)
        : size_(size), guard_(guarded ? kGuard : 0), bytes_(new std::uint8_t[size + 2 * guard_]) {
        std::memset(bytes_.get(), kGuardByte, guard_);
        std::memset(bytes_.get() + guard_, fill, size);
        std::memset(bytes_.get() + guard_ + size, kGuardByte, guard_);
    }
    std::uint8_t* Data() { return bytes_.get() + guard_; }
    std::size_t Size() const { return size_; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < guard_; ++i)
            if (bytes_[i] != kGuardByte || bytes_[guard_ + size_ + i] != kGuardByte) return false;
        return true;
    }
    bool AllEqual(std::uint8_t fill) const {
        for (std::size_t i = 0; i < size_; ++i)
            if (bytes_[guard_ + i] != fill) return false;
        return true;
    }

private:
    std::size_t size_;
    std::size_t guard_;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

class HostileHost {
public:
    static constexpr std::uint8_t kPixelFill = 77;

    // A width x height image of `planes` 8-bit samples, RGB for three or more.
    HostileHost(std::int32_t width, std::int32_t height, std::int16_t planes) {
        TestHost::PrivateTempFolder();
        record.planes = planes;
        record.imageMode = planes >= 3 ? hostapi::kModeRGBColor : hostapi::kModeGrayScale;
        record.depth = 8;
        record.imageSize = hostapi::Point16{static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
        record.filterRect = hostapi::Rect16{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
        record.filterCase = hostapi::kFilterCaseFlatImageNoSelection;
        record.maxSpace = 100000000;
        record.advanceState = Advance;
        record.inputRate = record.maskRate = 1 << 16;
        handleProcs = hostapi::HandleProcs{hostapi::kHandleProcsVersion,
                                           hostapi::kHandleProcsCount,
                                           New,
                                           Dispose,
                                           Size,
                                           SetSize,
                                           Lock,
                                           Unlock,
                                           nullptr,
                                           Dispose};
        record.handleProcs = &handleProcs;
        read = hostapi::ReadDescriptorProcs{0,
                                            hostapi::kReadDescriptorProcsCount,
                                            OpenRead,
                                            CloseRead,
                                            GetKey,
                                            GetInteger,
                                            GetFloat,
                                            GetUnitFloat,
                                            GetBoolean,
                                            GetHandle,
                                            GetHandle,
                                            GetOSType,
                                            GetOSType,
                                            GetReference,
                                            GetObject,
                                            GetCount,
                                            GetString,
                                            GetPinnedInteger,
                                            GetPinnedFloat,
                                            GetPinnedUnitFloat};
        write = hostapi::WriteDescriptorProcs{0,
                                              hostapi::kWriteDescriptorProcsCount,
                                              OpenWrite,
                                              CloseWrite,
                                              PutInteger,
                                              PutFloat,
                                              PutUnitFloat,
                                              PutBoolean,
                                              PutHandle,
                                              PutHandle,
                                              PutEnumerated,
                                              PutOSType,
                                              PutReference,
                                              PutObject,
                                              PutCount,
                                              PutString,
                                              PutOSType,
                                              PutObject};
        descriptors.descriptorParametersVersion = 0;
        descriptors.playInfo = hostapi::kPlayDontDisplay;
        descriptors.readDescriptorProcs = &read;
        descriptors.writeDescriptorProcs = &write;
        record.descriptorParameters = &descriptors;
        current = this;
        descriptors.descriptor = New(8);
    }

    ~HostileHost() {
        // Handles the module made without the host's procedures come from the plain heap.
        for (hostapi::Handle h : {record.parameters, reinterpret_cast<hostapi::Handle>(dataSlot)}) {
            if (h == nullptr || handles_.count(h) != 0) continue;
            std::free(*h);
            std::free(h);
        }
        if (current == this) current = nullptr;
    }
    HostileHost(const HostileHost&) = delete;
    HostileHost& operator=(const HostileHost&) = delete;

    // Switches to 32-bit coordinates with this filter rectangle.
    void UseBigDocument(const hostapi::Rect32& filter) {
        big.PluginUsing32BitCoordinates = 1;
        big.filterRect32 = filter;
        big.imageSize32 = hostapi::Point32{filter.bottom, filter.right};
        record.bigDocumentData = &big;
    }

    // A handle of `size` bytes from the host's allocator, zero-filled; the
    // host's size procedure reports `reported`.
    hostapi::Handle MakeHandle(std::int32_t size, std::int32_t reported) {
        current = this;
        const hostapi::Handle h = New(size);
        handles_.at(h)->reported = reported;
        return h;
    }

    // Puts a zero-filled block of `size` bytes behind an existing handle (the
    // host's memory manager reusing a handle's address).
    void Replace(hostapi::Handle h, std::int32_t size) {
        Block& block = *handles_.at(h);
        guardsOfReleased_ = guardsOfReleased_ && block.bytes.GuardsIntact();
        block.bytes = GuardedBytes(static_cast<std::size_t>(size), 0);
        block.data = reinterpret_cast<char*>(block.bytes.Data());
        block.reported = size;
    }
    // What the buffers of the runs so far were written with is forgotten.
    void ForgetOutput() {
        ReleaseBuffers();
        outputOfReleased_ = false;
    }

    struct Outcome {
        std::int16_t selector = 0;  // the selector that ended the run
        std::int16_t result = 0;
    };

    // The selector sequence of a run (parameters only when asked for); the
    // editor is never shown. Stops at the first result other than 0.
    Outcome Run(bool withParameters) {
        if (withParameters) {
            if (const std::int16_t r = Call(hostapi::kSelectorParameters)) return {hostapi::kSelectorParameters, r};
            reinterpret_cast<InstanceRecord*>(*reinterpret_cast<hostapi::Handle>(dataSlot))->ShowDialog = 0;
        }
        for (const std::int16_t selector :
             {hostapi::kSelectorPrepare, hostapi::kSelectorStart, hostapi::kSelectorContinue, hostapi::kSelectorFinish})
            if (const std::int16_t r = Call(selector)) return {selector, r};
        return {hostapi::kSelectorFinish, 0};
    }

    std::int16_t Call(std::int16_t selector) {
        current = this;
        std::int16_t result = 0;
        PluginMain(selector, &record, &dataSlot, &result);
        return result;
    }

    // Every guard of every handle and buffer the host handed over is intact.
    bool GuardsIntact() {
        ReleaseBuffers();
        for (const auto& [h, block] : handles_)
            if (!block->bytes.GuardsIntact()) return false;
        return guardsOfReleased_;
    }
    // Some output buffer came back holding other pixels than the host's.
    bool OutputWritten() {
        ReleaseBuffers();
        return outputOfReleased_;
    }
    bool Live(hostapi::Handle h) const { return handles_.count(h) != 0; }

    // A display-pixels service that shows nothing.
    static hostapi::OSErr Display(const hostapi::PSPixelMap*, const hostapi::Rect32*, std::int32_t, std::int32_t,
                                  void*) {
        return 0;
    }

    hostapi::FilterRecord record{};
    hostapi::HandleProcs handleProcs{};
    hostapi::BigDocumentData big{};
    hostapi::ReadDescriptorProcs read{};
    hostapi::WriteDescriptorProcs write{};
    hostapi::PIDescriptorParameters descriptors{};
    std::intptr_t dataSlot = 0;

    // What the host states as row bytes for the row bytes the module's rectangle asks for (null: those).
    using RowBytesRule = std::int32_t (*)(std::int32_t asked);
    RowBytesRule inRowBytes = nullptr, outRowBytes = nullptr, maskRowBytes = nullptr;
    std::uint8_t maskValue = 255;  // every mask sample
    bool sizesUnknown = false;     // the size procedure answers 0 for every handle
    int advanceCalls = 0;
    int unknownDisposals = 0;  // handles disposed that the host never made
    int disposals = 0;
    hostapi::Handle written = nullptr;  // the descriptor the module wrote last
    // The descriptor's items: keys with integer values.
    std::vector<std::pair<hostapi::DescriptorKeyID, std::int32_t>> integers;

private:
    // A handle points at `data`, which is not where any allocation starts, so
    // that freeing a handle with the plain heap's free() is caught.
    struct Block {
        std::uint64_t tag = 0x686f7374696c65;
        char* data = nullptr;
        GuardedBytes bytes;
        std::int32_t reported = 0;
        explicit Block(std::int32_t size) : bytes(static_cast<std::size_t>(size), 0), reported(size) {
            data = reinterpret_cast<char*>(bytes.Data());
        }
    };

    static HostileHost* current;
    std::map<hostapi::Handle, std::unique_ptr<Block>> handles_;
    // The buffers of the last advanceState; the guards of earlier ones, checked as they went.
    std::vector<std::unique_ptr<GuardedBytes>> buffers_;
    std::vector<const GuardedBytes*> outputs_;
    bool guardsOfReleased_ = true;
    bool outputOfReleased_ = false;

    static hostapi::Handle New(std::int32_t size) {
        if (size < 0) return nullptr;
        auto block = std::make_unique<Block>(size);
        const hostapi::Handle h = &block->data;
        current->handles_[h] = std::move(block);
        return h;
    }
    static void Dispose(hostapi::Handle h) {
        HostileHost& host = *current;
        ++host.disposals;
        const auto it = host.handles_.find(h);
        if (it == host.handles_.end()) {
            ++host.unknownDisposals;
            return;
        }
        host.guardsOfReleased_ = host.guardsOfReleased_ && it->second->bytes.GuardsIntact();
        host.handles_.erase(it);
    }
    static std::int32_t Size(hostapi::Handle h) {
        const auto it = current->handles_.find(h);
        return it == current->handles_.end() || current->sizesUnknown ? 0 : it->second->reported;
    }
    static hostapi::OSErr SetSize(hostapi::Handle, std::int32_t) { return hostapi::kMemFullErr; }
    static char* Lock(hostapi::Handle h, hostapi::Boolean) { return *h; }
    static void Unlock(hostapi::Handle) {}

    // A rectangle the module asked for, in the coordinates it uses.
    hostapi::Rect32 Asked(const hostapi::Rect16& small, const hostapi::Rect32& large) const {
        return record.bigDocumentData && big.PluginUsing32BitCoordinates ? large : hostapi::From16(small);
    }

    // The buffers of the last call go; their guards and whether they were written are kept.
    void ReleaseBuffers() {
        for (const auto& buffer : buffers_) guardsOfReleased_ = guardsOfReleased_ && buffer->GuardsIntact();
        for (const GuardedBytes* out : outputs_) outputOfReleased_ = outputOfReleased_ || !out->AllEqual(kPixelFill);
        buffers_.clear();
        outputs_.clear();
    }

    // A buffer of the rectangle's pixels of `samples` bytes, as many rows as it
    // has, each as long as the host states; null for an empty rectangle.
    // False when the host would not hold so much.
    bool Buffer(const hostapi::Rect32& r, std::int64_t samples, RowBytesRule rule, std::uint8_t fill, bool output,
                void*& data, std::int32_t& rowBytes) {
        const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
        const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
        data = nullptr;
        rowBytes = 0;
        if (w <= 0 || h <= 0 || samples <= 0) return true;
        if (w * samples > (std::int64_t{1} << 24) || h > (std::int64_t{1} << 16)) return false;
        const auto asked = static_cast<std::int32_t>(w * samples);
        rowBytes = rule ? rule(asked) : asked;
        const std::size_t size = rowBytes > 0 ? static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h) : 0;
        buffers_.push_back(std::make_unique<GuardedBytes>(size, fill, output));
        if (output) outputs_.push_back(buffers_.back().get());
        data = buffers_.back()->Data();
        return true;
    }

    static hostapi::OSErr Advance() {
        HostileHost& host = *current;
        hostapi::FilterRecord& r = host.record;
        ++host.advanceCalls;
        host.ReleaseBuffers();
        r.inData = r.outData = r.maskData = nullptr;
        if (r.inLoPlane < 0 || r.outLoPlane < 0 || r.inHiPlane >= r.planes || r.outHiPlane >= r.planes)
            return hostapi::kFilterBadParameters;
        const std::int64_t inPlanes = r.inHiPlane - r.inLoPlane + 1;
        const std::int64_t outPlanes = r.outHiPlane - r.outLoPlane + 1;
        // The record is packed: its pointer fields are set from locals.
        void* in = nullptr;
        void* out = nullptr;
        void* mask = nullptr;
        std::int32_t inRowBytes = 0, outRowBytes = 0, maskRowBytes = 0;
        bool held = host.Buffer(host.Asked(r.inRect, host.big.inRect32), inPlanes, host.inRowBytes, kPixelFill, false,
                                in, inRowBytes);
        held = held && host.Buffer(host.Asked(r.outRect, host.big.outRect32), outPlanes, host.outRowBytes, kPixelFill,
                                   true, out, outRowBytes);
        if (r.haveMask)
            held = held && host.Buffer(host.Asked(r.maskRect, host.big.maskRect32), 1, host.maskRowBytes,
                                       host.maskValue, false, mask, maskRowBytes);
        r.inData = in;
        r.outData = out;
        r.maskData = mask;
        r.inRowBytes = inRowBytes;
        r.outRowBytes = outRowBytes;
        r.maskRowBytes = maskRowBytes;
        return held ? hostapi::kNoErr : hostapi::kMemFullErr;
    }

    // A complete descriptor suite; the descriptor holds the integers of `integers`.
    struct Token {
        std::size_t next = 0;  // the item getKey gives next
    };
    static Token token;
    static hostapi::PIReadDescriptor OpenRead(hostapi::PIDescriptorHandle, const hostapi::DescriptorKeyID*) {
        token.next = 0;
        return reinterpret_cast<hostapi::PIReadDescriptor>(&token);
    }
    static hostapi::OSErr CloseRead(hostapi::PIReadDescriptor) { return 0; }
    static hostapi::Boolean GetKey(hostapi::PIReadDescriptor, hostapi::DescriptorKeyID* key, hostapi::DescType* type,
                                   std::int32_t*) {
        if (token.next >= current->integers.size()) return 0;
        *key = current->integers[token.next++].first;
        *type = hostapi::kTypeInteger;
        return 1;
    }
    static hostapi::OSErr GetInteger(hostapi::PIReadDescriptor, std::int32_t* value) {
        if (token.next == 0 || token.next > current->integers.size()) return hostapi::kErrMissingParameter;
        *value = current->integers[token.next - 1].second;
        return 0;
    }
    static hostapi::OSErr GetFloat(hostapi::PIReadDescriptor, double*) { return hostapi::kErrMissingParameter; }
    static hostapi::OSErr GetUnitFloat(hostapi::PIReadDescriptor, hostapi::DescType*, double*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::OSErr GetBoolean(hostapi::PIReadDescriptor, hostapi::Boolean*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::OSErr GetHandle(hostapi::PIReadDescriptor, hostapi::Handle*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::OSErr GetOSType(hostapi::PIReadDescriptor, hostapi::DescType*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::OSErr GetReference(hostapi::PIReadDescriptor, void*) { return hostapi::kErrMissingParameter; }
    static hostapi::OSErr GetObject(hostapi::PIReadDescriptor, hostapi::DescType*, hostapi::PIDescriptorHandle*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::OSErr GetCount(hostapi::PIReadDescriptor, std::uint32_t*) { return hostapi::kErrMissingParameter; }
    static hostapi::OSErr GetString(hostapi::PIReadDescriptor, unsigned char*) { return hostapi::kErrMissingParameter; }
    static hostapi::OSErr GetPinnedInteger(hostapi::PIReadDescriptor, std::int32_t, std::int32_t, std::int32_t*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::OSErr GetPinnedFloat(hostapi::PIReadDescriptor, const double*, const double*, double*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::OSErr GetPinnedUnitFloat(hostapi::PIReadDescriptor, const double*, const double*,
                                             hostapi::DescType*, double*) {
        return hostapi::kErrMissingParameter;
    }
    static hostapi::PIWriteDescriptor OpenWrite() { return reinterpret_cast<hostapi::PIWriteDescriptor>(&token); }
    static hostapi::OSErr CloseWrite(hostapi::PIWriteDescriptor, hostapi::PIDescriptorHandle* fresh) {
        *fresh = current->written = New(8);
        return 0;
    }
    static hostapi::OSErr PutInteger(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, std::int32_t) { return 0; }
    static hostapi::OSErr PutFloat(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, const double*) { return 0; }
    static hostapi::OSErr PutUnitFloat(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, hostapi::DescType,
                                       const double*) {
        return 0;
    }
    static hostapi::OSErr PutBoolean(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, hostapi::Boolean) {
        return 0;
    }
    static hostapi::OSErr PutHandle(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, hostapi::Handle) { return 0; }
    static hostapi::OSErr PutEnumerated(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, hostapi::DescType,
                                        hostapi::DescEnum) {
        return 0;
    }
    static hostapi::OSErr PutOSType(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, hostapi::DescType) {
        return 0;
    }
    static hostapi::OSErr PutReference(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, const void*) { return 0; }
    static hostapi::OSErr PutObject(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, hostapi::DescType,
                                    hostapi::PIDescriptorHandle) {
        return 0;
    }
    static hostapi::OSErr PutCount(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, std::uint32_t) { return 0; }
    static hostapi::OSErr PutString(hostapi::PIWriteDescriptor, hostapi::DescriptorKeyID, const unsigned char*) {
        return 0;
    }
};

inline HostileHost* HostileHost::current = nullptr;
inline HostileHost::Token HostileHost::token;

}  // namespace orbivane::testing
