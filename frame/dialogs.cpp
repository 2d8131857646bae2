#include "frame/dialogs.h"

#include <cstdio>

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
const DialogText kAbout = {
    "About",
    "Orbivane renders procedural planets: a lit globe, or one of thirteen maps of the same planet, from about sixty "
    "parameters and a seed.",
    "Visit Tarnwick's website..."};

}  // namespace

const DialogText& TextOf(DialogTemplate dialog) {
    switch (dialog) {
        case DialogTemplate::Refusal2: return kRefusal2;
        case DialogTemplate::Refusal3: return kRefusal3;
        case DialogTemplate::AboutBox: break;
    }
    return kAbout;
}

int RunModalDialog(DialogTemplate dialog) {
    const DialogText& d = TextOf(dialog);
    if (dialog == DialogTemplate::AboutBox) gAboutOpen = true;
    std::fprintf(stderr, "%s: %s\n", d.title, d.text);
    std::fflush(stderr);
    if (dialog == DialogTemplate::AboutBox) {
        gAboutOpen = false;
        return 1;
    }
    return 2;
}

bool AboutBoxOpen() { return gAboutOpen; }

}  // namespace orbivane
