// The About box and the information window: what the filter is, its version,
// and the libraries it is built with.
#pragma once

class QWidget;
class QString;

namespace orbivane::editor {

// Name and version, the description (a default one when empty), the libraries.
QString AboutText(const QString& description);
// Modal, over parent (none: centred on the screen); its second button opens
// the maker's web site.
void ShowAboutBox(QWidget* parent, const char* title, const char* text, const char* webButton);
// A window of its own beside the editor, closed with it.
void OpenInformationWindow(QWidget* parent);

}  // namespace orbivane::editor
