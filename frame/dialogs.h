// The module's own dialogs: refusals and the About box. They are modal: each is
// a message window (frame/message_window.h), or its title and text on standard
// error where no window can be shown.
#pragma once

namespace orbivane {

enum class DialogTemplate {
    Refusal2,  // the host lacks advanceState
    Refusal3,  // multichannel images
    AboutBox,
};

struct DialogText {
    const char* title;
    const char* text;
    const char* button;  // the dialog's one button
};

const DialogText& TextOf(DialogTemplate dialog);

// Shows the dialog modally; returns the id of the command that closed it
// (2 = Cancel for the refusals, 1 for the About box).
int RunModalDialog(DialogTemplate dialog);

// True while the About box is shown.
bool AboutBoxOpen();

}  // namespace orbivane
