// The editor's pictures, drawn by code so that they are the same on every
// machine: the 963 x 641 panel, the two slider tracks (135 x 12), the thumb
// (12 x 10), the direction-ball face (85 x 85) and its marker, the button
// icons, the dot-preview frame (96 x 96) and the About picture. Each is made
// at a device-pixel ratio so that it stays crisp on dense screens.
#pragma once

#include <QImage>

namespace orbivane::editor {

// A picture by its resource id (239 panel, 101/102 tracks, 120 thumb, 180 ball,
// 122 marker, 217 dot-preview frame, 300 About picture, icons by button icon id);
// a null image for an id without one.
QImage Artwork(int id, qreal scale = 1.0);

}  // namespace orbivane::editor
