// The system's colour dialog behind the host's colour services (kChooseColor):
// on Windows the common colour dialog, owned by the window that is active when
// the plug-in asks (its own modal window) or else by the host's window;
// elsewhere the host has none and offers no colour services.
#pragma once

#include <cstdint>
#include <string>

namespace orbivane::host {

// Whether this platform's host has a colour dialog to offer.
bool HostPicksColours();

// Shows the dialog titled `prompt` (UTF-8) on the colour `rgb`; true with the
// colour chosen in `rgb`, false (and `rgb` as it was) when it was cancelled or
// could not be shown. `hostWindow` is the host's window (an HWND), or 0.
bool PickHostColour(const std::string& prompt, std::uint8_t rgb[3], std::intptr_t hostWindow);

}  // namespace orbivane::host
