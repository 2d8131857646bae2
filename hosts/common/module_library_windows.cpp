// Loading a filter module on Windows: LoadLibrary, and its resources as the
// Windows resources PiPL and AETE of id 16000, in this architecture's form.
#include <windows.h>

#include "base/wide_path.h"
#include "hosts/common/module_library.h"

namespace orbivane::host {

void* OpenModuleLibrary(const std::string& path, std::string& error) {
    // With this flag, the libraries the module depends on are searched for in its own folder
    // first, not in the executable's; Windows expects a full path for that.
    HMODULE library = LoadLibraryExW(WidePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) error = SystemErrorText(GetLastError());
    return reinterpret_cast<void*>(library);
}

void CloseModuleLibrary(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

void* ModuleLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool ModuleLibraryResource(void* library, const char* type, const std::uint8_t*& data, std::size_t& size,
                           ResourceForm& form) {
    const auto module = static_cast<HMODULE>(library);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(16000), WidePath(type).c_str());
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    // The pointer leads into the loaded module, so it needs no freeing but is valid only until the
    // library is closed.
    data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    if (data == nullptr) return false;
    size = SizeofResource(module, found);
    // A loaded module has the same pointer size as this process, so the host's own size tells the
    // form.
    form = sizeof(void*) == 8 ? ResourceForm::Windows64 : ResourceForm::Windows32;
    return true;
}

std::string ExecutableFolder() {
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
    // A result equal to the buffer size means the path was cut off, so it counts as unknown, like
    // 0 for failure.
    if (n == 0 || n >= 32768) return {};
    const std::string exe = Utf8(std::wstring(path, n));
    // Accepts either separator and keeps it at the end.
    const std::size_t slash = exe.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

}  // namespace orbivane::host
