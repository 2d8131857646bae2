// Describes a top-level window another program shows, for the Windows tests:
// waits for a visible window with the title, then prints its owner (by title,
// and whether it is disabled, as a modal window's owner is), its client
// area's size and where its top left is on the screen (where a test clicks),
// and its controls' texts in order: static texts, and buttons with the default
// one marked. With --popups it lists the other visible top-level windows of
// the window's thread instead (its tool tips, the windows it opened), by
// class, text and place.
//
//   window_probe.exe TITLE [SECONDS]     exit 0 when found, 1 when not within SECONDS (default 60)
//   window_probe.exe --popups TITLE      exit 1 when there is no window TITLE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), n, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

std::wstring TextOf(HWND window) {
    wchar_t text[4096] = {};
    DWORD_PTR length = 0;
    // WM_GETTEXT is carried across processes by the system.
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    if (IsWindowVisible(window) && TextOf(window) == search.title) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK DescribeControl(HWND control, LPARAM) {
    if (!IsWindowVisible(control)) return TRUE;
    const std::wstring kind = ClassOf(control);
    const std::wstring text = TextOf(control);
    if (lstrcmpiW(kind.c_str(), L"Button") == 0) {
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        std::printf("  button: \"%s\"%s\n", Utf8(text).c_str(), (style & 0x0F) == BS_DEFPUSHBUTTON ? " (default)" : "");
    } else if (lstrcmpiW(kind.c_str(), L"Static") == 0 && !text.empty()) {
        std::printf("  text: \"%s\"\n", Utf8(text).c_str());
    }
    return TRUE;
}

struct Popups {
    HWND window;
    DWORD thread;
};

BOOL CALLBACK DescribePopup(HWND window, LPARAM context) {
    const auto& popups = *reinterpret_cast<Popups*>(context);
    if (window == popups.window || !IsWindowVisible(window) ||
        GetWindowThreadProcessId(window, nullptr) != popups.thread)
        return TRUE;
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("popup: class \"%s\", text \"%s\", at %ld,%ld, %ld x %ld\n", Utf8(ClassOf(window)).c_str(),
                Utf8(TextOf(window)).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--popups") {
        Search search;
        search.title = Wide(argv[2]);
        EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            std::printf("no window \"%s\"\n", argv[2]);
            return 1;
        }
        Popups popups{search.found, GetWindowThreadProcessId(search.found, nullptr)};
        EnumWindows(DescribePopup, reinterpret_cast<LPARAM>(&popups));
        std::fflush(stdout);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: window_probe TITLE [SECONDS] | --popups TITLE\n");
        return 2;
    }
    Search search;
    search.title = Wide(argv[1]);
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 60;
    for (int tries = 0; tries < seconds * 10 && search.found == nullptr; ++tries) {
        EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) Sleep(100);
    }
    if (search.found == nullptr) {
        std::printf("no window \"%s\" within %d s\n", argv[1], seconds);
        return 1;
    }
    Sleep(300);  // the window lays itself out as it opens
    const HWND owner = GetWindow(search.found, GW_OWNER);
    if (owner != nullptr)
        std::printf("window \"%s\": owned by \"%s\"%s\n", argv[1], Utf8(TextOf(owner)).c_str(),
                    IsWindowEnabled(owner) ? "" : ", which it disables");
    else
        std::printf("window \"%s\": owned by no window\n", argv[1]);
    RECT client{};
    GetClientRect(search.found, &client);
    POINT origin{0, 0};
    ClientToScreen(search.found, &origin);
    std::printf("  client: %ld x %ld at %ld,%ld\n", client.right, client.bottom, origin.x, origin.y);
    EnumChildWindows(search.found, DescribeControl, 0);
    std::fflush(stdout);
    return 0;
}
