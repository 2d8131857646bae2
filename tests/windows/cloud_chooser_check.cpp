// Runs the Win32 cloud chooser over a window of its own, session after
// session, with a module that is not there: its fetch, import and list update
// are fakes that report what they were asked. tests/windows/cloud_chooser.sh
// drives the windows with xdotool. The sessions, in order:
//   cancel       the chooser opens on the first source (the settings' one is
//                absent) and Cancel changes nothing
//   login        source 2 checked, OK: the download asks for a login halfway
//                and gets the one typed, then ends well
//   failure      Try cache first: the download fails, its reason is shown
//   cancel-wins  OK, then Cancel in the status window: the call is false
//                although the download ends well; a second call while it runs
//                is refused at once
//   update       Update this list brings source 10; it is checked and a
//                picture on disk imported as its own, with no download
// Each session's outcome goes to standard output ("cancel: false ...") and
// the check ends with status 1 when one is not what it should be. Meanwhile a
// thread writes every change of this program's windows to REPORT: the
// window's title and owner, then its controls with their texts, states and
// centres on the screen, for the script to click.
//   cloud-chooser-check.exe REPORT
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "base/wide_path.h"
#include "editor/windows/cloud_chooser_windows.h"

namespace {

using namespace orbivane;
using namespace orbivane::editor;

std::mutex reportLock;
FILE* report = nullptr;

void Report(const std::string& text) {
    const std::lock_guard<std::mutex> hold(reportLock);
    std::fputs(text.c_str(), report);
    std::fflush(report);
}

std::string TextOf(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000, &length);
    return Utf8(text);
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return Utf8(name);
}

BOOL CALLBACK DescribeControl(HWND control, LPARAM context) {
    if (!IsWindowVisible(control)) return TRUE;
    auto& out = *reinterpret_cast<std::string*>(context);
    const std::string kind = ClassOf(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    RECT r{};
    GetWindowRect(control, &r);
    std::string line;
    if (lstrcmpiA(kind.c_str(), "Button") == 0) {
        const LONG type = style & BS_TYPEMASK;
        const bool radio = type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
        line = std::string(radio ? "radio" : "button") + " \"" + TextOf(control) + "\"";
        if (radio && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) line += " checked";
        if (type == BS_DEFPUSHBUTTON) line += " default";
    } else if (lstrcmpiA(kind.c_str(), "Static") == 0) {
        const std::string text = TextOf(control);
        if (text.empty()) return TRUE;
        line = "text \"" + text + "\"";
    } else if (lstrcmpiA(kind.c_str(), "Edit") == 0) {
        line = std::string("edit") + ((style & ES_PASSWORD) != 0 ? " password" : "");
    } else {
        return TRUE;
    }
    if (!IsWindowEnabled(control)) line += " disabled";
    out += "  " + line + " at " + std::to_string((r.left + r.right) / 2) + "," +
           std::to_string((r.top + r.bottom) / 2) + "\n";
    return TRUE;
}

// Each of this program's visible windows as the report shows it.
BOOL CALLBACK DescribeWindow(HWND window, LPARAM context) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    const std::string title = TextOf(window);
    if (title.empty()) return TRUE;
    std::string text = "window \"" + title + "\"";
    if (const HWND owner = GetWindow(window, GW_OWNER); owner != nullptr)
        text += " owned by \"" + TextOf(owner) + "\"" + (IsWindowEnabled(owner) ? "" : ", which it disables");
    text += "\n";
    EnumChildWindows(window, DescribeControl, reinterpret_cast<LPARAM>(&text));
    (*reinterpret_cast<std::map<HWND, std::string>*>(context))[window] = text;
    return TRUE;
}

std::atomic<bool> describing{true};

void DescribeWindows() {
    std::map<HWND, std::string> told;
    while (describing) {
        std::map<HWND, std::string> now;
        EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&now));
        for (const auto& [window, text] : now)
            if (told[window] != text) Report(text);
        told = now;
        Sleep(100);
    }
}

// The module's list: twelve sources, the last two absent until an update.
CloudSourceList list;

CloudSourceList StartingList() {
    CloudSourceList l;
    l.version = 6;
    for (int i = 0; i < 12; ++i) l.sources.push_back({i < 10 ? "Test source " + std::to_string(i) : "", i < 10});
    l.sources[9].text = "Sun & Moon 4 km";
    return l;
}

HWND owner = nullptr;
PlanetSettings settings{};
std::string fetched, imported;  // what the fakes were asked
int fetches = 0;
std::string secondCall = "none";
int failures = 0;

const CloudSourcesQuery kSources = [] { return list; };

void Expect(const char* session, bool result, bool wanted, const std::string& seen, const std::string& expected) {
    std::printf("%s: %s, DownloadedClouds %d, LoadedCloudIndex %d, fetched \"%s\", imported \"%s\"\n", session,
                result ? "true" : "false", settings.DownloadedClouds, settings.LoadedCloudIndex, fetched.c_str(),
                imported.c_str());
    if (result != wanted || seen != expected) {
        std::printf("%s: FAILED: expected %s with %s\n", session, wanted ? "true" : "false", expected.c_str());
        ++failures;
    }
    std::fflush(stdout);
}

std::string Seen() {
    return std::to_string(settings.DownloadedClouds) + " " + std::to_string(settings.LoadedCloudIndex) + " [" +
           fetched + "] [" + imported + "]";
}

bool Run(const char* session, const CloudFetch& fetch, const CloudImport& import = {},
         const CloudListUpdate& update = {}) {
    Report(std::string("session ") + session + "\n");
    fetched.clear(), imported.clear();
    return RunCloudChooserWindows(owner, settings, fetch, import, kSources, update);
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        // The Clouds button again while a download runs.
        secondCall = RunCloudChooserWindows(window, settings, {}, {}, kSources) ? "true" : "false";
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cloud-chooser-check REPORT\n");
        return 2;
    }
    report = std::fopen(argv[1], "wb");  // lines end in \n alone
    if (report == nullptr) return 2;
    WNDCLASSW owners{};
    owners.lpfnWndProc = OwnerProc;
    owners.hInstance = GetModuleHandleW(nullptr);
    owners.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    owners.lpszClassName = L"CloudChooserCheck";
    RegisterClassW(&owners);
    owner = CreateWindowW(L"CloudChooserCheck", L"Cloud chooser check", WS_OVERLAPPEDWINDOW, 20, 20, 760, 560, nullptr,
                          nullptr, owners.hInstance, nullptr);
    ShowWindow(owner, SW_SHOW);
    std::thread describer(DescribeWindows);
    list = StartingList();
    settings.DownloadedClouds = 11;
    settings.LoadedCloudIndex = 5;

    const CloudFetch none = [](int, bool, const CloudFetchOptions&, std::string& error) {
        ++fetches;
        fetched = "unexpected";
        return error = "no download was expected", kCloudsFailed;
    };
    bool result = Run("cancel", none);
    Expect("cancel", result, false, Seen(), "11 5 [] []");

    const CloudFetch withLogin = [](int index, bool tryCache, const CloudFetchOptions& options, std::string& error) {
        options.progress(200 * 1024, 512 * 1024);
        std::string user, password;
        if (!options.credentials(user, password)) return error = "no login given", kCloudsFailed;
        fetched = std::to_string(index) + (tryCache ? " cache " : " ") + user + ":" + password;
        for (int k = 300; k <= 512; k += 53) {
            options.progress(static_cast<std::uint64_t>(k) * 1024, 512 * 1024);
            Sleep(100);
        }
        return kCloudsOk;
    };
    result = Run("login", withLogin);
    Expect("login", result, true, Seen(), "2 -1 [2 ada:s3cret] []");

    const CloudFetch refused = [](int index, bool tryCache, const CloudFetchOptions& options, std::string& error) {
        options.progress(0, 0);
        fetched = std::to_string(index) + (tryCache ? " cache" : "");
        return error = "the server refused the picture", 97;
    };
    result = Run("failure", refused);
    Expect("failure", result, false, Seen(), "2 -1 [2 cache] []");

    const CloudFetch slow = [](int index, bool, const CloudFetchOptions& options, std::string&) {
        fetched = std::to_string(index);
        PostMessageW(owner, WM_APP, 0, 0);
        // On until the user cancels, then it ends well all the same.
        for (int k = 0; k < 600 && options.progress(static_cast<std::uint64_t>(k % 100) * 1024, 100 * 1024); ++k)
            Sleep(50);
        Sleep(300);
        return kCloudsOk;
    };
    result = Run("cancel-wins", slow);
    Expect("cancel-wins", result, false, Seen() + " second call " + secondCall, "2 -1 [2] [] second call false");

    const CloudListUpdate update = [](const CloudFetchOptions& options, std::string&) {
        for (int k = 0; k <= 4; ++k) {
            options.progress(static_cast<std::uint64_t>(k) * 10 * 1024, 40 * 1024);
            Sleep(100);
        }
        list.version = 7;
        list.sources[10] = {"Test source ten", true};
        return kCloudsOk;
    };
    const CloudImport import = [](int index, const std::string& path, std::string&) {
        imported = std::to_string(index) + " " + path.substr(path.find_last_of("\\/") + 1);
        return kCloudsOk;
    };
    result = Run("update", none, import, update);
    Expect("update", result, true, Seen(), "10 -1 [] [10 sat.gif]");
    Report("session done\n");

    describing = false;
    describer.join();
    DestroyWindow(owner);
    std::fclose(report);
    std::printf("fetches nobody asked for: %d\n", fetches);
    return failures == 0 && fetches == 0 ? 0 : 1;
}
