// The editor's preview: rendering the view (at the screen's device-pixel
// ratio), following drags while renders are quick, the zoom and the centre.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "editor/control_widgets.h"
#include "editor/editor_dialog.h"

namespace orbivane::editor {
namespace {}  // namespace

void EditorDialog::RenderPreview(bool withPlanet) {
    if (!previewOn_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int zoom = settings_.PreviewZoom;
    view_ = ViewFor(host_.selectionWidth, host_.selectionHeight, zoom);
    // On a dense screen the view is rendered at a finer zoom, as near the
    // screen's pixels as whole image pixels allow, and drawn scaled to its place.
    const int fine = std::max(1, static_cast<int>(std::floor(zoom / devicePixelRatioF())));
    const int width = static_cast<int>(static_cast<std::int64_t>(view_.width) * zoom / fine);
    const int height = static_cast<int>(static_cast<std::int64_t>(view_.height) * zoom / fine);
    if (surface_.width() < width || surface_.height() < height) {
        surface_ = QImage(std::max(width, kViewMaxWidth), std::max(height, kViewMaxHeight), QImage::Format_RGB32);
        surface_.fill(Qt::white);
    }
    surface_.setDevicePixelRatio(static_cast<qreal>(width) / view_.width);
    hostapi::DisplaySurface surface{reinterpret_cast<std::uint32_t*>(surface_.bits()), surface_.width(),
                                    surface_.height(), static_cast<std::int32_t>(surface_.bytesPerLine())};
    settings_.PreviewZoom = fine;
    QElapsedTimer clock;
    clock.start();
    const bool drawn = host_.showPreview(&surface, width, height, withPlanet);
    if (withPlanet) lastRenderMilliseconds_ = clock.elapsed();
    settings_.PreviewZoom = zoom;
    QApplication::restoreOverrideCursor();
    if (!drawn) {
        // A host that could not draw the view is not asked again: the preview
        // turns off (OK still renders), and the status line says so.
        previewOn_ = false;
        ShowNote("The preview is off: the host could not draw it (OK still renders)");
        UpdateZoomButtons();
        previewPane_->Show(&surface_, view_, false);
        update();
        return;
    }
    previewPane_->SetPannable(zoom != fitZoom_);
    previewPane_->Show(&surface_, view_, true);
}

// While a slider, a ball or the view is dragged: when the last render was
// quick, the preview follows the drag. Moves coalesce: one render waits at a
// time and draws the latest values.
void EditorDialog::FollowDrag(bool withPlanet) {
    if (!previewOn_ || !RendersQuickly()) {
        if (!withPlanet) RenderPreview(false);  // a pan still moves the host's pixels
        return;
    }
    if (livePending_) return;
    livePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A release's rebuild, or the window's closing, came first.
        if (!livePending_) return;
        livePending_ = false;
        StoreControls();
        RenderPreview(true);
    });
}

void EditorDialog::UpdateZoomButtons() {
    const int zoom = settings_.PreviewZoom;
    const bool out = previewOn_ && zoom < fitZoom_, in = previewOn_ && zoom > 1;
    const bool actual = previewOn_ && !(fitZoom_ == 1 && zoom == 1);
    enabled_[kZoomOutButton] = out, enabled_[kZoomInButton] = in, enabled_[kActualPixelsButton] = actual;
    buttons_[kZoomOutButton]->setEnabled(out);
    buttons_[kZoomInButton]->setEnabled(in);
    buttons_[kActualPixelsButton]->setEnabled(actual);
    buttons_[kActualPixelsButton]->setText(QString::fromStdString(ZoomCaption(zoom)));
}

bool EditorDialog::Zoom(int id) {
    if (!previewOn_) return false;
    const int w = host_.selectionWidth, h = host_.selectionHeight, zoom = settings_.PreviewZoom;
    int next = zoom;
    if (id == kZoomOutButton && zoom < fitZoom_) next = zoom + 1;
    if (id == kZoomInButton && zoom > 1) next = zoom - 1;
    if (id == kActualPixelsButton) next = 1;
    if (next == zoom) return false;
    Recentre(w, h, zoom, next, settings_.PanOffset);
    settings_.PreviewZoom = next;
    if (next == fitZoom_) settings_.PanOffset[0] = settings_.PanOffset[1] = 0;
    RenderPreview(true);
    return false;
}

bool EditorDialog::ZoomOut() { return Zoom(kZoomOutButton); }
bool EditorDialog::ZoomIn() { return Zoom(kZoomInButton); }
bool EditorDialog::ActualPixels() { return Zoom(kActualPixelsButton); }

void EditorDialog::SetCentre(QPoint point) {
    const int x = (point.x() - view_.left) * settings_.PreviewZoom + settings_.PanOffset[0];
    const int y = (point.y() - view_.top) * settings_.PreviewZoom + settings_.PanOffset[1];
    settings_.CentreX = static_cast<float>(x) / static_cast<float>(host_.selectionWidth);
    settings_.CentreY = static_cast<float>(y) / static_cast<float>(host_.selectionHeight);
}

}  // namespace orbivane::editor
