// The command-line host's side of a filter run: the filter record built from
// an image, the handle procedures, advanceState and progress, and the
// selector sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/filter_record.h"
#include "hosts/common/finished_rows.h"
#include "hosts/common/host_image.h"
#include "hosts/common/plugin_module.h"
#include "hosts/common/run_rows.h"

namespace orbivane::host {

struct HostOptions {
    hostapi::Rect32 selection{0, 0, 0, 0};  // empty: the whole image
    std::vector<std::uint8_t> mask;         // 8-bit, image size; empty: no mask
    std::int16_t imageModeOverride = -1;    // present the image in another mode
    bool advanceState = true;               // offer advanceState
    bool handleSuite = true;                // offer the handle procedures
    bool displayPixels = true;              // offer the display-pixels service (the editor's preview)
    bool colourPicker = true;               // offer the colour services where the system has a colour dialog
    bool progress = false;                  // draw a progress bar on standard error
    std::function<void(std::int32_t done, std::int32_t total)> onProgress;  // the host's own progress display
    bool runParameters = true;  // false repeats the filter (no parameters selector)
    hostapi::OSType hostSig = hostapi::MakeOSType("OBVH");
    hostapi::PIDescriptorParameters* descriptorParameters = nullptr;
    std::intptr_t window = 0;  // the host's window for the platform data (Windows: an HWND), 0 for none
    // Rows go here, in order, as the filter finishes them (see RunRows); the
    // caller finishes it once the run has succeeded and RowsStreamed says so.
    FinishedRows* finishedRows = nullptr;
    // With finishedRows: the image is a new canvas (every sample zero) whose
    // data is left empty; it is held only if the filter comes back to rows handed on.
    bool streamCanvas = false;
};

// What advanceState answers once the receiver of the finished rows has failed
// (the host says why itself).
constexpr hostapi::OSErr kOutputFailed = -36;

class FilterHost {
public:
    FilterHost(PluginModule& module, HostImage& image, HostOptions options);
    ~FilterHost();
    FilterHost(const FilterHost&) = delete;
    FilterHost& operator=(const FilterHost&) = delete;

    // The image mode the record presents.
    std::int16_t ImageMode() const;

    // Runs parameters (unless repeating), prepare, start, continue and finish.
    // Returns the first non-zero result, or 0.
    hostapi::OSErr Run();
    hostapi::OSErr RunAbout();

    // The record and the last selector's result, for inspection.
    hostapi::FilterRecord& Record() { return record_; }
    // After a successful run with finishedRows: whether they got the whole
    // image as it is (else the image's data holds it, to be written from there).
    bool RowsStreamed() const { return rows_.Streamed(); }
    std::int32_t ProgressCalls() const { return progressCalls_; }

    // Used by the callbacks.
    hostapi::OSErr AdvanceState();
    void Progress(std::int32_t done, std::int32_t total);
    hostapi::OSErr ColourServices(hostapi::ColorServicesInfo& info);

private:
    bool Commit();
    // Why rows could not be read or written: the receiver of finished rows failed, or memory ran out.
    hostapi::OSErr RowsFailure() const;
    hostapi::OSErr CallSelector(std::int16_t selector);
    void FreeHandles();

    PluginModule& module_;
    HostImage& image_;
    HostOptions options_;
    RunRows rows_;
    hostapi::FilterRecord record_{};
    hostapi::HandleProcs handleProcs_{};
    hostapi::BigDocumentData bigDocument_{};
    hostapi::PlatformData platform_{};
    std::intptr_t dataSlot_ = 0;
    std::vector<std::uint8_t> inBuffer_, outBuffer_, maskBuffer_;
    hostapi::Rect32 pendingOut_{0, 0, 0, 0};
    std::int16_t pendingLo_ = 0, pendingHi_ = -1;
    std::int32_t progressCalls_ = 0;
    bool progressShown_ = false;
};

// One line describing a plug-in result ("cancelled", "out of memory", ...).
std::string ResultText(hostapi::OSErr result);

}  // namespace orbivane::host
