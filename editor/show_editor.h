// Running the editor window from the module, in any host: a Qt application is
// made for the process when the host has none, and only when a display can be
// opened, since Qt ends a process that asks for one it cannot open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor/display.h"
#include "editor/editor_dialog.h"

class QWindow;

namespace orbivane::editor {

enum class EditorOutcome { Accepted, Cancelled, NoDisplay };

// Shows the editor modally over the settings.
EditorOutcome ShowEditor(PlanetSettings& settings, const EditorHost& host);

// Makes a window a transient of the host's native window (an X11 window id):
// the foreign window's stand-in, which must outlive the window's showing.
std::unique_ptr<QWindow> AttachToOwner(QWidget& window, std::intptr_t ownerWindow);

// The process's Qt application, made on first use; nullptr without a display.
QApplication* EnsureApplication();

}  // namespace orbivane::editor
