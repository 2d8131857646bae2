// The editor's memory dots: storing the settings in a dot (a settings file
// with the preview's thumbnail), loading them back, the dot preview's
// thumbnail of the dot under the mouse, and how a dot looks.
#include <QPainter>

#include "editor/control_widgets.h"
#include "editor/editor_dialog.h"
#include "editor/thumbnails.h"
#include "settings/cache_files.h"
#include "settings/settings_file.h"

namespace orbivane::editor {

void EditorDialog::StoreDot(int i, bool keep) {
    const SettingsThumbnail thumbnail = CurrentThumbnail();
    const std::string path = DotFilePath(i);
    if (path.empty() || WriteSettingsFile(path, settings_, thumbnail.present ? &thumbnail : nullptr) != 0) return;
    dots_.Stored(i, keep);
    HideDotThumbnail();
    ShowDotThumbnail(i);
}

void EditorDialog::LoadDot(int i) {
    const std::string path = DotFilePath(i);
    if (path.empty()) return;
    PlanetSettings read = settings_;
    if (ReadSettingsFile(path, read, false).status != 0) return;  // a missing or broken dot file loads nothing
    settings_ = read;
    SetTextField(settings_.SettingsName, ("dot " + std::to_string(i + 1)).c_str());
    dots_.Loaded(i);
    LoadControls();
}

void EditorDialog::ShowDotThumbnail(int i) {
    const std::string path = DotFilePath(i);
    const QImage image = path.empty() ? QImage() : ThumbnailOf(path);
    if (image.isNull()) {
        HideDotThumbnail();
        return;
    }
    dotThumbnail_ = image.scaled(88, 88, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shownDot_ = i;
    clickables_[kDotPreview]->update();
}

void EditorDialog::HideDotThumbnail() {
    dotThumbnail_ = QImage();
    shownDot_ = -1;
    clickables_[kDotPreview]->update();
}

void EditorDialog::DotClicked(int i) {
    switch (dots_.ActionFor(i, click_ == ClickKind::Right  ? DotClick::Right
                               : click_ == ClickKind::Ctrl ? DotClick::Ctrl
                                                           : DotClick::Plain)) {
        case DotAction::Store: StoreDot(i, click_ != ClickKind::Ctrl); break;
        case DotAction::Empty:
            dots_.Emptied(i);
            HideDotThumbnail();
            break;
        case DotAction::Unkeep: dots_.Unkept(i); break;
        case DotAction::Load: LoadDot(i); break;
        case DotAction::None: break;
    }
    for (ClickControl* dot : clickables_)
        if (dot != nullptr && KindOf(dot->Id()) == ControlKind::MemoryDot) dot->update();
}

void EditorDialog::DrawDot(QPainter& p, int i, const ControlRect& r, bool pressed) const {
    // Empty: a hollow ring; filled: blue; current: amber; kept: a white core;
    // pressed: darker and drawn a pixel in.
    const int state = dots_.State(i);
    QColor fill = state == 0 ? QColor(200, 210, 228) : state == 1 ? QColor(60, 110, 200) : QColor(240, 170, 60);
    const qreal inset = pressed ? 1.5 : 0.5;
    if (pressed) fill = fill.darker(130);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 80, 120), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(r.left + inset, r.top + inset, r.Width() - 2 * inset, r.Height() - 2 * inset));
    if (state != 0 && dots_.Kept(i)) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(r.left + r.Width() / 2.0 - 2, r.top + r.Height() / 2.0 - 2, 4, 4));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace orbivane::editor
