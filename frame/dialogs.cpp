/*
 * Keeps the texts of the module's own dialogs and shows one at a time. RunModalDialog looks up the
 * text, tries the editor library's message window when there is a display, and falls back to
 * standard error when that window cannot be had or does not report success. A flag covers the time
 * the About box is up.
 */
#include "frame/dialogs.h"

#include <cstdio>
#include <string>

#include "editor/display.h"
#include "editor/editor_entry.h"
#include "frame/editor_library.h"
#include "settings/maker.h"

namespace orbivane {
namespace {

bool gAboutOpen = false;

const DialogText kRefusal2 = {
    "Plug-in error",
    "The filter cannot run because your paint program does not support enough of the Photoshop 3.0 plug-in standard.",
    "Cancel"};
const DialogText kRefusal3 = {
    "Plug-in error",
    "The filter cannot run on multichannel images. Convert the image to RGB or grayscale and run it again.", "Cancel"};
const DialogText kAbout = {kAboutTitle, kAboutText, kAboutWebButton};

}  // namespace

const DialogText& TextOf(DialogTemplate dialog) {
    switch (dialog) {
        case DialogTemplate::Refusal2: return kRefusal2;
        case DialogTemplate::Refusal3: return kRefusal3;
        case DialogTemplate::AboutBox: break;
    }
    // AboutBox arrives here, as would a value outside the enum, so the reference is always valid.
    return kAbout;
}

int RunModalDialog(DialogTemplate dialog) {
    const DialogText& d = TextOf(dialog);
    if (dialog == DialogTemplate::AboutBox) gAboutOpen = true;
    // A message box when a window can be shown, else a line on standard error.
    bool shown = false;
    if (editor::DisplayAvailable()) {
        std::string error;
        // The reason for a failed lookup is dropped, since the text still reaches the user through
        // standard error.
        if (auto show = reinterpret_cast<OrbivaneShowMessageProc>(EditorLibrarySymbol(kMessageEntryName, error)))
            shown = show(d.title, d.text, d.button, dialog == DialogTemplate::AboutBox ? 1 : 0) == kEditorAccepted;
    }
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", d.title, d.text);
        std::fflush(stderr);
    }
    if (dialog == DialogTemplate::AboutBox) {
        gAboutOpen = false;
        return 1;
    }
    // Returned even when the text went only to standard error, so callers need not know how it was
    // shown.
    return 2;
}

bool AboutBoxOpen() { return gAboutOpen; }

}  // namespace orbivane
