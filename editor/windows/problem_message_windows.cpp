#include "editor/windows/problem_message_windows.h"

#include "base/wide_path.h"

namespace orbivane::editor {

void ShowProblemWindows(HWND owner, const std::string& title, const std::string& text) {
    const bool owned = owner != nullptr && IsWindow(owner);
    // Without an owner the message still keeps the thread's other windows waiting.
    MessageBoxW(owned ? owner : nullptr, WidePath(text).c_str(), WidePath(title).c_str(),
                MB_OK | MB_ICONWARNING | (owned ? MB_APPLMODAL : MB_TASKMODAL));
}

}  // namespace orbivane::editor
