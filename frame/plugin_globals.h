// Process-wide pointers, set by PluginMain at every call before the selector
// runs. One plug-in instance per process; the host calls from one thread.
#pragma once

#include <cstdint>

#include "frame/instance_record.h"
#include "hostapi/filter_record.h"
#include "settings/planet_settings.h"

namespace orbivane {

extern hostapi::FilterRecord* CurrentFilterRecord;  // null for the about selector
extern hostapi::AboutRecord* CurrentAboutRecord;    // the about selector's record
extern std::intptr_t* DataSlot;                     // holds the instance handle between calls
extern std::int16_t* ResultSlot;
extern hostapi::BasicSuite* BasicSuite;
extern void* ModuleInstance;
extern PlanetSettings* Settings;  // the locked parameter handle
extern InstanceRecord* Instance;  // the locked instance record

// Stores a result code for the host.
inline void SetResult(std::int16_t code) {
    if (ResultSlot) *ResultSlot = code;
}
inline std::int16_t Result() { return ResultSlot ? *ResultSlot : 0; }

}  // namespace orbivane
