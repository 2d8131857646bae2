// A filter run as a script plays it silently: the items as the host's
// descriptor over an image of plane groups (one group: an image), every
// selector in turn.
#pragma once

#include <vector>

#include "hosts/common/descriptor.h"
#include "hosts/common/filter_host.h"

namespace orbivane::host {

// The module's result; with `returned`, the descriptor it handed back at finish.
hostapi::OSErr PlaySilently(PluginModule& module, const std::vector<DescriptorItem>& items,
                            const std::vector<PlaneGroup>& groups, std::vector<DescriptorItem>* returned = nullptr);
// Its groups the images alone.
std::vector<PlaneGroup> PlaneGroups(const std::vector<HostImage*>& images);

}  // namespace orbivane::host
