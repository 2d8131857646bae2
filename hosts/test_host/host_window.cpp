// Linux: the platform data's window is not used; there is none.
#include "hosts/test_host/host_window.h"

namespace orbivane::host {

std::intptr_t MakeHostWindow(bool) { return 0; }

}  // namespace orbivane::host
