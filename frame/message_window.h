// Telling the user what the module has to say, in a window. On Linux the editor
// library's message box shows it when a display can be opened; on Windows it is
// a modal window of the module's own, owned by the host's window (the record's
// platform data), else by the active window. Where no window can be shown (no
// display, no visible desktop) it goes to standard error instead, so the module
// never waits for an answer nobody can give.
#pragma once

#include <string>

namespace orbivane {

enum class MessageKind {
    kWarning,  // a refusal or a problem: a warning and its one button
    kAbout,    // the About box: name, version and libraries, the web-site button beside OK
};

// Shows it modally and returns once the user has closed it; false when no
// window could be shown (nothing was shown).
bool ShowMessageWindow(const char* title, const char* text, const char* button, MessageKind kind);

// A problem that ends the run, for the user: on Linux on standard error
// ("Orbivane: problem"), on Windows in a message window.
void ReportProblem(const std::string& problem);

}  // namespace orbivane
