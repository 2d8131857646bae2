// Reading the host's scripting descriptor into the settings at start and
// writing every scripted parameter back at finish.
#pragma once

#include <cstdint>

#include "frame/instance_record.h"
#include "hostapi/descriptor_procs.h"

namespace orbivane {

// The 59 keys in terminology order, then a zero terminator.
const hostapi::DescriptorKeyID* ScriptKeyList();

bool HasDescriptorSupport();
// Support, a host other than PSP8 and PSP9, and a descriptor that opens.
bool HostHasScriptedParameters();

// Start: resets to defaults and stores the keys present; sets ShowDialog from
// the play mode. Returns a close error other than the missing-parameter code.
std::uint16_t ReadScriptParameters(InstanceRecord& instance);

// Start, before the run's checks: the map set its descriptor names
// (kMapSetKey) into instance.mapSet, 0 when it names none; false, the set
// left 0, for a value that is not a set the module can draw.
bool ReadMapSet(InstanceRecord& instance);

// Finish: writes all 59 keys in their written order.
std::int16_t WriteScriptParameters(InstanceRecord& instance);

}  // namespace orbivane
