// Windows only: the editor's entry inside the module. On Windows the editor's
// view is part of the module (Win32 is always there), so the module calls this
// where elsewhere it looks the entry up in the editor library.
#pragma once

#include <cstdint>

#include "editor/editor_entry.h"

// As OrbivaneShowEditorProc: runs the editor window modally over the settings,
// owned by the host's window: kEditorAccepted, kEditorCancelled,
// kEditorNoDisplay (no window could be made) or kEditorFailed (both with the
// settings as they came). Nothing thrown leaves it.
extern "C" std::int32_t OrbivaneShowEditorWindow(orbivane::PlanetSettings* settings, const OrbivaneEditorHost* host);
