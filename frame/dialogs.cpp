/*
 * Looks up a dialog's fixed title, text and button, shows them through ShowMessageWindow and
 * returns a fixed command id. The id depends on the dialog alone, so a refusal gives 2 even when
 * its text went to standard error.
 */
#include "frame/dialogs.h"

#include <cstdio>

#include "frame/message_window.h"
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
        // Leaves the switch for the return below, so a value outside the enumeration also gets the
        // About text.
        case DialogTemplate::AboutBox: break;
    }
    return kAbout;
}

int RunModalDialog(DialogTemplate dialog) {
    const DialogText& d = TextOf(dialog);
    // Set before the blocking call and cleared after it, so code that runs while the box is up
    // gets true from AboutBoxOpen.
    if (dialog == DialogTemplate::AboutBox) gAboutOpen = true;
    // A message window when one can be shown, else a line on standard error.
    const MessageKind kind = dialog == DialogTemplate::AboutBox ? MessageKind::kAbout : MessageKind::kWarning;
    if (!ShowMessageWindow(d.title, d.text, d.button, kind)) {
        std::fprintf(stderr, "%s: %s\n", d.title, d.text);
        std::fflush(stderr);
    }
    if (dialog == DialogTemplate::AboutBox) {
        gAboutOpen = false;
        return 1;
    }
    return 2;
}

bool AboutBoxOpen() { return gAboutOpen; }

}  // namespace orbivane
