// The module's entry point and the six selectors of a filter run.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/floating_point_environment.h"
#include "frame/dialogs.h"
#include "frame/host_checks.h"
#include "frame/host_output.h"
#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "frame/records.h"
#include "frame/run_editor.h"
#include "frame/run_lifecycle.h"
#include "frame/scripting.h"

namespace orbivane {

hostapi::FilterRecord* CurrentFilterRecord = nullptr;
hostapi::AboutRecord* CurrentAboutRecord = nullptr;
std::intptr_t* DataSlot = nullptr;
std::int16_t* ResultSlot = nullptr;
hostapi::BasicSuite* BasicSuite = nullptr;
void* ModuleInstance = nullptr;
PlanetSettings* Settings = nullptr;
InstanceRecord* Instance = nullptr;

namespace {

constexpr std::int32_t kMaxSpaceTile = 256;

// The result is 0 whatever the box does: a host that did not clear the slot
// reads success, not what it held before.
void DoAbout() {
    SetResult(0);
    // A second about call while the box is open reports success without opening another.
    if (AboutBoxOpen()) return;
    RunModalDialog(DialogTemplate::AboutBox);
}

// Both flags are left in the instance record, whose handle the host keeps, so they outlive this
// call; DoStart reads ShowDialog.
void DoParameters() {
    const std::int16_t result = AllocateRecords();
    SetResult(result);
    if (result != 0) return;
    Instance->ShowDialog = 1;
    Instance->FreshInvocation = 1;
}

void DoPrepare() {
    hostapi::FilterRecord* record = CurrentFilterRecord;
    const bool bothExist = record->parameters != nullptr && DataSlot && *DataSlot != 0;
    const std::int16_t result = bothExist ? LockRecords() : AllocateRecords();
    SetResult(result);
    if (result != 0) return;

    const Rect32 filter = GetFilterRect();
    if (!FilterRectUsable(filter)) {
        SetResult(hostapi::kFilterBadParameters);
        return;
    }
    record->bufferSpace = 0;
    const std::int64_t w = std::min(filter.right - filter.left, kMaxSpaceTile);
    const std::int64_t h = std::min(filter.bottom - filter.top, kMaxSpaceTile);
    const std::int64_t n = record->planes + (record->maskData != nullptr ? 1 : 0);
    const std::int64_t wanted = 2 * n * w * h;
    // A plane count below zero asks for no memory rather than for less than none.
    if (wanted >= 0 && record->maxSpace > wanted) record->maxSpace = static_cast<std::int32_t>(wanted);

    ResetTransientFields(*Settings, filter);
    Instance->FilterRect = filter;
    // The host output's row buffer holds (width + 4) rows of 128 bytes.
    record->bufferSpace = static_cast<std::int32_t>(BufferSpaceFor(filter.right - filter.left));
    Instance->mapsPrepared = 0;
    Settings->exportFlags[0] = 0;
    Settings->HalfWidth = (filter.right - filter.left) / 2;
    Settings->HalfHeight = (filter.bottom - filter.top) / 2;
}

void DoStart() {
    hostapi::FilterRecord* record = CurrentFilterRecord;
    std::int16_t result = LockRecords();
    SetResult(result);
    if (result != 0) return;
    Settings->HostPreviewEnabled = (record->advanceState != nullptr && record->displayPixels != nullptr) ? 1 : 0;
    if (!BeginRun(HostHasScriptedParameters())) {
        SetResult(hostapi::kMemFullErr);
        return;
    }

    // A map set's image is the set's groups of planes, whose transparencies
    // (where the layer has them) follow each group's colours.
    const bool mapSetRead = ReadMapSet(*Instance);
    const bool planesUsable = Instance->mapSet != 0 ? MapSetPlanesUsable(Instance->mapSet) : TransparencySampleUsable();
    if (!HasAdvanceState()) {
        RunModalDialog(DialogTemplate::Refusal2);
        SetResult(hostapi::kErrReportedToUser);
    } else if (IsMultichannel()) {
        RunModalDialog(DialogTemplate::Refusal3);
        SetResult(hostapi::kErrReportedToUser);
    } else if (!ModeMatchesDepth() || !mapSetRead || !planesUsable || !FilterRectUsable(GetFilterRect())) {
        SetResult(hostapi::kFilterBadParameters);
    }

    if (Result() == 0) {
        const std::uint16_t readResult = ReadScriptParameters(*Instance);
        if (readResult != 0) SetResult(static_cast<std::int16_t>(readResult));
        bool accepted = true;
        if (Instance->ShowDialog) {
            // The editor shows the still planet, as the equirectangular map or a
            // projection's, so its OK renders that too.
            for (const FrameParameterSpec& row : kFrameParameters)
                if (row.use != FrameUse::Map) SetFrameValue(Instance->frame, row, 0.0);
            accepted = RunEditor();
        }
        Instance->ShowDialog = 0;
        if (Result() == 0 && accepted) {
            RenderHostImage();
            SaveLastUsedSettings();
            // A host whose start fails does not call finish: the run's memory goes now.
            if (Result() != 0) EndRun();
            return;
        }
        if (Result() == 0) SetResult(hostapi::kUserCanceledErr);
        EndRun();
        return;
    }

    EndRun();
    SetInRect(Rect32{0, 0, 0, 0});
    SetOutRect(Rect32{0, 0, 0, 0});
    SetMaskRect(Rect32{0, 0, 0, 0});
}

// DoStart has already rendered the image, so empty rectangles tell the host that no further pass
// is wanted.
void DoContinue() {
    SetInRect(Rect32{0, 0, 0, 0});
    SetOutRect(Rect32{0, 0, 0, 0});
    SetMaskRect(Rect32{0, 0, 0, 0});
}

void DoFinish() {
    const std::int16_t locked = LockRecords();
    if (locked != 0) {
        SetResult(locked);
        return;
    }
    const std::int16_t written = WriteScriptParameters(*Instance);
    if (written != 0) SetResult(written);
    // Runs even when writing the parameters failed, since this is where the memory of a successful
    // start is released.
    EndRun();
}

}  // namespace

}  // namespace orbivane

extern "C" __attribute__((visibility("default"))) void PluginMain(std::int16_t selector, void* filterRecord,
                                                                  std::intptr_t* dataSlot, std::int16_t* result) {
    using namespace orbivane;
    ResultSlot = result;
    DataSlot = dataSlot;
    Settings = nullptr;
    Instance = nullptr;
    if (selector == hostapi::kSelectorAbout) {
        CurrentFilterRecord = nullptr;
        CurrentAboutRecord = static_cast<hostapi::AboutRecord*>(filterRecord);
        BasicSuite = CurrentAboutRecord ? CurrentAboutRecord->sSPBasic : nullptr;
    } else {
        CurrentAboutRecord = nullptr;
        CurrentFilterRecord = static_cast<hostapi::FilterRecord*>(filterRecord);
        BasicSuite = CurrentFilterRecord ? CurrentFilterRecord->sSPBasic : nullptr;
    }
    ModuleInstance = reinterpret_cast<void*>(&PluginMain);

    const bool known = selector >= hostapi::kSelectorParameters && selector <= hostapi::kSelectorFinish;
    if (known && CurrentFilterRecord == nullptr) {
        SetResult(hostapi::kFilterBadParameters);
        return;
    }
    // The host's floating-point environment is its own: ours while the selector runs, the host's again after.
    const ScopedFloatingPointEnvironment environment;
    // No exception crosses into the host: memory that runs out anywhere below
    // becomes the out-of-memory result.
    try {
        switch (selector) {
            case hostapi::kSelectorAbout: DoAbout(); return;
            case hostapi::kSelectorParameters: DoParameters(); break;
            case hostapi::kSelectorPrepare: DoPrepare(); break;
            case hostapi::kSelectorStart: DoStart(); break;
            case hostapi::kSelectorContinue: DoContinue(); break;
            case hostapi::kSelectorFinish: DoFinish(); break;
            default: break;
        }
    } catch (const std::bad_alloc&) {
        SetResult(hostapi::kMemFullErr);
    } catch (...) {
        SetResult(hostapi::kFilterBadParameters);
    }
    UnlockRecords();
    Settings = nullptr;
    Instance = nullptr;
}
