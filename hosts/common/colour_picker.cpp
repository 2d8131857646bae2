// Linux: the host has no colour dialog; the plug-in uses its own.
#include "hosts/common/colour_picker.h"

namespace orbivane::host {

bool HostPicksColours() { return false; }

bool PickHostColour(const std::string&, std::uint8_t[3], std::intptr_t) { return false; }

}  // namespace orbivane::host
