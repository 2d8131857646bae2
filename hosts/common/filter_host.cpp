/*
 * Drives a plug-in filter through its selectors and serves its callbacks from one shared filter
 * record. The constructor fills the record and Run calls the selectors in turn. While one runs,
 * the plug-in asks for pixels through AdvanceState, which fills the input, output and mask buffers
 * for the rectangles in the record. What the plug-in writes into the output buffer reaches the
 * images only at the next Commit, made by the following AdvanceState or by Run after start and
 * continue. The callbacks carry no context, so they find their host through gCurrentHost.
 */
#include "hosts/common/filter_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hosts/common/colour_picker.h"
#include "hosts/common/display_pixels.h"
#include "hosts/common/host_handles.h"

namespace orbivane::host {
namespace {

using namespace hostapi;

// Set by CallSelector for the length of one selector and null otherwise, when the callbacks that
// use it refuse or do nothing. Being one plain global, it allows only one host inside a selector
// at a time.
FilterHost* gCurrentHost = nullptr;

extern "C" OSErr HostAdvanceState() { return gCurrentHost ? gCurrentHost->AdvanceState() : kFilterBadParameters; }
extern "C" void HostProgress(std::int32_t done, std::int32_t total) {
    if (gCurrentHost) gCurrentHost->Progress(done, total);
}
extern "C" Boolean HostTestAbort() { return 0; }
extern "C" OSErr HostColorServices(ColorServicesInfo* info) {
    return gCurrentHost && info ? gCurrentHost->ColourServices(*info) : kFilterBadParameters;
}

// What a host answers for a colour service it does not offer.
constexpr OSErr kHostInsufficient = -30900;

// Grey when every group is.
std::int16_t ModeOf(const std::vector<PlaneGroup>& groups) {
    // One colour image among grey ones makes the whole run RGB. The depth is read from the first
    // group alone, as the groups share one.
    const bool grey =
        std::all_of(groups.begin(), groups.end(), [](const PlaneGroup& g) { return g.image->colourChannels == 1; });
    switch (groups[0].image->depth) {
        case 16: return grey ? kModeGray16 : kModeRGB48;
        case 32: return grey ? kModeGray32 : kModeRGB96;
        default: return grey ? kModeGrayScale : kModeRGBColor;
    }
}

// The selection, or the whole image when it is empty.
Rect32 FilterRectOf(const Rect32& selection, const HostImage& image) {
    if (selection.right <= selection.left || selection.bottom <= selection.top)
        return Rect32{0, 0, image.height, image.width};
    return selection;
}

// One group for a single image, with the options' receiver of its rows.
std::vector<PlaneGroup> OneGroup(HostImage& image, const HostOptions& options) {
    return {PlaneGroup{&image, options.finishedRows, options.streamCanvas}};
}

}  // namespace

// The arguments may be evaluated in either order: OneGroup reads only a pointer and a flag, which
// moving the options leaves unchanged.
FilterHost::FilterHost(PluginModule& module, HostImage& image, HostOptions options)
    : FilterHost(module, OneGroup(image, options), std::move(options)) {}

// An empty group list throws from at(0) before anything else uses it. The module and the images
// are held by reference or pointer, so they must outlive the runs made here.
FilterHost::FilterHost(PluginModule& module, const std::vector<PlaneGroup>& groups, HostOptions options)
    : module_(module), options_(std::move(options)), image_(*groups.at(0).image), planes_(0) {
    const Rect32 selection = FilterRectOf(options_.selection, image_);
    for (const PlaneGroup& group : groups) {
        // planes_ is still the sum of the earlier groups here, which is this group's first plane:
        // two images of three planes get 0 and 3, and planes_ ends at 6.
        groups_.push_back(
            Group{group.image,
                  std::make_unique<RunRows>(*group.image, selection, group.finishedRows, group.streamCanvas), planes_});
        planes_ += group.image->Planes();
    }
    imageMode_ = ModeOf(groups);
    // A mask counts as a selection even when the rectangle covers the image; filterCase below
    // depends on this.
    const bool wholeImage = selection.top == 0 && selection.left == 0 && selection.bottom == image_.height &&
                            selection.right == image_.width && options_.mask.empty();

    handleProcs_ = HostHandleProcs();
    record_.serialNumber = 0;
    record_.abortProc = HostTestAbort;
    record_.progressProc = HostProgress;
    record_.displayPixels = options_.displayPixels ? HostDisplayPixels : nullptr;
    record_.colorServices = options_.colourPicker && HostPicksColours() ? HostColorServices : nullptr;
    record_.parameters = nullptr;
    record_.imageSize = Point16{Clamp16(image_.height), Clamp16(image_.width)};
    record_.planes = static_cast<std::int16_t>(planes_);
    record_.filterRect = To16(selection);
    record_.background = RGBColor{65535, 65535, 65535};
    record_.foreground = RGBColor{0, 0, 0};
    record_.maxSpace = 64 * 1024 * 1024;
    record_.haveMask = options_.mask.empty() ? 0 : 1;
    record_.hostSig = options_.hostSig;
    record_.imageMode = ImageMode();
    record_.imageHRes = record_.imageVRes = 72 << 16;
    platform_.hwnd = options_.window;
    record_.platformData = &platform_;
    record_.handleProcs = options_.handleSuite ? &handleProcs_ : nullptr;
    record_.advanceState = options_.advanceState ? HostAdvanceState : nullptr;
    record_.filterCase =
        image_.hasAlpha
            ? (wholeImage ? kFilterCaseEditableTransparencyNoSelection : kFilterCaseEditableTransparencyWithSelection)
            : (wholeImage ? kFilterCaseFlatImageNoSelection : kFilterCaseFlatImageWithSelection);
    record_.inputRate = record_.maskRate = 1 << 16;
    record_.inLayerPlanes = static_cast<std::int16_t>(image_.hasAlpha ? image_.colourChannels : 0);
    record_.inTransparencyMask = image_.hasAlpha ? 1 : 0;
    record_.inNonLayerPlanes = 0;
    record_.descriptorParameters = options_.descriptorParameters;
    record_.depth = image_.depth;
    // Sides over 30000 come near or pass what 16 bits hold, so the sizes also go out in 32 bits.
    // While the flag stays at 1, AdvanceState reads its rectangles from bigDocument_; a plug-in
    // that clears it is served from the 16-bit ones.
    const bool big = image_.width > 30000 || image_.height > 30000;
    if (big) {
        bigDocument_.PluginUsing32BitCoordinates = 1;
        bigDocument_.imageSize32 = Point32{image_.height, image_.width};
        bigDocument_.filterRect32 = selection;
        record_.bigDocumentData = &bigDocument_;
    }
}

FilterHost::~FilterHost() {
    FreeHandles();
    if (progressShown_) std::fputc('\n', stderr);
}

void FilterHost::FreeHandles() {
    // Handles made without the host's suite come from the plain heap: the
    // pointer block and the data block it points to.
    const auto release = [this](Handle h) {
        if (!h) return;
        if (options_.handleSuite) {
            HostDisposeHandle(h);
        } else {
            std::free(*h);
            std::free(h);
        }
    };
    // Both are cleared once released, so a second call finds nulls and frees nothing twice. The
    // data slot belongs to the plug-in between selectors and is released here as a handle.
    release(record_.parameters);
    record_.parameters = nullptr;
    release(reinterpret_cast<Handle>(dataSlot_));
    dataSlot_ = 0;
}

std::int16_t FilterHost::ImageMode() const {
    return options_.imageModeOverride >= 0 ? options_.imageModeOverride : imageMode_;
}

// The result starts at zero, so a plug-in that leaves it alone has succeeded. The callbacks reach
// this host only between the two assignments to gCurrentHost.
OSErr FilterHost::CallSelector(std::int16_t selector) {
    std::int16_t result = 0;
    gCurrentHost = this;
    module_.entry(selector, &record_, &dataSlot_, &result);
    gCurrentHost = nullptr;
    return result;
}

OSErr FilterHost::RunAbout() {
    AboutRecord about{};
    about.platformData = &platform_;
    std::int16_t result = 0;
    module_.entry(kSelectorAbout, &about, &dataSlot_, &result);
    return result;
}

// An error from a selector or a failed write ends the run without calling the finish selector, and
// the groups' rows are then not finished either.
OSErr FilterHost::Run() {
    if (options_.runParameters) {
        if (const OSErr r = CallSelector(kSelectorParameters)) return r;
    }
    if (const OSErr r = CallSelector(kSelectorPrepare)) return r;
    const OSErr started = CallSelector(kSelectorStart);
    // Committed before the result is looked at, so samples that start left in the output buffer
    // are written even when it failed. Its own error still wins over a failed write.
    const bool committed = Commit();
    if (started != 0) return started;
    if (!committed) return RowsFailure();
    // The plug-in ends the loop by leaving both rectangles without width. The count stops one that
    // does not, and finish is then called as usual.
    for (int i = 0; i < 1000; ++i) {
        if (const OSErr r = CallSelector(kSelectorContinue)) return r;
        if (!Commit()) return RowsFailure();
        const Rect32 in = record_.bigDocumentData ? record_.bigDocumentData->inRect32 : From16(record_.inRect);
        const Rect32 out = record_.bigDocumentData ? record_.bigDocumentData->outRect32 : From16(record_.outRect);
        if (in.right <= in.left && out.right <= out.left) break;
    }
    // A plug-in hands back its descriptor at finish and disposes of the old one
    // with the handle procedures; offered none, it leaves that one to this host.
    PIDescriptorParameters* descriptors = options_.descriptorParameters;
    const Handle handedOver = descriptors ? descriptors->descriptor : nullptr;
    const OSErr finished = CallSelector(kSelectorFinish);
    if (!options_.handleSuite && handedOver != nullptr && descriptors->descriptor != handedOver)
        HostDisposeHandle(handedOver);
    // Every row is done now.
    if (finished == 0)
        for (Group& group : groups_) group.rows->Finish();
    // A bar that was shown ends full, on a line of its own, once the run has succeeded.
    if (finished == 0 && progressShown_) {
        // Progress(1, 1) fills the bar to 40 of 40 and 100%; it counts as one more progress call
        // and also reaches onProgress. Clearing progressShown_ afterwards keeps the destructor
        // from adding a second newline.
        const bool draw = options_.progress;
        Progress(1, 1);
        if (draw) std::fputc('\n', stderr);
        progressShown_ = false;
    }
    return finished;
}

bool FilterHost::RowsFailed() const {
    return std::any_of(groups_.begin(), groups_.end(), [](const Group& group) { return group.rows->Failed(); });
}

OSErr FilterHost::RowsFailure() const { return RowsFailed() ? kOutputFailed : kMemFullErr; }

// Hands the samples in outBuffer_ to the groups' rows, for the rectangle and planes saved by the
// last AdvanceState and not the record's, which the plug-in may have changed since. With nothing
// pending it succeeds at once, so it can be called after a selector that asked for no output.
bool FilterHost::Commit() {
    const Rect32 r = pendingOut_;
    const std::int32_t n = pendingHi_ - pendingLo_ + 1;
    if (r.right <= r.left || r.bottom <= r.top || n <= 0 || outBuffer_.empty()) return true;
    // Cleared before writing, so the same output is not written twice; after a failure the rest is
    // not tried again.
    pendingOut_ = Rect32{0, 0, 0, 0};
    const auto sampleBytes = static_cast<std::size_t>(image_.SampleBytes());
    const std::size_t pixelBytes = static_cast<std::size_t>(n) * sampleBytes;
    const std::size_t rowBytes = static_cast<std::size_t>(r.right - r.left) * pixelBytes;
    const auto pixels = static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top);
    // Each group's planes among lo..hi into its rows: the buffer as it is
    // when they are all of it, else their samples gathered first.
    for (Group& group : groups_) {
        const int planes = group.image->Planes();
        const int lo = std::max<int>(pendingLo_, group.first), hi = std::min<int>(pendingHi_, group.first + planes - 1);
        if (lo > hi) continue;
        if (hi - lo + 1 == n) {
            if (!group.rows->Write(r, lo - group.first, hi - group.first, outBuffer_.data(), rowBytes)) return false;
            continue;
        }
        const std::size_t bytes = static_cast<std::size_t>(hi - lo + 1) * sampleBytes;
        std::vector<std::uint8_t> gathered;
        try {
            gathered.resize(pixels * bytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Planes 0 to 5 of two three-plane images with 2-byte samples give pixelBytes 12 and bytes
        // 6. For the second image the copy starts 6 bytes in, and each step takes 6 bytes and
        // passes over the first image's 6.
        const std::uint8_t* from = outBuffer_.data() + static_cast<std::size_t>(lo - pendingLo_) * sampleBytes;
        for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&gathered[i * bytes], from + i * pixelBytes, bytes);
        const std::size_t gatheredRow = static_cast<std::size_t>(r.right - r.left) * bytes;
        if (!group.rows->Write(r, lo - group.first, hi - group.first, gathered.data(), gatheredRow)) return false;
    }
    return true;
}

namespace {

// Rows a lazily read host image reads at a time at full rate: GEGL's tile height.
constexpr std::int32_t kReadBand = 64;

// Fills the samples of planes lo..hi of one image (read through its rows)
// into a buffer of pixels pixelBytes apart from `offset` on, rows rowBytes
// apart, at a reduction rate, repeating the image's edge (or the padding
// value) beyond it; false when a row could not be read.
bool FillPlanes(const HostImage& image, RunRows& rows, const Rect32& r, int lo, int hi, std::int32_t rate,
                std::int16_t padding, std::uint8_t* buffer, std::size_t offset, std::size_t pixelBytes,
                std::int32_t rowBytes) {
    const std::int64_t w = r.right - r.left;
    const std::int64_t h = r.bottom - r.top;
    const int sb = image.SampleBytes();
    const std::size_t bytes = static_cast<std::size_t>(hi - lo + 1) * static_cast<std::size_t>(sb);
    // Every plane of the image's pixels, the buffer's pixels its pixels: a whole run of pixels lies side by side.
    const bool wholePixels = rate == 1 && bytes == pixelBytes && hi - lo + 1 == image.Planes();
    const std::size_t planeBytes = static_cast<std::size_t>(image.Planes()) * static_cast<std::size_t>(sb);
    for (std::int64_t y = 0; y < h; ++y) {
        // The rectangle is in reduced coordinates, so it is multiplied up to the image's: at rate
        // 2, top 10 and y 3 read image row 26.
        const std::int64_t iy = (r.top + y) * rate;
        const bool rowOutside = iy < 0 || iy >= image.height;
        const auto cy = static_cast<std::int32_t>(std::clamp<std::int64_t>(iy, 0, image.height - 1));
        // At full rate the rows below are wanted next, so they come in a band;
        // a reduced view reads only the rows it samples.
        const std::uint8_t* row = nullptr;
        // A padded row outside the image needs no samples, so none is read. The row pointer stays
        // null, and each pixel of the row then takes the memset branch below.
        if (!(rowOutside && padding >= 0)) {
            row = rows.ReadRow(cy, rate == 1 ? kReadBand : 1);
            if (row == nullptr) return false;
        }
        const std::uint8_t* const first =
            row != nullptr ? row + static_cast<std::size_t>(lo) * static_cast<std::size_t>(sb) : nullptr;
        std::uint8_t* dst = buffer + y * rowBytes + offset;
        std::int64_t x = 0;
        while (x < w) {
            const std::int64_t ix = (r.left + x) * rate;
            const bool outside = rowOutside || ix < 0 || ix >= image.width;
            if (outside && padding >= 0) {
                std::memset(dst, padding, bytes);
            } else if (!outside && wholePixels) {
                // The rest of the row inside the image, at full rate, is one run.
                const std::int64_t run = std::min<std::int64_t>(w - x, image.width - ix);
                // With an image 100 wide, a rectangle from -4 and 110 wide takes four pixels
                // beyond the left edge singly, 100 in this one copy, then six more singly.
                std::memcpy(dst, row + static_cast<std::size_t>(ix) * planeBytes,
                            static_cast<std::size_t>(run) * pixelBytes);
                dst += static_cast<std::size_t>(run) * pixelBytes;
                x += run;
                continue;
            } else {
                const auto cx = static_cast<std::int32_t>(std::clamp<std::int64_t>(ix, 0, image.width - 1));
                std::memcpy(dst, first + static_cast<std::size_t>(cx) * planeBytes, bytes);
            }
            dst += pixelBytes;
            ++x;
        }
    }
    return true;
}

}  // namespace

bool FilterHost::Fill(const Rect32& r, int lo, int hi, std::int32_t rate, std::int16_t padding,
                      std::vector<std::uint8_t>& buffer, std::int32_t& rowBytes) {
    const std::int64_t w = r.right - r.left;
    const std::int64_t h = r.bottom - r.top;
    const int n = hi - lo + 1;
    const int sb = image_.SampleBytes();
    // An empty rectangle or plane range is a valid request: the buffer is emptied, and
    // AdvanceState hands out a null pointer for it.
    if (w <= 0 || h <= 0 || n <= 0) {
        buffer.clear();
        rowBytes = 0;
        return true;
    }
    if (w * h * n > kMaxImagePixels * 4) return false;
    rowBytes = static_cast<std::int32_t>(w * n * sb);
    // Every byte is written below, so a buffer kept from the last call need not be cleared.
    try {
        buffer.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(sb);
    for (Group& group : groups_) {
        // Each group fills its own planes inside every pixel. For planes 2 to 4 over two
        // three-plane images, the first image's plane 2 goes to sample 0 and the second's planes 0
        // and 1 to samples 1 and 2. The groups must cover lo..hi between them, as the buffer is
        // not cleared; AdvanceState checks the range for that.
        const int a = std::max(lo, group.first), b = std::min(hi, group.first + group.image->Planes() - 1);
        if (a > b) continue;
        if (!FillPlanes(*group.image, *group.rows, r, a - group.first, b - group.first, rate, padding, buffer.data(),
                        static_cast<std::size_t>(a - lo) * static_cast<std::size_t>(sb), pixelBytes, rowBytes))
            return false;
    }
    return true;
}

OSErr FilterHost::AdvanceState() {
    // The previous output must be written first, because the output buffer is refilled below and
    // the pending rectangle replaced. A receiver that failed earlier also stops the filter here.
    if (!Commit() || RowsFailed()) return RowsFailure();
    const bool big = record_.bigDocumentData && record_.bigDocumentData->PluginUsing32BitCoordinates;
    const Rect32 in = big ? bigDocument_.inRect32 : From16(record_.inRect);
    const Rect32 out = big ? bigDocument_.outRect32 : From16(record_.outRect);
    const Rect32 maskRect = big ? bigDocument_.maskRect32 : From16(record_.maskRect);
    const int planes = planes_;
    // A low plane one above the high plane is allowed as an empty range, for instance 0 to -1, for
    // a side the plug-in does not want.
    const auto validPlanes = [planes](int lo, int hi) { return lo >= 0 && hi < planes && lo <= hi + 1; };
    if (!validPlanes(record_.inLoPlane, record_.inHiPlane) || !validPlanes(record_.outLoPlane, record_.outHiPlane))
        return kFilterBadParameters;
    // Rates are 16.16 fixed point. The fraction is dropped and anything below one counts as one:
    // 2.5 (0x28000) gives 2.
    const std::int32_t rate = std::max(1, record_.inputRate >> 16);
    const std::int32_t maskRate = std::max(1, record_.maskRate >> 16);

    std::int32_t rowBytes = 0;
    if (!Fill(in, record_.inLoPlane, record_.inHiPlane, rate, record_.inputPadding, inBuffer_, rowBytes))
        return RowsFailure();
    record_.inData = inBuffer_.empty() ? nullptr : inBuffer_.data();
    record_.inRowBytes = rowBytes;

    // The output buffer starts with the image's present samples, at full rate, so pixels inside
    // the image that the plug-in leaves alone are written back as they were.
    if (!Fill(out, record_.outLoPlane, record_.outHiPlane, 1, record_.outputPadding, outBuffer_, rowBytes))
        return RowsFailure();
    record_.outData = outBuffer_.empty() ? nullptr : outBuffer_.data();
    record_.outRowBytes = rowBytes;
    // Saved only after both fills have succeeded, so a failed call leaves nothing for Commit to
    // write.
    pendingOut_ = out;
    pendingLo_ = record_.outLoPlane;
    pendingHi_ = record_.outHiPlane;

    record_.maskData = nullptr;
    record_.maskRowBytes = 0;
    if (!options_.mask.empty()) {
        const std::int64_t w = maskRect.right - maskRect.left;
        const std::int64_t h = maskRect.bottom - maskRect.top;
        if (w > 0 && h > 0) {
            if (w * h > kMaxImagePixels) return kMemFullErr;
            maskBuffer_.assign(static_cast<std::size_t>(w * h), 0);
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t x = 0; x < w; ++x) {
                    // Beyond the image the mask's edge is repeated, whatever the padding values
                    // say. The index runs over the full image, so the mask must hold width times
                    // height bytes.
                    const auto ix = std::clamp<std::int64_t>((maskRect.left + x) * maskRate, 0, image_.width - 1);
                    const auto iy = std::clamp<std::int64_t>((maskRect.top + y) * maskRate, 0, image_.height - 1);
                    maskBuffer_[static_cast<std::size_t>(y * w + x)] =
                        options_.mask[static_cast<std::size_t>(iy * image_.width + ix)];
                }
            record_.maskData = maskBuffer_.data();
            record_.maskRowBytes = static_cast<std::int32_t>(w);
        }
    }
    return kNoErr;
}

void FilterHost::Progress(std::int32_t done, std::int32_t total) {
    ++progressCalls_;
    if (options_.onProgress) options_.onProgress(done, total);
    // The count and onProgress come first because they are wanted without a bar too. A total of
    // zero or less has no share to draw and would break the division below.
    if (!options_.progress || total <= 0) return;
    const int width = 40;
    // 3 of 8 gives 3 * 40 / 8 = 15 marks and 25 blanks, shown as 37%. The product is taken in 64
    // bits so large counts do not overflow, and the clamp keeps both printed widths between 0 and
    // 40.
    const int filled =
        static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(done) * width / total, 0, width));
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", width - filled, "",
                 static_cast<int>(std::min<std::int64_t>(100, static_cast<std::int64_t>(done) * 100 / total)));
    std::fflush(stderr);
    progressShown_ = true;
}

// Choosing a colour in RGB: the system's dialog, titled with the prompt;
// cancelled, the components stay as they were.
OSErr FilterHost::ColourServices(ColorServicesInfo& info) {
    // The size is checked before the other fields are used, so a shorter structure is not read or
    // written past its end.
    if (info.infoSize < static_cast<std::int32_t>(sizeof info)) return kFilterBadParameters;
    if (info.selector != kChooseColor) return kHostInsufficient;
    if (info.sourceSpace != kColorSpaceRGB || (info.resultSpace != kColorSpaceRGB && info.resultSpace != -1))
        return kHostInsufficient;
    std::string prompt;
    if (const unsigned char* p = info.selectorParameter.pickerPrompt)
        prompt.assign(reinterpret_cast<const char*>(p + 1), p[0]);
    std::uint8_t rgb[3];
    // The dialog works on 8-bit components, so 300 becomes 255 and -5 becomes 0.
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(std::clamp<int>(info.colorComponents[c], 0, 255));
    if (!PickHostColour(prompt, rgb, options_.window)) return kUserCanceledErr;
    info.resultSpace = kColorSpaceRGB;
    for (int c = 0; c < 3; ++c) info.colorComponents[c] = rgb[c];
    info.colorComponents[3] = 0;
    return kNoErr;
}

// Codes without a wording here still come out with their number, so an unfamiliar plug-in result
// can be told from others.
std::string ResultText(OSErr result) {
    switch (result) {
        case kNoErr: return "success";
        case kUserCanceledErr: return "cancelled";
        case kMemFullErr: return "out of memory";
        case kFilterBadParameters: return "bad parameters";
        case kErrReportedToUser: return "the filter reported an error";
        case kErrWorkingImages: return "the working images could not be allocated";
        case kErrJobFailed: return "a render job failed unexpectedly";
        case kOutputFailed: return "the output could not be written";
        default: return "host error " + std::to_string(result);
    }
}

}  // namespace orbivane::host
