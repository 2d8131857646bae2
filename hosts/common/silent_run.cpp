/*
 * Runs a filter once with its parameters supplied through a descriptor in silent play mode, and
 * wraps images as plane groups for such a run.
 */
#include "hosts/common/silent_run.h"

#include <utility>

namespace orbivane::host {

hostapi::OSErr PlaySilently(PluginModule& module, const std::vector<DescriptorItem>& items,
                            const std::vector<PlaneGroup>& groups, std::vector<DescriptorItem>* returned) {
    // Declared before the host, so it is destroyed after it.
    DescriptorHost descriptors;
    descriptors.SetPlayMode(hostapi::kPlaySilent);
    descriptors.SetDescriptor(items, true);
    HostOptions options;
    options.descriptorParameters = descriptors.Parameters();
    FilterHost host(module, groups, std::move(options));
    const hostapi::OSErr result = host.Run();
    // A failed run leaves the caller's list untouched.
    if (result == 0 && returned != nullptr) descriptors.Returned(*returned);
    return result;
}

std::vector<PlaneGroup> PlaneGroups(const std::vector<HostImage*>& images) {
    std::vector<PlaneGroup> groups;
    for (HostImage* image : images) groups.push_back(PlaneGroup{image});
    return groups;
}

}  // namespace orbivane::host
