// Windows only: the Win32 editor's colour dialog, as the Qt editor's: the
// system's colour dialog, opened full, standing beside its owner, with the 16
// custom colours kept for the life of the process, the chip and the preview
// following the colour while it changes.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace orbivane::editor {

// The colour of a chip (16-bit components, 8 significant bits: value << 8)
// asked of the user in a dialog titled prompt (UTF-8), owned by owner (disabled
// while it is open). While it is open, each colour the dialog shows as the
// user changes it is put in colour and told to follow (may be empty). OK:
// true, colour the chosen one. Cancel or the close box: false, colour put back
// as it was, and follow told it once more if it was told another. False with
// colour unchanged when the dialog cannot be shown, or at once while another
// colour dialog is open.
bool PickColourWindows(HWND owner, const std::string& prompt, std::array<std::uint16_t, 3>& colour,
                       const std::function<void(const std::array<std::uint16_t, 3>&)>& follow);

// Whether a colour dialog is open now.
bool ColourDialogOpenWindows();

}  // namespace orbivane::editor
