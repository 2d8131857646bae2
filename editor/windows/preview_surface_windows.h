// Windows only: the preview's pixels and the settings files' thumbnails. The
// host's display service draws the view into a memory DC (a 32-bit top-down
// DIB section at least the view's size); the window shows its top-left part;
// a thumbnail is the largest centred square of it, 128 x 128, as JPEG.
#pragma once

#include <string>

#include "editor/preview_geometry.h"
#include "editor/windows/gdi_pictures_windows.h"
#include "settings/settings_file.h"

namespace orbivane::editor {

class PreviewSurface {
public:
    // Room for width x height device pixels (white where nothing was drawn
    // yet); false when there is no memory for it.
    bool Prepare(int width, int height);
    HDC Dc() const { return surface_.Dc(); }
    // What the host drew: its top-left width x height, the view's pixels.
    void Drawn(int width, int height) { drawnWidth_ = width, drawnHeight_ = height; }
    int DrawnWidth() const { return drawnWidth_; }
    int DrawnHeight() const { return drawnHeight_; }
    const DibSurface& Surface() const { return surface_; }
    // The largest centred square of the view, 128 x 128, JPEG at quality 80;
    // none when the view is smaller than 16 pixels or nothing was drawn.
    SettingsThumbnail Thumbnail(const PreviewView& view) const;

private:
    DibSurface surface_;
    int drawnWidth_ = 0, drawnHeight_ = 0;
};

// The thumbnail a settings file carries (JPEG or raw RGB), resampled into a
// side x side surface; false when the file has none or it does not decode.
bool LoadSettingsThumbnail(const std::string& path, int side, DibSurface& into);

}  // namespace orbivane::editor
