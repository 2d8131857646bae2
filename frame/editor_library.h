// The editor library (OrbivaneEditor.so) beside this module: loaded on first
// use and kept for the life of the process.
#pragma once

#include <string>

namespace orbivane {

// A symbol of the editor library; nullptr with the reason when the library or
// the symbol cannot be had.
void* EditorLibrarySymbol(const char* name, std::string& error);

}  // namespace orbivane
