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

// One image of a run's plane groups and where its finished rows go (as
// HostOptions' finishedRows and streamCanvas, for this image).
struct PlaneGroup {
    HostImage* image = nullptr;
    FinishedRows* finishedRows = nullptr;
    bool streamCanvas = false;
};

class FilterHost {
public:
    FilterHost(PluginModule& module, HostImage& image, HostOptions options);
    // The filter sees one image whose planes are those of the groups' images
    // one after another (images of one size and depth, all with transparency
    // or none; a map set's maps, one image each), and writes each plane into
    // its image; the options' finishedRows and streamCanvas are the groups'.
    FilterHost(PluginModule& module, const std::vector<PlaneGroup>& groups, HostOptions options);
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
    bool RowsStreamed(std::size_t group = 0) const { return groups_.at(group).rows->Streamed(); }
    std::int32_t ProgressCalls() const { return progressCalls_; }

    // Used by the callbacks.
    hostapi::OSErr AdvanceState();
    void Progress(std::int32_t done, std::int32_t total);
    hostapi::OSErr ColourServices(hostapi::ColorServicesInfo& info);

private:
    bool Commit();
    // The rectangle's samples of planes lo..hi of the groups into a buffer,
    // at a reduction rate; false when memory ran out or a row could not be read.
    bool Fill(const hostapi::Rect32& r, int lo, int hi, std::int32_t rate, std::int16_t padding,
              std::vector<std::uint8_t>& buffer, std::int32_t& rowBytes);
    // Whether a receiver of finished rows failed.
    bool RowsFailed() const;
    // Why rows could not be read or written: the receiver of finished rows failed, or memory ran out.
    hostapi::OSErr RowsFailure() const;
    hostapi::OSErr CallSelector(std::int16_t selector);
    void FreeHandles();

    // A group's image, its rows and its first plane among the filter's.
    struct Group {
        HostImage* image;
        std::unique_ptr<RunRows> rows;
        int first;
    };

    PluginModule& module_;
    HostOptions options_;
    std::vector<Group> groups_;
    HostImage& image_;  // the first group's: the size, depth and transparency of all
    int planes_;        // of every group
    std::int16_t imageMode_;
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
