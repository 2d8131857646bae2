#include "hosts/common/silent_run.h"

#include <utility>

namespace orbivane::host {

hostapi::OSErr PlaySilently(PluginModule& module, const std::vector<DescriptorItem>& items,
                            const std::vector<HostImage*>& groups, std::vector<DescriptorItem>* returned) {
    DescriptorHost descriptors;
    descriptors.SetPlayMode(hostapi::kPlaySilent);
    descriptors.SetDescriptor(items, true);
    HostOptions options;
    options.descriptorParameters = descriptors.Parameters();
    FilterHost host(module, groups, std::move(options));
    const hostapi::OSErr result = host.Run();
    if (result == 0 && returned != nullptr) descriptors.Returned(*returned);
    return result;
}

}  // namespace orbivane::host
