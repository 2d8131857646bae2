// Settings files' thumbnails in the editor: read from a file, and taken from
// the preview.
#pragma once

#include <QImage>
#include <string>

#include "editor/preview_geometry.h"
#include "settings/settings_file.h"

namespace orbivane::editor {

// The thumbnail a settings file carries; null when it has none or does not read.
QImage ThumbnailOf(const std::string& path);

// The thumbnail settings files carry: the largest centred square of the
// preview's view, 128 x 128, JPEG at quality 80; none when the view is too small.
SettingsThumbnail CaptureThumbnail(const QImage& surface, const PreviewView& view);

}  // namespace orbivane::editor
