// The satellite chooser and the download progress window: the Clouds button's
// way to a real-clouds picture in the cloud cache.
#pragma once

#include "settings/planet_settings.h"

class QWidget;

namespace orbivane::editor {

// Shows "Choose clouds" over parent. OK downloads the checked source, "Try
// cache first" reads the cache and downloads only when it has nothing usable;
// either way DownloadedClouds becomes the source. True when a picture is in
// the cache for it afterwards; the module then loads it for the next render.
bool RunCloudChooser(QWidget* parent, PlanetSettings& settings);

}  // namespace orbivane::editor
