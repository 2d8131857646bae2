// The test host's own window, which owns the module's windows as an
// application's main window does: visible and titled "Orbivane test host".
#pragma once

#include <cstdint>

namespace orbivane::host {

// The window as the platform data's handle (an HWND); 0 where the system has
// no such window (Linux) or none can be made (no display). Shown without
// being activated, a module can know it only from the platform data; activated,
// it is the thread's active window too.
std::intptr_t MakeHostWindow(bool activate);

}  // namespace orbivane::host
