#include "editor/editor_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <cmath>
#include <cstring>

#include "base/bounded_read.h"
#include "editor/about_box.h"
#include "editor/artwork.h"
#include "editor/file_dialogs.h"
#include "procgen/settings_dice.h"
#include "settings/cache_files.h"
#include "settings/maker.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"
#include "settings/settings_file.h"

namespace orbivane::editor {
namespace {

constexpr int kCommitMilliseconds = 1000;
constexpr int kTimerPseudoId = 777;
constexpr int kModeListId = 73;
constexpr int kStatusLineId = 76;
constexpr int kPreviewId = 18;
const QColor kDisabledGrey(140, 140, 140);

QRect ToQRect(const ControlRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The thumbnail a settings file carries; null when it has none or does not read.
QImage ThumbnailOf(const std::string& path) {
    PlanetSettings ignored{};
    SettingsThumbnail thumbnail;
    if (ReadSettingsFile(path, ignored, true, true, &thumbnail).status != 0 || !thumbnail.present) return QImage();
    if (thumbnail.raw)
        return QImage(thumbnail.bytes.data(), thumbnail.width, thumbnail.height, thumbnail.width * 3,
                      QImage::Format_RGB888)
            .copy();
    QImage image;
    image.loadFromData(thumbnail.bytes.data(), static_cast<int>(thumbnail.bytes.size()), "JPG");
    return image;
}

SettingsThumbnail CaptureThumbnail(const QImage& surface, const PreviewView& view);

QFont LabelFont() {
    QFont font("Liberation Sans");  // metric-compatible with Arial
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The component of a ball's vector that a direction parameter holds.
float& ComponentOf(Direction& d, const ParameterSpec& spec) {
    return spec.field.index == 0 ? d.x : spec.field.index == 1 ? d.y : d.z;
}

int ChannelIndex(const ParameterSpec& spec) {
    if (spec.field.channel == &Rgb16::red) return 0;
    if (spec.field.channel == &Rgb16::green) return 1;
    return 2;
}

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

// An owner-drawn colour chip: a raised face with the colour inside.
class ChipButton : public QPushButton {
public:
    ChipButton(QWidget* parent, const std::array<std::uint16_t, 3>& colour) : QPushButton(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRect r = rect();
        const bool focused = hasFocus();
        auto frame = [&p](QRect& box, const QColor& topLeft, const QColor& bottomRight) {
            p.setPen(topLeft);
            p.drawLine(box.topLeft(), box.topRight());
            p.drawLine(box.topLeft(), box.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(box.bottomLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomRight());
            box.adjust(1, 1, -1, -1);
        };
        if (!isEnabled()) {
            frame(r, kDisabledGrey, kDisabledGrey);
            p.fillRect(r, QColor(222, 222, 222));
            return;
        }
        if (focused) frame(r, Qt::black, Qt::black);
        if (isDown()) {
            frame(r, Qt::black, Qt::black);
            frame(r, QColor(128, 128, 128), QColor(128, 128, 128));
        } else {
            frame(r, QColor(240, 240, 240), Qt::black);
            frame(r, Qt::white, QColor(128, 128, 128));
        }
        p.fillRect(r, QColor(222, 222, 222));
        const int inset = focused ? 3 : 2;
        const QRect swatch = rect().adjusted(inset, inset, -inset + 1, -inset + 1);
        p.fillRect(swatch, QColor(colour_[0] >> 8, colour_[1] >> 8, colour_[2] >> 8));
        if (focused) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(rect().adjusted(4, 4, -4, -4));
        }
    }

private:
    const std::array<std::uint16_t, 3>& colour_;
};

}  // namespace

EditorDialog::EditorDialog(PlanetSettings& settings, EditorHost host, QWidget* parent)
    : QDialog(parent), settings_(settings), host_(std::move(host)) {
    setWindowTitle("Orbivane");
    setFixedSize(kClientWidth, kClientHeight);
    setMouseTracking(true);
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
    PushSnapshot(true);
    // 7. A float image keeps its output mode.
    if (host_.floatImage) {
        enabled_[kModeListId] = false;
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
    }
    UpdateZoomButtons();
    // 9. The memory dots: kept ones filled, the incoming settings into the first free one.
    for (int i = 0; i < kMemoryDots; ++i) {
        dotKept_[static_cast<std::size_t>(i)] = host_.dotWords != nullptr && (host_.dotWords[i] & 0x10000) != 0;
        dotState_[static_cast<std::size_t>(i)] = dotKept_[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    for (int i = 0; i < kMemoryDots; ++i) {
        if (dotKept_[static_cast<std::size_t>(i)]) continue;
        StoreDot(i, false);
        break;
    }
}

void EditorDialog::SaveDotWords() const {
    if (host_.dotWords == nullptr) return;
    for (int i = 0; i < kMemoryDots; ++i)
        host_.dotWords[i] =
            dotState_[static_cast<std::size_t>(i)] | (dotKept_[static_cast<std::size_t>(i)] ? 0x10000 : 0);
}

void EditorDialog::done(int result) {
    SaveDotWords();
    QDialog::done(result);
}

void EditorDialog::StoreDot(int i, bool keep) {
    const std::size_t d = static_cast<std::size_t>(i);
    dotKept_[d] = keep;
    const SettingsThumbnail thumbnail = CurrentThumbnail();
    const std::string path = DotFilePath(i);
    if (path.empty() || WriteSettingsFile(path, settings_, thumbnail.present ? &thumbnail : nullptr) != 0) return;
    for (int& state : dotState_)
        if (state == 2) state = 1;
    dotState_[d] = 2;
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
    for (int& state : dotState_)
        if (state == 2) state = 1;
    dotState_[static_cast<std::size_t>(i)] = 2;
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
    update(ToQRect(PlacedRect(119)));
}

void EditorDialog::HideDotThumbnail() {
    dotThumbnail_ = QImage();
    shownDot_ = -1;
    update(ToQRect(PlacedRect(119)));
}

void EditorDialog::DotClicked(int i) {
    const std::size_t d = static_cast<std::size_t>(i);
    if (dotState_[d] == 0) {
        StoreDot(i, rightClick_ || !ctrlClick_);
    } else if (rightClick_) {
        dotState_[d] = 0;
        dotKept_[d] = false;
        HideDotThumbnail();
    } else if (ctrlClick_) {
        dotKept_[d] = false;
    } else {
        LoadDot(i);
    }
    update(ToQRect(PlacedRect(kFirstDotId + i)));
}

void EditorDialog::RenderPreview(bool withPlanet) {
    if (!previewOn_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    view_ = ViewFor(host_.selectionWidth, host_.selectionHeight, settings_.PreviewZoom);
    hostapi::DisplaySurface surface{reinterpret_cast<std::uint32_t*>(surface_.bits()), surface_.width(),
                                    surface_.height(), static_cast<std::int32_t>(surface_.bytesPerLine())};
    const bool drawn = host_.showPreview(&surface, view_.width, view_.height, withPlanet);
    QApplication::restoreOverrideCursor();
    if (!drawn) {
        // A host that could not draw the view is not asked again: the preview
        // turns off (OK still renders), and the status line says so.
        previewOn_ = false;
        statusNote_ = "The preview is off: the host could not draw it (OK still renders)";
        UpdateZoomButtons();
        update();
        return;
    }
    update(QRect(kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight));
}

void EditorDialog::UpdateZoomButtons() {
    const int zoom = settings_.PreviewZoom;
    const bool out = previewOn_ && zoom < fitZoom_, in = previewOn_ && zoom > 1;
    const bool actual = previewOn_ && !(fitZoom_ == 1 && zoom == 1);
    enabled_[33] = out, enabled_[32] = in, enabled_[34] = actual;
    buttons_[33]->setEnabled(out);
    buttons_[32]->setEnabled(in);
    buttons_[34]->setEnabled(actual);
    buttons_[34]->setText(QString::fromStdString(ZoomCaption(zoom)));
}

void EditorDialog::Zoom(int id) {
    if (!previewOn_) return;
    const int w = host_.selectionWidth, h = host_.selectionHeight, zoom = settings_.PreviewZoom;
    int next = zoom;
    if (id == 33 && zoom < fitZoom_) next = zoom + 1;
    if (id == 32 && zoom > 1) next = zoom - 1;
    if (id == 34) next = 1;
    if (next == zoom) return;
    Recentre(w, h, zoom, next, settings_.PanOffset);
    settings_.PreviewZoom = next;
    if (next == fitZoom_) settings_.PanOffset[0] = settings_.PanOffset[1] = 0;
    RenderPreview(true);
}

void EditorDialog::SetCentre(QPoint point) {
    const int x = (point.x() - view_.left) * settings_.PreviewZoom + settings_.PanOffset[0];
    const int y = (point.y() - view_.top) * settings_.PreviewZoom + settings_.PanOffset[1];
    settings_.CentreX = static_cast<float>(x) / static_cast<float>(host_.selectionWidth);
    settings_.CentreY = static_cast<float>(y) / static_cast<float>(host_.selectionHeight);
}

void EditorDialog::PaintPreview(QPainter& p) const {
    const QRect area(kPreviewLeft + kPreviewInset, kPreviewTop + kPreviewInset, kViewMaxWidth, kViewMaxHeight);
    p.setPen(Qt::black);
    p.drawRect(area.adjusted(-1, -1, 0, 0));
    if (!previewOn_) return;
    p.fillRect(area, Qt::white);
    p.drawImage(QPoint(view_.left, view_.top), surface_, QRect(0, 0, view_.width, view_.height));
}

void EditorDialog::CreateControls() {
    const QFont small = LabelFont();
    for (int id = 1; id < kControlIds; ++id) {
        const ControlKind kind = KindOf(id);
        const QRect r = ToQRect(PlacedRect(id));
        switch (kind) {
            case ControlKind::NumberBox: {
                auto* box = new QLineEdit(this);
                box->setGeometry(r);
                QFont boxFont = small;
                boxFont.setPixelSize(10);  // the box is 12 pixels high
                box->setFont(boxFont);
                box->setTextMargins(0, 0, 0, 0);
                box->setMaxLength(255);
                box->setAlignment(Qt::AlignRight);
                box->setStyleSheet(
                    "QLineEdit { padding: 0px 1px; margin: 0px; border: 1px solid #56657f; background: #f4f6fa; "
                    "color: black; }");
                connect(box, &QLineEdit::textEdited, this, [this, id] { OnNumberBoxEdited(id); });
                boxes_[static_cast<std::size_t>(id)] = box;
                break;
            }
            case ControlKind::Checkbox: {
                auto* check = new QCheckBox(this);
                check->setGeometry(r.adjusted(0, 0, 2, 2));
                connect(check, &QCheckBox::clicked, this, [this, id] { Command(id); });
                checks_[static_cast<std::size_t>(id)] = check;
                break;
            }
            case ControlKind::ModeCombo: {
                modeList_ = new QComboBox(this);
                modeList_->setGeometry(r);
                modeList_->setFont(small);
                modeList_->setMaxVisibleItems(kOutputModeCount);
                for (const OutputModeInfo& mode : kOutputModes) modeList_->addItem(mode.name);
                connect(modeList_, qOverload<int>(&QComboBox::activated), this,
                        [this](int index) { ModeSelected(index); });
                break;
            }
            case ControlKind::ColourChip: {
                auto* chip = new ChipButton(this, colour_[static_cast<std::size_t>(id)]);
                chip->setGeometry(r);
                connect(chip, &QPushButton::clicked, this, [this, id] { Command(id); });
                buttons_[static_cast<std::size_t>(id)] = chip;
                break;
            }
            case ControlKind::DialogButton:
            case ControlKind::IconButton: {
                auto* button = new QPushButton(this);
                button->setGeometry(r);
                button->setFont(small);
                if (kind == ControlKind::DialogButton) {
                    button->setText(id == 3 ? "OK" : "Cancel");
                    button->setDefault(id == 3);
                    button->setAutoDefault(id == 3);
                } else {
                    button->setAutoDefault(false);
                    const QImage icon = Artwork(DescribeControl(id).buttonIcon, devicePixelRatioF());
                    button->setIcon(QPixmap::fromImage(icon));
                    const int side = std::min(20, std::min(r.width(), r.height()) - 4);
                    button->setIconSize(QSize(side, side));
                }
                connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
                buttons_[static_cast<std::size_t>(id)] = button;
                break;
            }
            default: break;
        }
    }
    // The "%" button: actual pixels; its caption shows the zoom.
    auto* percent = new QPushButton("100%", this);
    percent->setGeometry(ToQRect(PlacedRect(34)));
    percent->setFont(small);
    percent->setAutoDefault(false);
    connect(percent, &QPushButton::clicked, this, [this] { Command(34); });
    buttons_[34] = percent;
}

void EditorDialog::LoadControls() {
    for (const ParameterSpec& spec : kParameters) {
        const int id = spec.control;
        if (id < 0) continue;
        const std::size_t i = static_cast<std::size_t>(id);
        switch (spec.kind) {
            case ParamKind::Slider:
                value_[i] = GetIntegerField(settings_, spec);
                SetNumberBox(DescribeControl(id).numberBoxId, value_[i]);
                break;
            case ParamKind::Switch:
                value_[i] = GetIntegerField(settings_, spec) != 0 ? 1 : 0;
                checks_[i]->setChecked(value_[i] != 0);
                break;
            case ParamKind::ColourChannel:
                colour_[i][static_cast<std::size_t>(ChannelIndex(spec))] = GetChannelField(settings_, spec);
                buttons_[i]->update();
                break;
            case ParamKind::Float: ComponentOf(direction_[i], spec) = GetFloatField(settings_, spec); break;
            case ParamKind::Enumeration:
                value_[i] = GetIntegerField(settings_, spec);
                modeList_->setCurrentIndex(value_[i] - 1);
                break;
            case ParamKind::Seed: break;
        }
    }
    update();
}

void EditorDialog::StoreControls() {
    for (const ParameterSpec& spec : kParameters) {
        const int id = spec.control;
        if (id < 0) continue;
        const std::size_t i = static_cast<std::size_t>(id);
        switch (spec.kind) {
            case ParamKind::Slider:
                SetIntegerField(settings_, spec,
                                static_cast<std::int32_t>(std::trunc(ReadNumberBox(DescribeControl(id).numberBoxId))));
                break;
            case ParamKind::Switch:
                value_[i] = checks_[i]->isChecked() ? 1 : 0;
                SetIntegerField(settings_, spec, value_[i]);
                break;
            case ParamKind::ColourChannel:
                SetChannelField(settings_, spec, colour_[i][static_cast<std::size_t>(ChannelIndex(spec))]);
                break;
            case ParamKind::Float: SetFloatField(settings_, spec, ComponentOf(direction_[i], spec)); break;
            case ParamKind::Enumeration:
                value_[i] = modeList_->currentIndex() + 1;
                SetIntegerField(settings_, spec, value_[i]);
                break;
            case ParamKind::Seed: break;
        }
    }
    UpdateDirectionDisplays(settings_);
}

void EditorDialog::SetNumberBox(int boxId, double value) {
    boxes_[static_cast<std::size_t>(boxId)]->setText(QString::fromStdString(FormatNumber(value)));
    commitTimer_.stop();
}

double EditorDialog::ReadNumberBox(int boxId) {
    const ControlDescriptor slider = DescribeControl(DescribeControl(boxId).sliderId);
    const double typed = ParseNumber(boxes_[static_cast<std::size_t>(boxId)]->text().toStdString());
    const double clamped = ClampToRange(typed, slider.minimum, slider.maximum);
    if (clamped != typed) SetNumberBox(boxId, clamped);
    return clamped;
}

void EditorDialog::OnNumberBoxEdited(int boxId) {
    const int sliderId = DescribeControl(boxId).sliderId;
    const ControlDescriptor slider = DescribeControl(sliderId);
    const double typed = ParseNumber(boxes_[static_cast<std::size_t>(boxId)]->text().toStdString());
    value_[static_cast<std::size_t>(sliderId)] =
        static_cast<std::int32_t>(std::trunc(ClampToRange(typed, slider.minimum, slider.maximum)));
    update(ToQRect(PlacedRect(sliderId)));
    commitTimer_.start(kCommitMilliseconds);
}

void EditorDialog::FireCommitTimer() {
    commitTimer_.stop();
    StoreControls();
    PushUndo(kTimerPseudoId);
    RefreshPreview();
}

void EditorDialog::ModeSelected(int index) {
    value_[kModeListId] = index + 1;
    StoreControls();
    PushUndo(kModeListId);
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
    const QColor chosen = QColorDialog::getColor(QColor(colour[0] >> 8, colour[1] >> 8, colour[2] >> 8), this, prompt);
    RememberCustomColours(true);
    if (!chosen.isValid()) return false;
    colour = {static_cast<std::uint16_t>(chosen.red() << 8), static_cast<std::uint16_t>(chosen.green() << 8),
              static_cast<std::uint16_t>(chosen.blue() << 8)};
    return true;
}

void EditorDialog::Command(int id) {
    bool refresh = false;
    statusNote_.clear();
    const ControlKind kind = KindOf(id);
    if (kind == ControlKind::Checkbox) refresh = true;
    if (id == 33 || id == 32 || id == 34) Zoom(id);
    if (kind == ControlKind::ColourChip && PickColour(id)) {
        buttons_[static_cast<std::size_t>(id)]->update();
        refresh = true;
    }
    // Clouds (17): the satellite chooser; a downloaded picture turns real clouds on.
    if (id == 17 && host_.chooseClouds && host_.chooseClouds()) {
        StoreControls();
        settings_.RealClouds = 1;
        LoadControls();
        refresh = true;
    }
    if (id == 26) SaveSettingsFile();
    if (id == 35 && OpenSettingsFile()) refresh = true;
    if (id == 71) ExportLayers();
    // Whether a dot click records an undo step is decided before the click changes the dot.
    const bool dotFilledBefore =
        kind == ControlKind::MemoryDot && dotState_[static_cast<std::size_t>(id - kFirstDotId)] != 0;
    const bool thumbnailShownBefore = shownDot_ >= 0;
    if (kind == ControlKind::MemoryDot) {
        DotClicked(id - kFirstDotId);
        refresh = dotFilledBefore && !ctrlClick_ && !rightClick_;
    }
    if (id == 119) {
        if (rightClick_) {
            WriteMemoryDotsPage();
        } else if (ctrlClick_) {
            RefreshFolderThumbnails();
        } else if (shownDot_ >= 0) {
            LoadDot(shownDot_);
            refresh = true;
        }
    }
    if (id == 150) WritePresetsPage();
    if (id == 74) ToggleUndo();
    if (id == 72 || id == 75 || id == 27) {
        // Dice: random settings; Ecce: a new seed, the rest kept; reset: plain settings.
        StoreControls();
        SeedDiceOnce();
        if (id == 72) RandomizeSettings(settings_);
        if (id == 75) NewRandomSeed(settings_);
        if (id == 27) ResetSettings(settings_);
        SetTextField(settings_.SettingsName, id == 27 ? "plain settings" : "random settings");
        LoadControls();
        refresh = true;
    }
    // Real clouds need a picture: checked after the commands that can tick the box (the box itself,
    // Open, the Dice, Undo, the dots), so that none of them leaves it ticked with nothing to show.
    const bool haveClouds = host_.cloudImageAvailable && host_.cloudImageAvailable();
    if (settings_.RealClouds != 0 || checks_[48]->isChecked()) {
        StoreControls();
        if (settings_.RealClouds != 0 && !haveClouds) {
            settings_.RealClouds = 0;
            statusNote_ = "Real clouds are off: no satellite picture yet (the clouds button gets one)";
            LoadControls();
            refresh = true;
        }
    }
    if (id == 25) ShowAboutBox(this, kAboutTitle, kAboutText, kAboutWebButton);
    if (id == 116) OpenInformationWindow(this);
    StoreControls();
    if (kind == ControlKind::MemoryDot) {
        if (dotFilledBefore && !ctrlClick_ && !rightClick_) PushUndo(id);
    } else if (id == 119) {
        if (thumbnailShownBefore) PushUndo(id);
    } else {
        PushUndo(id);
    }
    commitTimer_.stop();
    if (refresh) RefreshPreview();
    UpdateZoomButtons();
    if (id == 3 || id == 2) Finish(id == 3);
}

void EditorDialog::RefreshPreview() {
    StoreControls();
    RenderPreview(true);
    if (host_.refreshPreview) host_.refreshPreview();
    update();
}

void EditorDialog::PushUndo(int id) {
    UndoPush push = UndoPush::None;
    switch (id) {
        case 2:
        case 3:
        case 26:
        case 32:
        case 33:
        case 34:
        case 74:
        case 150: break;
        case 35:
        case 119: push = UndoPush::WithFile; break;
        case kTimerPseudoId:
        case kPreviewId: push = UndoPush::Memory; break;
        default:
            switch (KindOf(id)) {
                case ControlKind::Slider:
                case ControlKind::Checkbox:
                case ControlKind::IconButton:
                case ControlKind::ColourChip:
                case ControlKind::DirectionBall:
                case ControlKind::ModeCombo: push = UndoPush::Memory; break;
                case ControlKind::MemoryDot: push = UndoPush::WithFile; break;
                default: break;
            }
    }
    if (push == UndoPush::None) return;
    if (KindOf(id) != ControlKind::MemoryDot)
        for (int& state : dotState_)
            if (state == 2) state = 1;
    PushSnapshot(push == UndoPush::WithFile);
    if (host_.pushUndo) host_.pushUndo(id, push);
}

namespace {

// The thumbnail settings files carry: the largest centred square of the
// preview, 128 x 128, JPEG at quality 80.
SettingsThumbnail CaptureThumbnail(const QImage& surface, const PreviewView& view) {
    SettingsThumbnail thumbnail;
    const int side = std::min(view.width, view.height);
    if (side < 16) return thumbnail;
    const QImage square = surface.copy((view.width - side) / 2, (view.height - side) / 2, side, side)
                              .scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!square.save(&buffer, "JPG", 80)) return thumbnail;
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 128;
    thumbnail.bytes.assign(bytes.begin(), bytes.end());
    return thumbnail;
}

}  // namespace

SettingsThumbnail EditorDialog::CurrentThumbnail() const {
    return previewOn_ ? CaptureThumbnail(surface_, view_) : SettingsThumbnail{};
}

QString EditorDialog::StatusText() const {
    return statusNote_.isEmpty() ? SettingsNameText(settings_.SettingsName) : statusNote_;
}

QString SettingsNameText(const char (&name)[kTextFieldSize]) {
    const QByteArray bytes(name, static_cast<qsizetype>(strnlen(name, kTextFieldSize)));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

void EditorDialog::SaveSettingsFile() {
    StoreControls();
    QString path;
    if (!AskSaveFile(this, "Save a settings file", FileType::Settings, FolderKind::Settings,
                     SettingsNameText(settings_.SettingsName), path))
        return;
    QString problem;
    if (!SaveSettingsTo(path, problem)) QMessageBox::warning(this, "Save a settings file", problem);
}

bool EditorDialog::SaveSettingsTo(QString path, QString& problem) {
    if (!path.endsWith(".q1q", Qt::CaseInsensitive)) path += ".q1q";
    const QFileInfo info(path);
    SetTextField(settings_.SettingsName, info.fileName().toUtf8().constData());
    const SettingsThumbnail thumbnail = CurrentThumbnail();
    if (WriteSettingsFile(path.toStdString(), settings_, thumbnail.present ? &thumbnail : nullptr) != 0) {
        problem = path + ": the file could not be written.";
        return false;
    }
    RememberedFolder(FolderKind::Settings) = info.absolutePath();
    update();
    return true;
}

bool EditorDialog::OpenSettingsFile() {
    // The selected file's thumbnail beside the list.
    const auto withThumbnail = [](QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* picture = new QLabel(&dialog);
        picture->setFixedSize(136, 136);
        picture->setAlignment(Qt::AlignCenter);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            grid->addWidget(picture, 1, grid->columnCount(), grid->rowCount() - 1, 1);
            dialog.resize(dialog.sizeHint().width() + picture->width(), dialog.sizeHint().height());
        }
        connect(&dialog, &QFileDialog::currentChanged, picture, [picture](const QString& file) {
            picture->clear();
            const QImage image = ThumbnailOf(file.toStdString());
            if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image.scaled(128, 128, Qt::KeepAspectRatio)));
        });
    };
    QString path;
    if (!AskOpenFile(this, "Open a settings file", FileType::Settings, FolderKind::Settings, path, withThumbnail))
        return false;
    QString problem;
    if (OpenSettingsFrom(path, problem)) return true;
    QMessageBox::warning(this, "Open a settings file", problem);
    return false;
}

bool EditorDialog::OpenSettingsFrom(const QString& path, QString& problem) {
    // An older file lacks later fields: they take their defaults, not what was on screen.
    PlanetSettings read = settings_, defaults = settings_;
    ResetSettings(defaults);
    CopySettings(read, defaults, true);
    if (ReadSettingsFile(path.toStdString(), read, false).status != 0) {
        problem = path + ": not a settings file; nothing was changed.";
        return false;
    }
    settings_ = read;
    SetTextField(settings_.SettingsName, QFileInfo(path).fileName().toUtf8().constData());
    RememberedFolder(FolderKind::Settings) = QFileInfo(path).absolutePath();
    LoadControls();
    return true;
}

void EditorDialog::PushSnapshot(bool toFile) {
    undoLast_ = 1 - undoLast_;
    PlanetSettings& slot = undoSlot_[undoLast_];
    CopySettings(settings_, slot, false);
    undoOnFile_[undoLast_] = false;
    undoWhole_[undoLast_] = settings_;
    undoWritten_[undoLast_].clear();
    if (toFile) {
        const std::string path = UndoFilePath(undoLast_);
        std::string ignored;
        undoOnFile_[undoLast_] = !path.empty() && WriteSettingsFile(path, settings_) == 0 &&
                                 ReadFileBounded(path, kMostUndoFileBytes, undoWritten_[undoLast_], ignored);
    }
    undoValid_[undoLast_] = true;
}

void EditorDialog::ToggleUndo() {
    const int other = 1 - undoLast_;
    if (!undoValid_[other]) return;
    // The file gives what the snapshot lacks (downloaded clouds, the centre);
    // the snapshot then puts back the exact values the file rounds (light and
    // axis are stored to two decimals).
    // The slot file is shared with the editor's other windows and processes:
    // when it no longer holds what this window wrote, the values come from
    // this window's own copy instead.
    std::vector<std::uint8_t> now;
    std::string ignored;
    if (undoOnFile_[other] && ReadFileBounded(UndoFilePath(other), kMostUndoFileBytes, now, ignored) &&
        now == undoWritten_[other])
        ReadSettingsFile(UndoFilePath(other), settings_, false);
    else if (undoOnFile_[other])
        settings_ = undoWhole_[other];
    CopySettings(settings_, undoSlot_[other], true);
    undoLast_ = other;
    // The settings are no longer the current dot's.
    for (int& state : dotState_)
        if (state == 2) state = 1;
    LoadControls();
    RenderPreview(true);
    update();
}

void EditorDialog::Finish(bool ok) {
    commitTimer_.stop();
    if (ok) {
        StoreControls();
        accept();
    } else {
        settings_ = saved_;
        QDialog::reject();
    }
}

void EditorDialog::reject() { Command(2); }

int EditorDialog::HitTest(QPoint point) const {
    for (int id = 0; id < kControlIds; ++id) {
        if (!enabled_[static_cast<std::size_t>(id)]) continue;
        const ControlKind kind = KindOf(id);
        const bool capturable = kind == ControlKind::Slider || kind == ControlKind::DirectionBall ||
                                kind == ControlKind::AboutPicture || kind == ControlKind::MemoryDot ||
                                kind == ControlKind::DotPreview || id == kPreviewId;
        if (capturable && PlacedRect(id).Contains(point.x(), point.y())) return id;
    }
    return -1;
}

void EditorDialog::mousePressEvent(QMouseEvent* event) {
    const bool right = event->button() == Qt::RightButton;
    ctrlClick_ = !right && (event->modifiers() & Qt::ControlModifier);
    rightClick_ = right;
    const QPoint point = event->position().toPoint();
    const int id = HitTest(point);
    if (id < 0) return;
    if (id == kPreviewId) {
        if (!previewOn_) return;
        if (settings_.PreviewZoom != fitZoom_) {
            // Zoomed in: a drag pans, a click without a drag moves the centre on release.
            previewCaptured_ = true;
            previewDragged_ = false;
            previewLast_ = point;
            setCursor(Qt::ClosedHandCursor);
        } else {
            SetCentre(point);
            commitTimer_.stop();
            RefreshPreview();
        }
        return;
    }
    captured_ = id;
    last_ = QPoint(-1, -1);
    Drag(event->position().toPoint(), event->modifiers() & Qt::ControlModifier);
}

void EditorDialog::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (previewCaptured_) {
        const int dx = (point.x() - previewLast_.x()) * settings_.PreviewZoom;
        const int dy = (point.y() - previewLast_.y()) * settings_.PreviewZoom;
        if (dx == 0 && dy == 0) return;
        previewDragged_ = true;
        previewLast_ = point;
        settings_.PanOffset[0] -= dx;
        settings_.PanOffset[1] -= dy;
        ClampPan(host_.selectionWidth, host_.selectionHeight, settings_.PreviewZoom, settings_.PanOffset);
        RenderPreview(false);  // the host's pixels alone while panning
        return;
    }
    if (captured_ >= 0) {
        Drag(point, event->modifiers() & Qt::ControlModifier);
        return;
    }
    for (int i = 0; i < kMemoryDots; ++i) {
        if (!PlacedRect(kFirstDotId + i).Contains(point.x(), point.y())) continue;
        if (dotState_[static_cast<std::size_t>(i)] == 0)
            HideDotThumbnail();
        else if (shownDot_ != i)
            ShowDotThumbnail(i);
    }
    const bool overPreview = previewOn_ && PlacedRect(kPreviewId).Contains(point.x(), point.y());
    setCursor(overPreview ? Qt::CrossCursor : Qt::ArrowCursor);
}

void EditorDialog::Drag(QPoint point, bool ctrl) {
    const std::size_t i = static_cast<std::size_t>(captured_);
    switch (KindOf(captured_)) {
        case ControlKind::Slider: {
            if (point == last_) return;
            const ControlDescriptor d = DescribeControl(captured_);
            value_[i] = DragSliderValue(PlacedRect(captured_), point.x(), d.minimum, d.maximum);
            update(ToQRect(PlacedRect(captured_)));
            SetNumberBox(d.numberBoxId, value_[i]);
            break;
        }
        case ControlKind::DirectionBall:
            if (point == last_ && ctrl == lastCtrl_) return;
            direction_[i] = DragBall(PlacedRect(captured_), point.x(), point.y(), ctrl);
            update(ToQRect(PlacedRect(captured_)));
            break;
        default: break;
    }
    last_ = point;
    lastCtrl_ = ctrl;
}

void EditorDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (previewCaptured_) {
        previewCaptured_ = false;
        setCursor(Qt::CrossCursor);
        if (!previewDragged_) {
            SetCentre(event->position().toPoint());
            PushUndo(kTimerPseudoId);
        }
        commitTimer_.stop();
        RefreshPreview();
        return;
    }
    const int id = captured_;
    captured_ = -1;
    if (id < 0) return;
    const ControlKind kind = KindOf(id);
    if (kind == ControlKind::AboutPicture || kind == ControlKind::MemoryDot || kind == ControlKind::DotPreview) {
        Command(id);
        return;
    }
    StoreControls();
    PushUndo(id);
    commitTimer_.stop();
    RefreshPreview();
}

void EditorDialog::DrawText(QPainter& p, const ControlRect& rect, int alignment, const QString& text,
                            bool enabled) const {
    QRect r = ToQRect(rect);
    r.setBottom(r.bottom() - 2);
    r.translate(0, -2);
    r.translate(0, (r.height() - 14) / 2);
    const QFontMetrics metrics(p.font());
    const int slack = r.width() - metrics.horizontalAdvance(text);
    if (alignment == kAlignRight) r.translate(slack, 0);
    if (alignment == kAlignCentre) r.translate(slack / 2, 0);
    p.setPen(enabled ? QColor(0, 0, 0) : kDisabledGrey);
    p.drawText(QPoint(r.left(), r.top() + metrics.ascent()), text);
}

void EditorDialog::DrawLabel(QPainter& p, int id) const {
    const ControlDescriptor d = DescribeControl(id);
    if (id == kStatusLineId) {
        ControlRect r = PlacedRect(id);
        r.left += 1;
        p.save();
        p.setClipRect(ToQRect(r));
        DrawText(p, r, kAlignCentre, StatusText(), true);
        p.restore();
        return;
    }
    if (d.textIndex < 0) return;
    DrawText(p, PlacedRect(id), d.alignment, EditorString(d.textIndex), enabled_[static_cast<std::size_t>(id)]);
}

void EditorDialog::DrawSlider(QPainter& p, int id) const {
    const ControlRect r = PlacedRect(id);
    const ControlDescriptor d = DescribeControl(id);
    const bool on = enabled_[static_cast<std::size_t>(id)];
    if (on && d.trackBitmap >= 0) {
        p.drawImage(QPoint(r.left, r.top), Artwork(d.trackBitmap, devicePixelRatioF()));
    } else {
        QRect track(r.left, r.top, r.right - 2 - r.left, 11);
        p.fillRect(track, on ? QColor(222, 221, 255) : QColor(222, 222, 222));
        p.setPen(on ? Qt::black : kDisabledGrey);
        p.drawRect(track.adjusted(0, 0, -1, -1));
    }
    if (!on) return;
    const int x = ThumbX(r, value_[static_cast<std::size_t>(id)], d.minimum, d.maximum);
    p.drawImage(QPoint(x, r.top + 1), Artwork(120, devicePixelRatioF()));
}

void EditorDialog::DrawBall(QPainter& p, int id) const {
    if (!enabled_[static_cast<std::size_t>(id)]) return;
    const ControlRect r = PlacedRect(id);
    p.drawImage(QPoint(r.left, r.top), Artwork(180, devicePixelRatioF()));
    const BallMarker m = MarkBall(r, direction_[static_cast<std::size_t>(id)]);
    p.setPen(m.front ? QColor(255, 255, 0) : QColor(255, 0, 255));
    p.drawLine(m.lineX, m.lineY, m.markerX, m.markerY);
    p.drawImage(QPoint(m.markerX - 2, m.markerY - 2), Artwork(122, devicePixelRatioF()));
}

void EditorDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isNull() || background_.devicePixelRatio() != devicePixelRatioF())
        background_ = Artwork(239, devicePixelRatioF());
    p.drawImage(QPoint(0, 0), background_);
    PaintPreview(p);
    p.setFont(LabelFont());
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int id = 0; id < kControlIds; ++id) {
        switch (KindOf(id)) {
            case ControlKind::Label: DrawLabel(p, id); break;
            case ControlKind::Slider: DrawSlider(p, id); break;
            case ControlKind::DirectionBall: DrawBall(p, id); break;
            case ControlKind::AboutPicture: {
                const ControlRect r = PlacedRect(id);
                p.drawImage(QPoint(r.left, r.top), Artwork(300, devicePixelRatioF()));
                break;
            }
            case ControlKind::DotPreview: {
                const ControlRect r = PlacedRect(id);
                p.drawImage(QPoint(r.left, r.top), Artwork(217, devicePixelRatioF()));
                if (!dotThumbnail_.isNull()) p.drawImage(QRect(r.left + 4, r.top + 4, 88, 88), dotThumbnail_);
                break;
            }
            case ControlKind::MemoryDot: {
                // Empty: a hollow ring; filled: blue; current: amber; kept: a white core.
                const ControlRect r = PlacedRect(id);
                const std::size_t d = static_cast<std::size_t>(id - kFirstDotId);
                const int state = dotState_[d];
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(QColor(60, 80, 120), 1));
                p.setBrush(state == 0   ? QColor(200, 210, 228)
                           : state == 1 ? QColor(60, 110, 200)
                                        : QColor(240, 170, 60));
                p.drawEllipse(QRectF(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1));
                if (state != 0 && dotKept_[d]) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(Qt::white);
                    p.drawEllipse(QRectF(r.left + r.Width() / 2.0 - 2, r.top + r.Height() / 2.0 - 2, 4, 4));
                }
                p.setRenderHint(QPainter::Antialiasing, false);
                break;
            }
            default: break;
        }
    }
}

}  // namespace orbivane::editor
