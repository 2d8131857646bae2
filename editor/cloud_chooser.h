// The satellite chooser and the download progress window in Qt: the Clouds
// button's way to a real-clouds picture in the cloud cache. What it does is
// editor/cloud_choice.h's; this draws it.
#pragma once

#include "editor/cloud_choice.h"
#include "settings/planet_settings.h"

class QWidget;

namespace orbivane::editor {

// Shows "Choose clouds" over parent with a radio button for each of the
// module's sources. OK downloads the checked source, "Try cache first" reads
// the cache and downloads only when it has nothing usable; either way
// DownloadedClouds becomes the source. True when a picture is in the cache for
// it afterwards; the module then loads it for the next render. With `import`,
// "Import picture..." takes a GIF or JPEG on disk as the checked source's
// picture instead of a download; with `updateList`, "Update this list"
// fetches the maker's current list. One download at a time: its status window
// is modal, a call while it runs brings it to the front and returns false,
// and a Cancel there makes the call false even when the download ends well
// meanwhile. Without `sources` (a module that lists none) it says so.
bool RunCloudChooser(QWidget* parent, PlanetSettings& settings, const CloudFetch& fetch, const CloudImport& import,
                     const CloudSourcesQuery& sources, const CloudListUpdate& updateList = {});

}  // namespace orbivane::editor
