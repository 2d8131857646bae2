// The platform's side of loading a filter module: opening its file, finding
// its property list and terminology without running its code, and its entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/common/module_resources.h"

namespace orbivane::host {

// The library, or nullptr with the system's reason in error.
void* OpenModuleLibrary(const std::string& path, std::string& error);
void CloseModuleLibrary(void* library);
void* ModuleLibrarySymbol(void* library, const char* name);

// The bytes of a resource ("PiPL" or "AETE", id 16000) and the form they are in;
// false when the module has none.
bool ModuleLibraryResource(void* library, const char* type, const std::uint8_t*& data, std::size_t& size,
                           ResourceForm& form);

// The folder of the running executable, with a separator at its end; empty when unknown.
std::string ExecutableFolder();

}  // namespace orbivane::host
