// The satellite chooser and the download progress window: the Clouds button's
// way to a real-clouds picture in the cloud cache.
#pragma once

#include <functional>
#include <string>

#include "clouds/download.h"
#include "settings/planet_settings.h"

class QWidget;

namespace orbivane::editor {

// Gets source `index`'s picture into the cloud cache (the cached one first
// with tryCache): kDownloadOk, or a download code with the reason in error.
// The module does it; the editor only shows the progress.
using CloudFetch = std::function<int(int index, bool tryCache, const DownloadOptions& options, std::string& error)>;

// Converts a picture on disk as source `index`'s into the cloud cache, by the
// module: kDownloadOk, or a code with the reason in error.
using CloudImport = std::function<int(int index, const std::string& path, std::string& error)>;

// Shows "Choose clouds" over parent. OK downloads the checked source, "Try
// cache first" reads the cache and downloads only when it has nothing usable;
// either way DownloadedClouds becomes the source. True when a picture is in
// the cache for it afterwards; the module then loads it for the next render.
// With `import`, "Import picture..." takes a GIF or JPEG on disk as the
// checked source's picture instead of a download. One download at a time:
// its status window is modal, a call while it runs brings it to the front and
// returns false, and a Cancel there makes the call false even when the
// download ends well meanwhile.
bool RunCloudChooser(QWidget* parent, PlanetSettings& settings, const CloudFetch& fetch,
                     const CloudImport& import = {});

}  // namespace orbivane::editor
