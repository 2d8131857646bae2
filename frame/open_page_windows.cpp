// Opening the maker's web page in the user's browser: the shell's handler for
// the address, which is passed as the file to open (never a command line).
// windows.h before the shell's header, which builds on it.
#include <windows.h>

#include <shellapi.h>

#include "base/wide_path.h"
#include "frame/host_services.h"
#include "settings/maker.h"

namespace orbivane {

bool OpenMakerWebPage() {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", WidePath(kMakerWebAddress).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace orbivane
