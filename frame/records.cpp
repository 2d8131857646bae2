/*
 * Creates, checks, locks and unlocks the two host-allocated blocks that carry the settings and the
 * run's state from one selector to the next. Settings and Instance point into locked memory, so
 * they hold from a successful LockRecords until UnlockRecords, and a selector that needs them must
 * lock again. PluginMain unlocks and clears both pointers after a selector other than about.
 */
#include "frame/records.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "frame/host_services.h"
#include "frame/plugin_globals.h"

namespace orbivane {

// The record lies in raw handle memory where no constructor runs, so its pointers and counters get
// their starting values here.
void InitInstance(InstanceRecord& instance) {
    instance.PreviewRect = Rect32{0, 0, 0, 0};
    instance.InputScale = 1.0f;
    instance.ShowDialog = 1;
    instance.PreviewImage = nullptr;
    instance.PreviewWidth = 0;
    instance.PreviewHeight = 0;
    instance.PreviewPixelCount = 0;
    instance.PreviewPlanes = 0;
    instance.render = nullptr;
    instance.runGuard = 0;
    instance.mapsPrepared = 0;
    std::fill(std::begin(instance.memoryDots), std::end(instance.memoryDots), 0);
    instance.frame = FrameValues{};
    instance.mapSet = 0;
}

namespace {
// An empty slot (0) reads as a null handle, as does a missing slot.
hostapi::Handle InstanceHandle() { return DataSlot ? reinterpret_cast<hostapi::Handle>(*DataSlot) : nullptr; }
}  // namespace

std::int16_t LockRecords() {
    hostapi::FilterRecord* record = CurrentFilterRecord;
    if (record == nullptr || record->parameters == nullptr || InstanceHandle() == nullptr)
        return hostapi::kFilterBadParameters;
    // A handle shorter than its record is not one the module made: nothing of it is read or written.
    if (!HandleHolds(record->parameters, kPlanetSettingsSize) || !HandleHolds(InstanceHandle(), kInstanceRecordSize))
        return hostapi::kFilterBadParameters;
    char* settings = LockHandle(record->parameters, true);
    char* instance = LockHandle(InstanceHandle(), true);
    // Both pointers are set before the check, so on failure one can be null while the other is
    // not: callers must go by the result. What was locked stays locked until UnlockRecords.
    Settings = reinterpret_cast<PlanetSettings*>(settings);
    Instance = reinterpret_cast<InstanceRecord*>(instance);
    if (settings == nullptr || instance == nullptr) return hostapi::kMemFullErr;
    return 0;
}

std::int16_t AllocateRecords() {
    hostapi::FilterRecord* record = CurrentFilterRecord;
    if (record == nullptr || DataSlot == nullptr) return hostapi::kFilterBadParameters;
    // An existing parameter handle keeps its contents, so its settings carry over, and a new one
    // is not filled in here. If the instance allocation then fails, the parameter handle stays in
    // the host's record and a later call reuses it.
    if (record->parameters == nullptr) {
        record->parameters = NewHandle(static_cast<std::int32_t>(kPlanetSettingsSize));
        if (record->parameters == nullptr) return hostapi::kMemFullErr;
    }
    if (*DataSlot == 0) {
        hostapi::Handle h = NewHandle(static_cast<std::int32_t>(kInstanceRecordSize));
        if (h == nullptr) return hostapi::kMemFullErr;
        *DataSlot = reinterpret_cast<std::intptr_t>(h);
    }
    const std::int16_t locked = LockRecords();
    if (locked != 0) return locked;
    // This also runs for an instance handle that already existed, which resets its state.
    InitInstance(*Instance);
    return 0;
}

void UnlockRecords() {
    // Going by the handles rather than by Settings and Instance also releases what a partly failed
    // lock took.
    if (hostapi::Handle h = InstanceHandle()) UnlockHandle(h);
    if (CurrentFilterRecord && CurrentFilterRecord->parameters) UnlockHandle(CurrentFilterRecord->parameters);
}

}  // namespace orbivane
