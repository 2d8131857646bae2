/*
 * Converts between the thumbnail stored in a settings file and Qt images. Reading accepts raw RGB
 * rows or JPEG data; capturing crops the preview, scales the crop and encodes it as JPEG.
 */
#include "editor/thumbnails.h"

#include <QBuffer>
#include <algorithm>

namespace orbivane::editor {

QImage ThumbnailOf(const std::string& path) {
    PlanetSettings ignored{};
    SettingsThumbnail thumbnail;
    if (ReadSettingsFile(path, ignored, true, true, &thumbnail).status != 0 || !thumbnail.present) return QImage();
    // The QImage merely wraps the thumbnail's bytes, which go away on return, so a deep copy is
    // handed out.
    if (thumbnail.raw)
        return QImage(thumbnail.bytes.data(), thumbnail.width, thumbnail.height, thumbnail.width * 3,
                      QImage::Format_RGB888)
            .copy();
    QImage image;
    image.loadFromData(thumbnail.bytes.data(), static_cast<int>(thumbnail.bytes.size()), "JPG");
    return image;
}

SettingsThumbnail CaptureThumbnail(const QImage& surface, const PreviewView& view) {
    SettingsThumbnail thumbnail;
    const int side = std::min(view.width, view.height);
    if (side < 16) return thumbnail;
    // The surface may be drawn at the screen's device-pixel ratio: the square in its own pixels.
    const qreal scale = surface.devicePixelRatio();
    // A 480 x 270 view has a side of 270 and a left margin of 105; at a ratio of 2 the square
    // starts at x 210 and is 540 wide.
    const QRect square(static_cast<int>((view.width - side) / 2 * scale),
                       static_cast<int>((view.height - side) / 2 * scale), static_cast<int>(side * scale),
                       static_cast<int>(side * scale));
    QImage picture = surface.copy(square);
    picture.setDevicePixelRatio(1.0);
    picture = picture.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPG", 80)) return thumbnail;
    // Set after the encoding succeeded, so a failed save returns a thumbnail marked as absent.
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 128;
    thumbnail.bytes.assign(bytes.begin(), bytes.end());
    return thumbnail;
}

}  // namespace orbivane::editor
