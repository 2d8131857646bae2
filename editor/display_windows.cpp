// On Windows a window can be shown where the process's window station is the
// interactive one (not a service's); a station that cannot be asked counts as it.
#include <windows.h>

#include "editor/display.h"

namespace orbivane::editor {

bool DisplayAvailable() {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    HWINSTA station = GetProcessWindowStation();
    if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace orbivane::editor
