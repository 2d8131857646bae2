/*
 * Runs the editor from its separately loaded library and translates between its plain C interface
 * and the module's C++ services. RunEditor fills a host record with values and callbacks, passes
 * it with the locked settings to the library's entry point, and blocks until the editor closes.
 * The callbacks capture nothing, as function pointers require, so they reach the run's state
 * through Settings, Instance and CurrentFilterRecord, which must stay valid throughout. Failures
 * go into the result slot, which lets DoStart tell them from a plain cancel.
 */
#include "frame/run_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/wipe_secret.h"
#include "editor/cloud_choice.h"
#include "editor/display.h"
#include "editor/editor_entry.h"
#include "frame/editor_library.h"
#include "frame/export_render.h"
#include "frame/host_services.h"
#include "frame/message_window.h"
#include "frame/plugin_globals.h"
#include "frame/preview.h"
#include "frame/real_clouds.h"

namespace orbivane {
namespace {

// The message is shown here, and the result code tells the host that the user has already been
// informed.
void ReportEditorProblem(const std::string& problem) {
    ReportProblem(problem);
    SetResult(hostapi::kErrReportedToUser);
}

// A text into the editor's NUL-terminated buffer of `capacity` bytes, cut to fit.
void CopyReason(const std::string& why, char* reason, std::int32_t capacity) {
    // With a capacity of 8, a text of 10 bytes is cut to 7 and the NUL takes the last place. An
    // empty text still writes the NUL, so a success leaves an empty reason rather than old bytes.
    if (reason == nullptr || capacity <= 0) return;
    const std::size_t n = std::min(why.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(reason, why.data(), n);
    reason[n] = '\0';
}

// The download's options for the record's progress and login callbacks.
DownloadOptions OptionsFor(std::int32_t (*progress)(void*, std::uint64_t, std::uint64_t),
                           std::int32_t (*login)(void*, char*, char*, std::int32_t), void* told) {
    // A callback the editor did not supply leaves its option unset. The lambdas copy the function
    // pointer and `told` but not what `told` points to, so that must outlive the download.
    DownloadOptions options;
    if (progress != nullptr)
        options.progress = [progress, told](std::uint64_t received, std::uint64_t expected) {
            return progress(told, received, expected) != 0;
        };
    if (login != nullptr)
        options.credentials = [login, told](std::string& user, std::string& password) {
            char name[256] = {}, secret[256] = {};
            const bool given = login(told, name, secret, static_cast<std::int32_t>(sizeof name)) != 0;
            // A login callback may fill all 256 bytes without a terminator. Forcing one into the
            // last byte bounds the string copies below to 255 characters.
            name[sizeof name - 1] = secret[sizeof secret - 1] = '\0';
            user = name;
            password = secret;
            WipeSecret(secret, sizeof secret);  // the password lives no longer than needed
            return given;
        };
    return options;
}

}  // namespace

// The editor's codes are the downloads' own.
static_assert(editor::kCloudsOk == kDownloadOk && editor::kCloudsFailed == kDownloadFailed);

void FillCloudServices(OrbivaneEditorHost& host) {
    // The unused first argument is the record's context pointer. Download codes pass through
    // unchanged, which is why the assertion above ties the editor's values to the module's.
    host.fetchClouds = [](void*, std::int32_t index, std::int32_t tryCache,
                          std::int32_t (*progress)(void*, std::uint64_t, std::uint64_t),
                          std::int32_t (*login)(void*, char*, char*, std::int32_t), void* told, char* reason,
                          std::int32_t reasonCapacity) -> std::int32_t {
        std::string why;
        const int code = FetchCloudsIntoCache(index, tryCache != 0, OptionsFor(progress, login, told), why);
        CopyReason(why, reason, reasonCapacity);
        return code;
    };
    host.importClouds = [](void*, std::int32_t index, const char* path, char* reason,
                           std::int32_t reasonCapacity) -> std::int32_t {
        std::string why;
        // The null test comes first because a std::string cannot be built from a null path. In
        // that case the reason stays empty and the code alone tells of the failure.
        const int code = path == nullptr ? kDownloadCannotCreate : ImportCloudsIntoCache(index, path, why);
        CopyReason(why, reason, reasonCapacity);
        return code;
    };
    host.describeCloudSource = [](void*, std::int32_t index, char* name, std::int32_t nameCapacity,
                                  std::int32_t* available, std::int32_t* listVersion) -> std::int32_t {
        std::string text;
        bool present = false;
        int version = 0;
        const int count = DescribeCloudSource(index, text, present, version);
        CopyReason(text, name, nameCapacity);
        // The outputs are optional: a null pointer is skipped, and CopyReason does the same for
        // the name.
        if (available != nullptr) *available = present ? 1 : 0;
        if (listVersion != nullptr) *listVersion = version;
        return count;
    };
    host.updateCloudList = [](void*, std::int32_t (*progress)(void*, std::uint64_t, std::uint64_t),
                              std::int32_t (*login)(void*, char*, char*, std::int32_t), void* told, char* reason,
                              std::int32_t reasonCapacity) -> std::int32_t {
        std::string why;
        const int code = UpdateCloudList(OptionsFor(progress, login, told), why);
        CopyReason(why, reason, reasonCapacity);
        return code;
    };
}

// Returns false both for a cancel and for a failure. A failure sets the result slot first, whereas
// a cancel leaves it at 0 and DoStart turns that into the user-cancelled code.
bool RunEditor() {
    if (!editor::DisplayAvailable()) {
        ReportEditorProblem(editor::kNoDisplayMessage);
        return false;
    }
    std::string error;
    const auto show = reinterpret_cast<OrbivaneShowEditorProc>(EditorLibrarySymbol(kEditorEntryName, error));
    if (show == nullptr) {
        ReportEditorProblem(error);
        return false;
    }
    // Zero-initialised, so a service not assigned below, such as the colour picker when the host
    // has no colour services, stays null.
    OrbivaneEditorHost host{};
    host.size = sizeof host;
    host.floatImage = !Is8Bit() && !Is16Bit() ? 1 : 0;
    // A call can do more than test: it may load the picture from the cache and update
    // LoadedCloudIndex in the settings.
    host.cloudImageAvailable = [](void*) -> std::int32_t { return CloudImageAvailable(*Settings) ? 1 : 0; };
    if (CurrentFilterRecord != nullptr && CurrentFilterRecord->colorServices != nullptr) {
        // The host's picker: the prompt as a length-prefixed string, RGB in and
        // out; the pick counts as made whatever the host answers.
        host.pickColour = [](void*, const char* prompt, std::uint8_t rgb[3]) -> std::int32_t {
            unsigned char pascal[256] = {};
            // The length prefix is one byte, so a prompt of 300 characters is cut to 255, which
            // with the prefix exactly fills the 256-byte buffer.
            const std::size_t length = std::min<std::size_t>(std::strlen(prompt), 255);
            pascal[0] = static_cast<unsigned char>(length);
            std::memcpy(pascal + 1, prompt, length);
            hostapi::ColorServicesInfo info{};
            info.infoSize = sizeof info;
            info.selector = hostapi::kChooseColor;
            info.sourceSpace = info.resultSpace = hostapi::kColorSpaceRGB;
            // The current colour goes in as the starting components. If the host leaves them
            // alone, the same colour comes back.
            for (int c = 0; c < 3; ++c) info.colorComponents[c] = rgb[c];
            info.selectorParameter.pickerPrompt = pascal;
            CurrentFilterRecord->colorServices(&info);
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<std::uint8_t>(std::clamp<int>(info.colorComponents[c], 0, 255));
            return 1;
        };
    }
    host.previewPossible = PreviewPossible() ? 1 : 0;
    host.selectionWidth = Instance->FilterRect.right - Instance->FilterRect.left;
    host.selectionHeight = Instance->FilterRect.bottom - Instance->FilterRect.top;
    host.showPreview = [](void*, void* surface, std::int32_t width, std::int32_t height,
                          std::int32_t withPlanet) -> std::int32_t {
        return ShowPreview(surface, width, height, withPlanet != 0);
    };
    // The editor gets the instance's own array, not a copy, so anything it writes there stays in
    // the record after it closes.
    host.memoryDots = Instance->memoryDots;
    host.ownerWindow = OwnerWindow();
    host.bitsPerChannel = Is8Bit() ? 8 : (Is16Bit() ? 16 : 32);
    host.renderImage = [](void*, std::int32_t mode, std::int32_t width, std::int32_t height, std::int32_t bits,
                          std::uint8_t* pixels, std::int32_t (*progress)(void*, double), void* told) -> std::int32_t {
        // Sizes and depths are checked before the caller's buffer is wrapped as an image, so a
        // depth such as 24 is refused without touching the pixels.
        if (pixels == nullptr || width <= 0 || height <= 0 || (bits != 8 && bits != 16 && bits != 32))
            return hostapi::kFilterBadParameters;
        ExportProgress tell;
        // Without a progress callback `tell` stays empty. Otherwise the callback's nonzero answer
        // becomes true.
        if (progress != nullptr) tell = [progress, told](double fraction) { return progress(told, fraction) != 0; };
        return RenderExportImage(ExportImageOver(pixels, width, height, bits), mode, tell);
    };
    FillCloudServices(host);
    // The editor works on the locked settings record itself, and the host record lives on this
    // stack frame, so neither pointer may be kept after the call returns.
    const std::int32_t outcome = show(Settings, &host);
    // Each ShowPreview frees the buffer before it, so one at most is left, and it is released here
    // whatever the outcome.
    FreePreview();
    switch (outcome) {
        case kEditorAccepted: return true;
        case kEditorCancelled: return false;
        case kEditorNoDisplay: ReportEditorProblem(editor::kNoDisplayMessage); return false;
        // An outcome outside the three known codes is reported to the host as out of memory.
        default: SetResult(hostapi::kMemFullErr); return false;
    }
}

}  // namespace orbivane
