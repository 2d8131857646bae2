/*
 * Runs the editor's window as the view of a session: input goes into session_, and the session
 * calls back through the overrides here to refresh widgets, start timers, draw the preview and
 * open dialogs. ShowControl copies the session's state into the widgets by id, while the panel and
 * the labels are painted beneath them. The preview's pixels live in surface_, which DrawPreview
 * has the host fill and PreviewShown hands to the pane. An enlarged window is described by
 * growth_, set in resizeEvent and read by the painting code.
 */
#include "editor/editor_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "editor/about_box.h"
#include "editor/artwork.h"
#include "editor/control_widgets.h"
#include "editor/file_dialogs.h"
#include "editor/thumbnails.h"
#include "settings/maker.h"

namespace orbivane::editor {
namespace {

const QColor kDisabledGrey(140, 140, 140);

// The colour chips share one set of 16 custom colours for the life of the process.
void RememberCustomColours(bool save) {
    // Default-made colours are invalid, so a restore before the first save leaves Qt's own slots
    // untouched. PickColour restores before its dialog runs and saves after it.
    static QColor custom[16];
    for (int i = 0; i < 16; ++i) {
        if (save)
            custom[i] = QColorDialog::customColor(i);
        else if (custom[i].isValid())
            QColorDialog::setCustomColor(i, custom[i]);
    }
}

// Puts each 8-bit channel in the high byte of 16 bits: 200 becomes 51200, and full 255 becomes
// 65280, not 65535. PickColour shifts right by 8 to get the same channel back.
std::array<std::uint16_t, 3> ChipColour(const QColor& c) {
    return {static_cast<std::uint16_t>(c.red() << 8), static_cast<std::uint16_t>(c.green() << 8),
            static_cast<std::uint16_t>(c.blue() << 8)};
}

// The session's host: the preview is possible only when there is a way to draw it.
SessionHost SessionHostOf(const EditorHost& host) {
    // Copies just the SessionHost part of the host. DrawPreview calls showPreview without testing
    // it, so an empty function has to turn previewPossible off here.
    SessionHost session = host;
    session.previewPossible = host.previewPossible && static_cast<bool>(host.showPreview);
    return session;
}

}  // namespace

QString SettingsNameText(const char (&name)[kTextFieldSize]) { return QString::fromStdString(SettingsNameUtf8(name)); }

// session_ is built from host_ after the parameter was moved into it. This relies on host_ being
// declared before session_ in the class, as members are initialised in that order.
EditorDialog::EditorDialog(PlanetSettings& settings, EditorHost host, QWidget* parent)
    : QDialog(parent), host_(std::move(host)), session_(settings, SessionHostOf(host_)) {
    session_.onPreviewRefreshed = [this] { emit previewRefreshed(); };
    session_.onUndoRecorded = [this](int id, UndoPush push) { emit undoRecorded(id, push); };
    setWindowTitle("Orbivane");
    // The normal size is the layout's; an enlarged window gives the growth to the preview.
    setMinimumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    // One firing per start; starting it again while it runs begins the wait anew, so continued
    // typing can put the commit off.
    commitTimer_.setSingleShot(true);
    connect(&commitTimer_, &QTimer::timeout, this, [this] { session_.CommitTimerFired(); });
    surface_ = QImage(kViewMaxWidth, kViewMaxHeight, QImage::Format_RGB32);
    surface_.fill(Qt::white);
    // The widgets must exist before Open gets this view: callbacks such as PreviewShown and
    // ShowDotThumbnail use the pane and the dot preview without a null check.
    CreateControls();
    session_.Open(*this);
}

// QDialog's accept and reject both end here, so the session hears of the closing either way,
// before the dialog finishes.
void EditorDialog::done(int result) {
    session_.Closing();
    QDialog::done(result);
}

// Finds the standard Qt widgets, as ControlWidget finds the drawn ones; null when the id has
// neither box, check nor button. The id is not range-checked, so callers must keep it from 0 to
// kControlIds - 1.
QWidget* EditorDialog::AnyWidget(int id) const {
    if (id == kModeList) return modeList_;
    const std::size_t i = static_cast<std::size_t>(id);
    if (boxes_[i] != nullptr) return boxes_[i];
    if (checks_[i] != nullptr) return checks_[i];
    return buttons_[i];
}

QWidget* EditorDialog::ControlWidget(int id) const {
    // The pane is in none of the id arrays, so it is matched before the range check.
    if (id == kPreviewPane) return previewPane_;
    if (id < 0 || id >= kControlIds) return nullptr;
    const std::size_t i = static_cast<std::size_t>(id);
    if (sliders_[i] != nullptr) return sliders_[i];
    if (balls_[i] != nullptr) return balls_[i];
    return clickables_[i];
}

// An id without a box reads as empty text, the same as an empty box. The id itself must be within
// the array.
std::string EditorDialog::BoxText(int boxId) const {
    const QLineEdit* box = boxes_[static_cast<std::size_t>(boxId)];
    return box != nullptr ? box->text().toStdString() : std::string();
}

void EditorDialog::ControlChanged(int id) {
    if (id == kNoId) {
        // Every control but the number boxes, whose text the session sets one by one.
        for (int each = 1; each < kControlIds; ++each)
            if (KindOf(each) != ControlKind::NumberBox) ShowControl(each);
        // Repaints the whole panel, which also brings the labels up to date, since ShowControl has
        // no widget to refresh for them.
        update();
        return;
    }
    if (KindOf(id) == ControlKind::Label) {
        // A label is paint on the panel, so its place at the current growth is repainted instead
        // of a widget.
        update(ToQRect(GrownRect(id, growth_)));
        return;
    }
    ShowControl(id);
}

// One control shows the session's state.
void EditorDialog::ShowControl(int id) {
    if (id < 0 || id >= kControlIds) return;
    const std::size_t i = static_cast<std::size_t>(id);
    if (sliders_[i] != nullptr) sliders_[i]->SetValue(session_.Value(id));
    if (balls_[i] != nullptr) balls_[i]->SetValue(session_.DirectionOf(id));
    if (clickables_[i] != nullptr) clickables_[i]->update();
    // setText moves the cursor to the end and drops the selection, so the box is left alone when
    // it already shows the right text. Otherwise a refresh would disturb someone typing.
    if (boxes_[i] != nullptr && boxes_[i]->text().toStdString() != session_.BoxText(id))
        boxes_[i]->setText(QString::fromStdString(session_.BoxText(id)));
    if (checks_[i] != nullptr) checks_[i]->setChecked(session_.Value(id) != 0);
    if (id == kModeList && modeList_ != nullptr) {
        // The session counts modes from 1 and the list from 0: value 3 selects row 2.
        modeList_->setCurrentIndex(session_.Value(id) - 1);
        modeList_->setEnabled(session_.Enabled(id));
    }
    if (buttons_[i] != nullptr) {
        buttons_[i]->setEnabled(session_.Enabled(id));
        if (id == kActualPixelsButton) buttons_[i]->setText(QString::fromStdString(session_.ZoomCaptionText()));
        if (KindOf(id) == ControlKind::ColourChip) buttons_[i]->update();
    }
}

void EditorDialog::StartNoteTimer(int milliseconds, int serial) {
    // Timers already running are not cancelled when another note starts, so several may be
    // pending. The serial goes back with the call to tell which note has run out.
    QTimer::singleShot(milliseconds, this, [this, serial] { session_.NoteExpired(serial); });
}

void EditorDialog::QueueLiveRender() {
    // A zero delay runs the render once control is back in the event loop, not inside the input
    // handler that asked for it. Requests are not merged here: two calls give two LiveRenderDue
    // calls.
    QTimer::singleShot(0, this, [this] { session_.LiveRenderDue(); });
}

bool EditorDialog::DrawPreview(int width, int height, bool withPlanet) {
    // The image is replaced only when it is too small, so it may be larger than the view asked
    // for. Its size and the view's are therefore passed to the host separately.
    if (surface_.width() < width || surface_.height() < height) {
        surface_ = QImage(std::max(width, kViewMaxWidth), std::max(height, kViewMaxHeight), QImage::Format_RGB32);
        surface_.fill(Qt::white);
    }
    // RGB32 holds one 32-bit word per pixel, which the cast relies on. bits() first detaches the
    // image from any copy sharing its pixels, and the pointer is good only until surface_ is
    // replaced.
    hostapi::DisplaySurface surface{reinterpret_cast<std::uint32_t*>(surface_.bits()), surface_.width(),
                                    surface_.height(), static_cast<std::int32_t>(surface_.bytesPerLine())};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool drawn = host_.showPreview(&surface, width, height, withPlanet);
    QApplication::restoreOverrideCursor();
    return drawn;
}

void EditorDialog::PreviewShown(const PreviewView& view, bool on, bool pannable) {
    if (on && view.width > 0) {
        // The view's device pixels over its window pixels: the surface is drawn scaled to its place.
        const int zoom = session_.Settings().PreviewZoom;
        const int fine = std::max(1, static_cast<int>(std::floor(zoom / devicePixelRatioF())));
        // Multiplies before dividing and rounds down to whole device pixels, in 64 bits against
        // overflow. Width 500, zoom 4 on a ratio 2 screen: fine is 2, 500 * 4 / 2 = 1000 pixels,
        // ratio 2. With zoom 1 there, floor gives 0 and max lifts fine to 1, which avoids dividing
        // by zero.
        surface_.setDevicePixelRatio(static_cast<qreal>(static_cast<std::int64_t>(view.width) * zoom / fine) /
                                     view.width);
    }
    previewPane_->SetPannable(pannable);
    previewPane_->Show(&surface_, view, on);
    if (!on) update();
}

SettingsThumbnail EditorDialog::Thumbnail(const PreviewView& view) const { return CaptureThumbnail(surface_, view); }

bool EditorDialog::ShowDotThumbnail(const std::string& path) {
    const QImage image = path.empty() ? QImage() : ThumbnailOf(path);
    // Stretched to the square inside the frame without keeping proportions. An empty path and an
    // unreadable picture both clear the thumbnail, and both return false.
    dotThumbnail_ = image.isNull() ? QImage() : image.scaled(88, 88, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    clickables_[kDotPreview]->update();
    return !dotThumbnail_.isNull();
}

// Writes colour only when the dialog is accepted. Colours passed to follow on the way are not
// taken back here on a cancel; the caller has the false result and its unchanged colour to do that
// with.
bool EditorDialog::PickColour(int id, const char* prompt, std::array<std::uint16_t, 3>& colour,
                              const std::function<void(const std::array<std::uint16_t, 3>&)>& follow) {
    RememberCustomColours(false);
    // The dialog stands beside the editor.
    QColorDialog dialog(QColor(colour[0] >> 8, colour[1] >> 8, colour[2] >> 8), this);
    dialog.setWindowTitle(prompt);
    const QRect editor = frameGeometry();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    const QSize size = dialog.sizeHint();
    // Right of the editor with an 8 pixel gap if it fits, else left of it, but not past the
    // screen's left edge. For a 500 wide dialog on a screen from 0 to 1919: an editor from 8 to
    // 970 gives x 978; one from 600 to 1562 would need 2070, so x is 600 - 500 - 8 = 92.
    const int x = editor.right() + 8 + size.width() <= screen.right()
                      ? editor.right() + 8
                      : std::max(screen.left(), editor.left() - size.width() - 8);
    dialog.move(x, editor.top());
    // Capturing follow by reference holds because exec blocks until the dialog ends, and the
    // connection goes with the local dialog.
    connect(&dialog, &QColorDialog::currentColorChanged, this,
            [&follow](const QColor& shown) { follow(ChipColour(shown)); });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    RememberCustomColours(true);
    (void)id;
    if (accepted) colour = ChipColour(dialog.selectedColor());
    return accepted;
}

void EditorDialog::ShowProblem(const char* title, const std::string& text) {
    QMessageBox::warning(this, title, QString::fromStdString(text));
}

void EditorDialog::About() { ShowAboutBox(this, kAboutTitle, kAboutText, kAboutWebButton); }

void EditorDialog::Information() { OpenInformationWindow(this); }

// The base class's reject is named outright: this class's own reject would send the Cancel command
// to the session again instead of ending the dialog.
void EditorDialog::Close(bool accepted) {
    if (accepted)
        accept();
    else
        QDialog::reject();
}

void EditorDialog::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Z steps back through the history, Ctrl+Shift+Z forward again.
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        // Shift is tested inside the Ctrl+Z case because both combinations match it. The key is
        // used up even when the history has no step to go to.
        if (event->modifiers() & Qt::ShiftModifier)
            session_.RedoStep();
        else
            session_.UndoStep();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Turns Escape and the close box into the Cancel command, so the session can act first; the window
// is ended later, through Close.
void EditorDialog::reject() { session_.Command(kCancelButton); }

// Places one 14 pixel line in the rectangle and draws from its baseline. At a height of 24 the
// line starts 2 below the top: 24 - 2 = 22, (22 - 14) / 2 = 4, less 2. Text wider than the
// rectangle gives a negative slack, so centred text spills over both ends; nothing is clipped
// here.
void EditorDialog::DrawText(QPainter& p, const ControlRect& rect, int alignment, const QString& text, bool enabled,
                            const QColor& ink) const {
    QRect r = ToQRect(rect);
    r.setBottom(r.bottom() - 2);
    r.translate(0, -2);
    r.translate(0, (r.height() - 14) / 2);
    const QFontMetrics metrics(p.font());
    const int slack = r.width() - metrics.horizontalAdvance(text);
    if (alignment == kAlignRight) r.translate(slack, 0);
    if (alignment == kAlignCentre) r.translate(slack / 2, 0);
    p.setPen(enabled ? ink : kDisabledGrey);
    p.drawText(QPoint(r.left(), r.top() + metrics.ascent()), text);
}

void EditorDialog::DrawLabel(QPainter& p, int id) const {
    const ControlDescriptor d = DescribeControl(id);
    if (id == kStatusLine) {
        ControlRect r = GrownRect(id, growth_);
        r.left += 1;
        p.save();
        // A long settings name is cut at the field's edges instead of running over its neighbours.
        p.setClipRect(ToQRect(r));
        DrawText(p, r, kAlignCentre, StatusText(), true);
        p.restore();
        return;
    }
    if (id == kSeedLabel) {
        // Beside the new-seed button, on the dark ground between the panels.
        p.save();
        p.setClipRect(ToQRect(GrownRect(id, growth_)));
        DrawText(p, GrownRect(id, growth_), kAlignLeft, QString::fromStdString(session_.SeedText()), true,
                 QColor(220, 228, 245));
        p.restore();
        return;
    }
    if (d.textIndex < 0) return;
    DrawText(p, GrownRect(id, growth_), d.alignment, EditorString(d.textIndex), session_.Enabled(id));
}

void EditorDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The panel picture is kept between paints and fetched again when the pixel ratio changes, as
    // on a move to another screen.
    if (background_.isNull() || background_.devicePixelRatio() != devicePixelRatioF())
        background_ = Artwork(kPanel, devicePixelRatioF());
    if (growth_.None()) {
        p.drawImage(QPoint(0, 0), background_);
    } else {
        DrawGrownPanel(p);
    }
    p.setFont(LabelFont());
    p.setRenderHint(QPainter::TextAntialiasing);
    // Starts at 0, unlike the widget loops, so a label with id 0 is drawn too.
    for (int id = 0; id < kControlIds; ++id)
        if (KindOf(id) == ControlKind::Label) DrawLabel(p, id);
}

// The panel of an enlarged window: the sky, the panel's left part where it
// is, its part below the preview moved with the preview's corner, and the
// preview's bezel drawn at its grown size.
void EditorDialog::DrawGrownPanel(QPainter& p) const {
    const qreal scale = background_.devicePixelRatio();
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(10, 14, 30));
    sky.setColorAt(1, QColor(4, 6, 14));
    p.fillRect(rect(), sky);
    // Source rectangles are in layout units and the picture is in device pixels: at ratio 2, left
    // 100 and width 50 read 100 pixels from pixel 200.
    const auto part = [&](const QRect& source, QPoint to) {
        p.drawImage(
            QRectF(to, source.size()), background_,
            QRectF(source.left() * scale, source.top() * scale, source.width() * scale, source.height() * scale));
    };
    part(QRect(0, 0, kBelowPreviewPanel.left, kClientHeight), QPoint(0, 0));
    part(ToQRect(kBelowPreviewPanel),
         QPoint(kBelowPreviewPanel.left + growth_.across, kBelowPreviewPanel.top + growth_.down));
    // The saved state keeps the bezel's pen, brush and smoothing away from the labels that
    // paintEvent draws next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bezel;
    bezel.addRoundedRect(QRectF(445, 0, 510 + growth_.across, 392 + growth_.down), 6, 6);
    p.fillPath(bezel, QColor(22, 30, 52));
    p.setPen(QPen(QColor(90, 120, 170), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bezel);
    p.restore();
    p.fillRect(ToQRect(GrownRect(kPreviewPane, growth_)), Qt::black);
}

void EditorDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const WindowGrowth growth = GrowthOf(width(), height());
    if (growth.across == growth_.across && growth.down == growth_.down) return;
    // Set before the moves below, since they and the repaint read it.
    growth_ = growth;
    for (int id = 1; id < kControlIds; ++id) {
        const std::size_t i = static_cast<std::size_t>(id);
        // The cast gives null for an id without a drawn control, which skips it.
        if (auto* drawn = qobject_cast<PanelControl*>(ControlWidget(id))) drawn->MoveTo(GrownRect(id, growth_));
        QWidget* standard = AnyWidget(id);
        if (standard != nullptr && !normalPlaces_[i].isNull()) {
            const bool moves = MovesWithPreview(id);
            // Moves from the normal place, not the current one, so growth does not add up: a
            // button at 500 that moves with the preview goes to 600 at growth 100 and to 650 at
            // 150.
            standard->setGeometry(normalPlaces_[i].translated(moves ? growth_.across : 0, moves ? growth_.down : 0));
        }
    }
    previewPane_->setGeometry(ToQRect(GrownRect(kPreviewPane, growth_)));
    session_.SetPreviewArea(GrownPreviewArea(growth_));
    update();
}

}  // namespace orbivane::editor
