// Drives the third-party host engine pspiHost (its DLL, loaded at run time)
// against a folder of filters: lists them, loads one by path, runs PspiAbout, and
// runs PspiExecute on an RGB image, then says whether the image changed. Both
// get the driver's own window, "pspiHost driver", as the host's window, as an
// application gives its main window; it is shown without being activated, so
// a module can know it only from the platform data. Where no window can be
// made (no display) they get none.
//
//   pspi_driver.exe PSPIHOST.DLL FILTER_FOLDER FILTER_PATH
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum TImgType { PSPI_IMG_TYPE_BGR = 0, PSPI_IMG_TYPE_BGRA, PSPI_IMG_TYPE_RGB };
using EnumCallback = void (*)(const char*, const char*, const char*, const wchar_t*);
using PspiGetVersion = const char* (*)();
using PspiSetPath = int (*)(const wchar_t*);
using PspiEnumerate = int (*)(EnumCallback, bool);
using PspiLoad = int (*)(const wchar_t*);
using PspiSetImage = int (*)(TImgType, int, int, void*, int, void*, int);
using PspiAbout = int (*)(HWND);
using PspiExecute = int (*)(HWND);

void Listed(const char* category, const char* name, const char* entry, const wchar_t* path) {
    std::printf("listed: category \"%s\", name \"%s\", entry \"%s\", file %ls\n", category ? category : "",
                name ? name : "", entry ? entry : "", path ? path : L"");
    std::fflush(stdout);
}

std::wstring Wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

template <typename T>
T Proc(HMODULE dll, const char* name) {
    auto p = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    if (p == nullptr) {
        std::printf("pspiHost lacks %s\n", name);
        std::exit(3);
    }
    return p;
}

HWND MakeHostWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    type.lpszClassName = L"PspiDriverHost";
    RegisterClassW(&type);
    HWND window = CreateWindowExW(0, type.lpszClassName, L"pspiHost driver", WS_OVERLAPPEDWINDOW, 40, 40, 720, 520,
                                  nullptr, nullptr, instance, nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
    }
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pspi_driver PSPIHOST.DLL FILTER_FOLDER FILTER_PATH\n");
        return 2;
    }
    HMODULE dll = LoadLibraryW(Wide(argv[1]).c_str());
    if (dll == nullptr) {
        std::printf("cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 3;
    }
    std::printf("pspiHost %s\n", Proc<PspiGetVersion>(dll, "pspiGetVersion")());
    std::printf("set path: %d\n", Proc<PspiSetPath>(dll, "pspiSetPath")(Wide(argv[2]).c_str()));
    std::fflush(stdout);
    std::printf("enumerate: %d\n", Proc<PspiEnumerate>(dll, "pspiPlugInEnumerate")(Listed, true));
    std::printf("load: %d\n", Proc<PspiLoad>(dll, "pspiPlugInLoad")(Wide(argv[3]).c_str()));
    std::fflush(stdout);

    const int width = 64, height = 48, stride = width * 3;
    std::vector<unsigned char> image(static_cast<std::size_t>(stride) * height);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> before = image;
    std::printf("set image: %d\n", Proc<PspiSetImage>(dll, "pspiSetImage")(PSPI_IMG_TYPE_RGB, width, height,
                                                                           image.data(), stride, nullptr, 0));
    const HWND host = MakeHostWindow();
    std::printf("host window: %s\n", host != nullptr ? "shown" : "none");
    std::fflush(stdout);
    std::printf("about: %d\n", Proc<PspiAbout>(dll, "pspiPlugInAbout")(host));
    std::fflush(stdout);
    std::printf("execute: %d\n", Proc<PspiExecute>(dll, "pspiPlugInExecute")(host));
    std::printf("image: %s\n", image == before ? "untouched" : "changed");
    std::fflush(stdout);
    return 0;
}
