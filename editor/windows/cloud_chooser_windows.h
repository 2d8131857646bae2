// Windows only: the satellite chooser, its download status window and the
// login the server may ask for, as Win32 dialogs built in memory. What they do
// is editor/cloud_choice.h's, as in the Qt chooser.
#pragma once

#include <windows.h>

#include "editor/cloud_choice.h"
#include "settings/planet_settings.h"

namespace orbivane::editor {

// Shows "Choose clouds" modally over owner (may be null) with a radio button
// for each of the module's sources. OK downloads the checked source, "Try
// cache first" reads the cache and downloads only when it has nothing usable;
// either way DownloadedClouds becomes the source. True when a picture is in
// the cache for it afterwards; the module then loads it for the next render.
// With `import`, "Import picture..." takes a GIF or JPEG on disk as the
// checked source's picture instead of a download; with `updateList`, "Update
// this list" fetches the maker's current list. The download runs on a thread
// of its own behind "Download Status" (modal, with the bytes received and
// expected, and Cancel); a call while one runs brings that window to the front
// and returns false, and a Cancel there makes the call false even when the
// download ends well meanwhile. Problems are told in message boxes; Cancel
// changes nothing.
bool RunCloudChooserWindows(HWND owner, PlanetSettings& settings, const CloudFetch& fetch, const CloudImport& import,
                            const CloudSourcesQuery& sources, const CloudListUpdate& updateList = {});

}  // namespace orbivane::editor
