// Windows only: a problem the user of the Win32 editor must hear of, in a
// modal message over the editor's window: a warning with its title and OK.
#pragma once

#include <windows.h>

#include <string>

namespace orbivane::editor {

// title and text in UTF-8; owner (may be null) is disabled while it is open.
void ShowProblemWindows(HWND owner, const std::string& title, const std::string& text);

}  // namespace orbivane::editor
