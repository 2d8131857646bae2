#include "editor/editor_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "editor/about_box.h"
#include "editor/artwork.h"
#include "editor/control_widgets.h"
#include "editor/thumbnails.h"
#include "editor/tool_tips.h"
#include "procgen/settings_dice.h"
#include "settings/cache_files.h"
#include "settings/maker.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"
#include "settings/settings_file.h"

namespace orbivane::editor {
namespace {

const QColor kDisabledGrey(140, 140, 140);

// The colour chips share one set of 16 custom colours for the life of the process.
void RememberCustomColours(bool save) {
    static QColor custom[16];
    for (int i = 0; i < 16; ++i) {
        if (save)
            custom[i] = QColorDialog::customColor(i);
        else if (custom[i].isValid())
            QColorDialog::setCustomColor(i, custom[i]);
    }
}

}  // namespace

const EditorDialog::ButtonCommand EditorDialog::kButtonCommands[] = {
    {kCloudsButton, &EditorDialog::ChooseClouds},
    {kSaveButton, &EditorDialog::SaveSettingsFile},
    {kOpenButton, &EditorDialog::OpenSettingsFile},
    {kLayersButton, &EditorDialog::ExportLayers},
    {kDotPreview, &EditorDialog::DotPreviewClicked},
    {kPresetsPageButton, &EditorDialog::WritePresetsPage},
    {kUndoButton, &EditorDialog::ToggleUndo},
    {kDiceButton, &EditorDialog::Dice},
    {kEcceButton, &EditorDialog::Ecce},
    {kResetButton, &EditorDialog::Reset},
    {kAboutPicture, &EditorDialog::About},
    {kInformationButton, &EditorDialog::Information},
    {kZoomOutButton, &EditorDialog::ZoomOut},
    {kZoomInButton, &EditorDialog::ZoomIn},
    {kActualPixelsButton, &EditorDialog::ActualPixels},
};

EditorDialog::EditorDialog(PlanetSettings& settings, EditorHost host, QWidget* parent)
    : QDialog(parent), settings_(settings), host_(std::move(host)), exports_(ExportSite{}) {
    ExportSite site;
    site.window = this;
    site.settings = &settings_;
    site.host = &host_;
    site.storeControls = [this] { StoreControls(); };
    site.commitTyping = [this] {
        // Its timer must not re-render the preview while a window below handles events mid-export.
        if (commitTimer_.isActive()) FireCommitTimer();
    };
    site.showSettings = [this](bool paintNow) {
        LoadControls();
        RenderPreview(true);
        if (paintNow)
            repaint();
        else
            update();
    };
    site.thumbnail = [this] { return CurrentThumbnail(); };
    site.dotState = [this](int dot) { return dots_.State(dot); };
    exports_ = EditorExports(std::move(site));
    setWindowTitle("Orbivane");
    setFixedSize(kClientWidth, kClientHeight);
    // 2. Every control enabled, nothing captured; 3. the settings kept for Cancel.
    enabled_.fill(true);
    saved_ = settings_;
    commitTimer_.setSingleShot(true);
    connect(&commitTimer_, &QTimer::timeout, this, [this] { FireCommitTimer(); });
    // 1, 4, 5. Controls in their places, icons, the mode list.
    CreateControls();
    // 6. Load, then store: values pass through the controls once.
    LoadControls();
    StoreControls();
    // The state the dialog opens with is the first undo step (with its file).
    history_.Record(settings_, true);
    // 7. A float image keeps its output mode.
    if (host_.floatImage) {
        enabled_[kModeList] = false;
        modeList_->setEnabled(false);
    }
    // 8. The preview, at the zoom where the selection fits.
    previewOn_ = host_.previewPossible && host_.showPreview && host_.selectionWidth > 0 && host_.selectionHeight > 0;
    surface_ = QImage(kViewMaxWidth, kViewMaxHeight, QImage::Format_RGB32);
    surface_.fill(Qt::white);
    if (previewOn_) {
        fitZoom_ = FitZoom(host_.selectionWidth, host_.selectionHeight);
        settings_.PreviewZoom = fitZoom_;
        settings_.PanOffset[0] = settings_.PanOffset[1] = 0;
        RenderPreview(true);
    } else {
        settings_.PreviewZoom = 1;
        previewPane_->Show(&surface_, view_, false);
    }
    UpdateZoomButtons();
    // 9. The memory dots: kept ones filled, the incoming settings into the first free one.
    dots_.LoadWords(host_.dotWords);
    if (const int free = dots_.FirstFree(); free >= 0) StoreDot(free, false);
}

void EditorDialog::done(int result) {
    dots_.SaveWords(host_.dotWords);
    QDialog::done(result);
}

QWidget* EditorDialog::AnyWidget(int id) const {
    if (id == kModeList) return modeList_;
    const std::size_t i = static_cast<std::size_t>(id);
    if (boxes_[i] != nullptr) return boxes_[i];
    if (checks_[i] != nullptr) return checks_[i];
    return buttons_[i];
}

QWidget* EditorDialog::ControlWidget(int id) const {
    if (id == kPreviewPane) return previewPane_;
    if (id < 0 || id >= kControlIds) return nullptr;
    const std::size_t i = static_cast<std::size_t>(id);
    if (sliders_[i] != nullptr) return sliders_[i];
    if (balls_[i] != nullptr) return balls_[i];
    return clickables_[i];
}

void EditorDialog::FireCommitTimer() {
    commitTimer_.stop();
    StoreControls();
    PushUndo(kCommitTimer);
    RefreshPreview();
}

void EditorDialog::ModeSelected(int index) {
    value_[kModeList] = index + 1;
    StoreControls();
    PushUndo(kModeList);
    commitTimer_.stop();
    RefreshPreview();
}

void EditorDialog::ControlReleased(int id) {
    StoreControls();
    PushUndo(id);
    commitTimer_.stop();
    RefreshPreview();
}

bool EditorDialog::PickColour(int id) {
    std::array<std::uint16_t, 3>& colour = colour_[static_cast<std::size_t>(id)];
    const char* prompt = EditorString(DescribeControl(id).textIndex);
    if (host_.hostColourPicker) {
        std::uint8_t rgb[3] = {static_cast<std::uint8_t>(colour[0] >> 8), static_cast<std::uint8_t>(colour[1] >> 8),
                               static_cast<std::uint8_t>(colour[2] >> 8)};
        host_.hostColourPicker(prompt, rgb);
        for (int c = 0; c < 3; ++c) colour[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(rgb[c] << 8);
        return true;
    }
    RememberCustomColours(false);
    // The dialog stands beside the editor, and the chip and the preview follow
    // the colour as it changes; Cancel puts the colour back.
    const std::array<std::uint16_t, 3> before = colour;
    QColorDialog dialog(QColor(colour[0] >> 8, colour[1] >> 8, colour[2] >> 8), this);
    dialog.setWindowTitle(prompt);
    const QRect editor = frameGeometry();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    const QSize size = dialog.sizeHint();
    const int x = editor.right() + 8 + size.width() <= screen.right()
                      ? editor.right() + 8
                      : std::max(screen.left(), editor.left() - size.width() - 8);
    dialog.move(x, editor.top());
    connect(&dialog, &QColorDialog::currentColorChanged, this, [this, id, &colour](const QColor& shown) {
        colour = {static_cast<std::uint16_t>(shown.red() << 8), static_cast<std::uint16_t>(shown.green() << 8),
                  static_cast<std::uint16_t>(shown.blue() << 8)};
        buttons_[static_cast<std::size_t>(id)]->update();
        FollowDrag(true);
    });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    RememberCustomColours(true);
    if (!accepted) {
        colour = before;
        buttons_[static_cast<std::size_t>(id)]->update();
        RefreshPreview();
        return false;
    }
    const QColor chosen = dialog.selectedColor();
    colour = {static_cast<std::uint16_t>(chosen.red() << 8), static_cast<std::uint16_t>(chosen.green() << 8),
              static_cast<std::uint16_t>(chosen.blue() << 8)};
    return true;
}

// Clouds: the satellite chooser; a downloaded picture turns real clouds on.
bool EditorDialog::ChooseClouds() {
    if (!host_.chooseClouds || !host_.chooseClouds()) return false;
    StoreControls();
    settings_.RealClouds = 1;
    LoadControls();
    return true;
}

// The dot preview: a right click writes the memory-dots page, Ctrl-click
// refreshes a folder's thumbnails, a click loads the dot it shows.
bool EditorDialog::DotPreviewClicked() {
    if (click_ == ClickKind::Right) {
        exports_.WriteMemoryDotsPage();
    } else if (click_ == ClickKind::Ctrl) {
        exports_.RefreshFolderThumbnails();
    } else if (shownDot_ >= 0) {
        LoadDot(shownDot_);
        return true;
    }
    return false;
}

// Dice: random settings; Ecce: a new seed, the rest kept; reset: plain settings.
bool EditorDialog::Dice() {
    StoreControls();
    SeedDiceOnce();
    RandomizeSettings(settings_);
    SetTextField(settings_.SettingsName, "random settings");
    LoadControls();
    return true;
}

bool EditorDialog::Ecce() {
    StoreControls();
    SeedDiceOnce();
    NewRandomSeed(settings_);
    SetTextField(settings_.SettingsName, "random settings");
    LoadControls();
    return true;
}

bool EditorDialog::Reset() {
    StoreControls();
    ResetSettings(settings_);
    SetTextField(settings_.SettingsName, "plain settings");
    LoadControls();
    return true;
}

bool EditorDialog::About() {
    ShowAboutBox(this, kAboutTitle, kAboutText, kAboutWebButton);
    return false;
}

bool EditorDialog::Information() {
    OpenInformationWindow(this);
    return false;
}

void EditorDialog::Command(int id) { Command(id, ClickKind::Plain); }

void EditorDialog::Command(int id, ClickKind click) {
    click_ = click;
    statusNote_.clear();
    const ControlKind kind = KindOf(id);
    bool refresh = kind == ControlKind::Checkbox;
    if (kind == ControlKind::ColourChip && PickColour(id)) {
        buttons_[static_cast<std::size_t>(id)]->update();
        refresh = true;
    }
    // Whether a dot click records an undo step is decided before the click changes the dot.
    const bool dotFilledBefore = kind == ControlKind::MemoryDot && dots_.State(id - kFirstMemoryDot) != 0;
    const bool thumbnailShownBefore = shownDot_ >= 0;
    for (const ButtonCommand& command : kButtonCommands)
        if (command.id == id && (this->*command.run)()) refresh = true;
    if (kind == ControlKind::MemoryDot) {
        DotClicked(id - kFirstMemoryDot);
        refresh = dotFilledBefore && click == ClickKind::Plain;
    }
    // Real clouds need a picture: checked after the commands that can tick the box (the box itself,
    // Open, the Dice, Undo, the dots), so that none of them leaves it ticked with nothing to show.
    const bool haveClouds = host_.cloudImageAvailable && host_.cloudImageAvailable();
    if (settings_.RealClouds != 0 || checks_[kRealCloudsCheck]->isChecked()) {
        StoreControls();
        if (settings_.RealClouds != 0 && !haveClouds) {
            settings_.RealClouds = 0;
            ShowNote("Real clouds are off: no satellite picture yet (the clouds button gets one)");
            LoadControls();
            refresh = true;
        }
    }
    StoreControls();
    if (kind == ControlKind::MemoryDot) {
        // A filled dot's click records a step unless Ctrl was held: a right click that empties it too.
        if (dotFilledBefore && click != ClickKind::Ctrl) PushUndo(id);
    } else if (id == kDotPreview) {
        if (thumbnailShownBefore) PushUndo(id);
    } else {
        PushUndo(id);
    }
    commitTimer_.stop();
    if (refresh) RefreshPreview();
    UpdateZoomButtons();
    if (id == kOkButton || id == kCancelButton) Finish(id == kOkButton);
}

void EditorDialog::RefreshPreview() {
    livePending_ = false;
    StoreControls();
    RenderPreview(true);
    emit previewRefreshed();
    update();
}

void EditorDialog::PushUndo(int id) {
    const UndoPush push = CommandOf(id).undo;
    if (push == UndoPush::None) return;
    if (KindOf(id) != ControlKind::MemoryDot) {
        dots_.NoneCurrent();
        for (int i = 0; i < kMemoryDots; ++i) clickables_[static_cast<std::size_t>(kFirstMemoryDot + i)]->update();
    }
    history_.Record(settings_, push == UndoPush::WithFile);
    emit undoRecorded(id, push);
}

QString EditorDialog::StatusText() const {
    return statusNote_.isEmpty() ? SettingsNameText(settings_.SettingsName) : statusNote_;
}

// A note takes the status line for a few seconds; then the settings' name is back.
void EditorDialog::ShowNote(const QString& note) {
    statusNote_ = note;
    const QString shown = note;
    QTimer::singleShot(kNoteMilliseconds, this, [this, shown] {
        if (statusNote_ != shown) return;
        statusNote_.clear();
        update();
    });
    update();
}

bool EditorDialog::ToggleUndo() {
    if (history_.Toggle(settings_)) AfterUndo();
    return false;
}

bool EditorDialog::UndoStep() {
    statusNote_.clear();
    if (!history_.Undo(settings_)) return false;
    AfterUndo();
    return true;
}

bool EditorDialog::RedoStep() {
    statusNote_.clear();
    if (!history_.Redo(settings_)) return false;
    AfterUndo();
    return true;
}

void EditorDialog::AfterUndo() {
    // The settings are no longer the current dot's.
    dots_.NoneCurrent();
    for (int i = 0; i < kMemoryDots; ++i) clickables_[static_cast<std::size_t>(kFirstMemoryDot + i)]->update();
    LoadControls();
    RenderPreview(true);
    update();
}

void EditorDialog::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Z steps back through the history, Ctrl+Shift+Z forward again.
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        if (event->modifiers() & Qt::ShiftModifier)
            RedoStep();
        else
            UndoStep();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EditorDialog::Finish(bool ok) {
    commitTimer_.stop();
    livePending_ = false;
    if (ok) {
        StoreControls();
        accept();
    } else {
        settings_ = saved_;
        QDialog::reject();
    }
}

void EditorDialog::reject() { Command(kCancelButton); }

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
        ControlRect r = PlacedRect(id);
        r.left += 1;
        p.save();
        p.setClipRect(ToQRect(r));
        DrawText(p, r, kAlignCentre, StatusText(), true);
        p.restore();
        return;
    }
    if (id == kSeedLabel) {
        // Beside the new-seed button, on the dark ground between the panels.
        p.save();
        p.setClipRect(ToQRect(PlacedRect(id)));
        DrawText(p, PlacedRect(id), kAlignLeft, QString("#%1").arg(settings_.RandomSeed), true, QColor(220, 228, 245));
        p.restore();
        return;
    }
    if (d.textIndex < 0) return;
    DrawText(p, PlacedRect(id), d.alignment, EditorString(d.textIndex), enabled_[static_cast<std::size_t>(id)]);
}

void EditorDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isNull() || background_.devicePixelRatio() != devicePixelRatioF())
        background_ = Artwork(kPanel, devicePixelRatioF());
    p.drawImage(QPoint(0, 0), background_);
    p.setFont(LabelFont());
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int id = 0; id < kControlIds; ++id)
        if (KindOf(id) == ControlKind::Label) DrawLabel(p, id);
}

}  // namespace orbivane::editor
