// Drives the third-party host engine pspiHost (its DLL, loaded at run time)
// against a folder of filters: lists them, loads one by path, runs PspiAbout, and
// runs PspiExecute on an RGB image, then says whether the image changed. Both
// get the driver's own window, "pspiHost driver", as the host's window, as an
// application gives its main window; it is shown without being activated, so
// a module can know it only from the platform data. Where no window can be
// made (no display) they get none. The engine asks the application for colours
// (its colour services call back with no colour of the plug-in's): the driver
// answers with the system's colour dialog, owned by the window the user is in.
// With --execute-only the driver runs no About; --size gives the image's size
// (64 x 48 unless it is given); with --image it writes the image after
// Execute as a raw image ("orbivane-raw W H 3 0 8" and the RGB samples).
//
//   pspi_driver.exe PSPIHOST.DLL FILTER_FOLDER FILTER_PATH [--execute-only] [--size WxH] [--image OUT.raw]
#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The engine's interface. Its 32-bit build uses the C calling convention for
// its entries and callbacks alike (its entries return with a plain ret, and it
// pops its callbacks' arguments itself), whatever its header says.
enum TImgType { PSPI_IMG_TYPE_BGR = 0, PSPI_IMG_TYPE_BGRA, PSPI_IMG_TYPE_RGB };
using EnumCallback = void (*)(const char*, const char*, const char*, const wchar_t*);
using ColourCallback = bool (*)(unsigned int&);  // 0x00RRGGBB out; false: none chosen
using PspiGetVersion = const char* (*)();
using PspiSetPath = int (*)(const wchar_t*);
using PspiEnumerate = int (*)(EnumCallback, bool);
using PspiLoad = int (*)(const wchar_t*);
using PspiSetImage = int (*)(TImgType, int, int, void*, int, void*, int);
using PspiSetColourPicker = int (*)(ColourCallback);
using PspiAbout = int (*)(HWND);
using PspiExecute = int (*)(HWND);

HWND gHostWindow = nullptr;

// The host calls this during pspiPlugInEnumerate. Null strings print as empty ones, and the flush
// keeps the lines already listed if a later filter brings the process down.
void Listed(const char* category, const char* name, const char* entry, const wchar_t* path) {
    std::printf("listed: category \"%s\", name \"%s\", entry \"%s\", file %ls\n", category ? category : "",
                name ? name : "", entry ? entry : "", path ? path : L"");
    std::fflush(stdout);
}

// The length of -1 makes the count include the terminator, so "abc" gives n = 4 and the final
// resize leaves 3 characters.
std::wstring Wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

// The application's colour picker: the system's dialog over the window the
// user is in (the plug-in's, which it disables meanwhile), on the last colour chosen.
bool PickColour(unsigned int& colour) {
    static COLORREF last = RGB(0, 0, 0), custom[16] = {};
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    const HWND active = GetActiveWindow();
    choose.hwndOwner = active != nullptr ? active : gHostWindow;
    choose.rgbResult = last;
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    if (!ChooseColorW(&choose)) {
        std::printf("colour picker: cancelled\n");
        std::fflush(stdout);
        return false;
    }
    last = choose.rgbResult;
    colour = static_cast<unsigned int>(GetRValue(last)) << 16 | static_cast<unsigned int>(GetGValue(last)) << 8 |
             GetBValue(last);
    std::printf("colour picker: %u,%u,%u\n", GetRValue(last), GetGValue(last), GetBValue(last));
    std::fflush(stdout);
    return true;
}

// T must match the export's real signature, since nothing checks it. A missing export ends the
// program with code 3, the same as a DLL that does not load.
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
    bool about = true;
    const char* imagePath = nullptr;
    int width = 64, height = 48;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--execute-only") == 0) {
            about = false;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
                   width <= 4096 && height <= 4096) {
            ++i;
        } else if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc) {
            imagePath = argv[++i];
        } else {
            argc = 0;
            break;
        }
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: pspi_driver PSPIHOST.DLL FILTER_FOLDER FILTER_PATH [--execute-only] [--size WxH] "
                     "[--image OUT.raw]\n");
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

    const int stride = width * 3;
    std::vector<unsigned char> image(static_cast<std::size_t>(stride) * height);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> before = image;
    std::printf("set image: %d\n", Proc<PspiSetImage>(dll, "pspiSetImage")(PSPI_IMG_TYPE_RGB, width, height,
                                                                           image.data(), stride, nullptr, 0));
    std::printf("colour picker set: %d\n", Proc<PspiSetColourPicker>(dll, "pspiSetColorPickerCallBack")(PickColour));
    const HWND host = gHostWindow = MakeHostWindow();
    std::printf("host window: %s\n", host != nullptr ? "shown" : "none");
    std::fflush(stdout);
    if (about) {
        std::printf("about: %d\n", Proc<PspiAbout>(dll, "pspiPlugInAbout")(host));
        std::fflush(stdout);
    }
    std::printf("execute: %d\n", Proc<PspiExecute>(dll, "pspiPlugInExecute")(host));
    std::printf("image: %s\n", image == before ? "untouched" : "changed");
    std::fflush(stdout);
    if (imagePath != nullptr) {
        std::FILE* f = std::fopen(imagePath, "wb");
        const bool written = f != nullptr && std::fprintf(f, "orbivane-raw %d %d 3 0 8\n", width, height) > 0 &&
                             std::fwrite(image.data(), 1, image.size(), f) == image.size();
        if (f == nullptr || std::fclose(f) != 0 || !written) {
            std::printf("%s: cannot be written\n", imagePath);
            return 3;
        }
    }
    return 0;
}
