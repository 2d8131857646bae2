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

constexpr int kCommitMilliseconds = 1000;
// A preview that renders faster than this follows drags.
constexpr qint64 kLiveRenderMilliseconds = 50;
const QColor kDisabledGrey(140, 140, 140);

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
    : QDialog(parent), settings_(settings), host_(std::move(host)) {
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
        statusNote_ = "The preview is off: the host could not draw it (OK still renders)";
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
    if (!previewOn_ || lastRenderMilliseconds_ >= kLiveRenderMilliseconds) {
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

void EditorDialog::CreateControls() {
    const QFont small = LabelFont();
    for (int id = 1; id < kControlIds; ++id) {
        const ControlKind kind = KindOf(id);
        const std::size_t i = static_cast<std::size_t>(id);
        const QRect r = ToQRect(PlacedRect(id));
        switch (kind) {
            case ControlKind::Slider: {
                auto* slider = new SliderControl(this, id);
                connect(slider, &SliderControl::dragged, this, [this, id](int value) {
                    value_[static_cast<std::size_t>(id)] = value;
                    SetNumberBox(DescribeControl(id).numberBoxId, value);
                    FollowDrag(true);
                });
                connect(slider, &SliderControl::released, this, [this, id] { ControlReleased(id); });
                sliders_[i] = slider;
                break;
            }
            case ControlKind::DirectionBall: {
                auto* ball = new BallControl(this, id);
                connect(ball, &BallControl::dragged, this, [this, id, ball] {
                    direction_[static_cast<std::size_t>(id)] = ball->Value();
                    FollowDrag(true);
                });
                connect(ball, &BallControl::released, this, [this, id] { ControlReleased(id); });
                balls_[i] = ball;
                break;
            }
            case ControlKind::MemoryDot: {
                const int dot = id - kFirstMemoryDot;
                auto* control =
                    new ClickControl(this, id, [this, dot](QPainter& p, const ControlRect& rect, bool pressed) {
                        DrawDot(p, dot, rect, pressed);
                    });
                connect(control, &ClickControl::clicked, this, [this, id](ClickKind click) { Command(id, click); });
                connect(control, &ClickControl::hovered, this, [this, dot] {
                    if (dots_.State(dot) == 0)
                        HideDotThumbnail();
                    else if (shownDot_ != dot)
                        ShowDotThumbnail(dot);
                });
                clickables_[i] = control;
                break;
            }
            case ControlKind::DotPreview:
            case ControlKind::AboutPicture: {
                const bool about = kind == ControlKind::AboutPicture;
                auto* control = new ClickControl(
                    this, id,
                    [this, about](QPainter& p, const ControlRect& rect, bool) {
                        p.drawImage(QPoint(rect.left, rect.top),
                                    Artwork(about ? kAboutArtwork : kDotPreviewFrame, devicePixelRatioF()));
                        if (!about && !dotThumbnail_.isNull())
                            p.drawImage(QRect(rect.left + 4, rect.top + 4, 88, 88), dotThumbnail_);
                    },
                    about ? QSize() : QSize(96, 96));
                connect(control, &ClickControl::clicked, this, [this, id](ClickKind click) { Command(id, click); });
                clickables_[i] = control;
                break;
            }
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
                boxes_[i] = box;
                break;
            }
            case ControlKind::Checkbox: {
                auto* check = new QCheckBox(this);
                check->setGeometry(r.adjusted(0, 0, 2, 2));
                connect(check, &QCheckBox::clicked, this, [this, id] { Command(id); });
                checks_[i] = check;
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
                auto* chip = new ChipButton(this, colour_[i]);
                chip->setGeometry(r);
                connect(chip, &QPushButton::clicked, this, [this, id] { Command(id); });
                buttons_[i] = chip;
                break;
            }
            case ControlKind::DialogButton:
            case ControlKind::IconButton: {
                auto* button = new QPushButton(this);
                button->setGeometry(r);
                button->setFont(small);
                if (kind == ControlKind::DialogButton) {
                    button->setText(id == kOkButton ? "OK" : "Cancel");
                    button->setDefault(id == kOkButton);
                    button->setAutoDefault(id == kOkButton);
                } else {
                    button->setAutoDefault(false);
                    const QImage icon = Artwork(DescribeControl(id).buttonIcon, devicePixelRatioF());
                    button->setIcon(QPixmap::fromImage(icon));
                    const int side = std::min(20, std::min(r.width(), r.height()) - 4);
                    button->setIconSize(QSize(side, side));
                }
                connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
                buttons_[i] = button;
                break;
            }
            default: break;
        }
    }
    // A line on what each control does.
    for (int id = 1; id < kControlIds; ++id)
        if (QWidget* control = ControlWidget(id) != nullptr ? ControlWidget(id) : AnyWidget(id))
            control->setToolTip(QString::fromStdString(ToolTipFor(id)));
    // The "%" button: actual pixels; its caption shows the zoom.
    auto* percent = new QPushButton("100%", this);
    percent->setGeometry(ToQRect(PlacedRect(kActualPixelsButton)));
    percent->setFont(small);
    percent->setAutoDefault(false);
    connect(percent, &QPushButton::clicked, this, [this] { Command(kActualPixelsButton); });
    buttons_[kActualPixelsButton] = percent;
    percent->setToolTip(QString::fromStdString(ToolTipFor(kActualPixelsButton)));
    // The preview pane: a click sets the centre; zoomed in, a drag pans.
    previewPane_ = new PreviewPane(this);
    previewPane_->setToolTip(QString::fromStdString(ToolTipFor(kPreviewPane)));
    connect(previewPane_, &PreviewPane::centreClicked, this, [this](QPoint point) {
        SetCentre(point);
        commitTimer_.stop();
        RefreshPreview();
    });
    connect(previewPane_, &PreviewPane::panned, this, [this](int dx, int dy) {
        settings_.PanOffset[0] -= dx * settings_.PreviewZoom;
        settings_.PanOffset[1] -= dy * settings_.PreviewZoom;
        ClampPan(host_.selectionWidth, host_.selectionHeight, settings_.PreviewZoom, settings_.PanOffset);
        // With the planet when renders are quick, else the host's pixels alone.
        FollowDrag(lastRenderMilliseconds_ < kLiveRenderMilliseconds);
    });
    connect(previewPane_, &PreviewPane::panFinished, this, [this](bool dragged, QPoint point) {
        if (!dragged) {
            SetCentre(point);
            PushUndo(kCommitTimer);
        }
        commitTimer_.stop();
        RefreshPreview();
    });
}

void EditorDialog::LoadControls() {
    for (const ParameterSpec& spec : kParameters) {
        const int id = spec.control;
        if (id < 0) continue;
        const std::size_t i = static_cast<std::size_t>(id);
        switch (spec.kind) {
            case ParamKind::Slider:
                value_[i] = GetIntegerField(settings_, spec);
                if (sliders_[i] != nullptr) sliders_[i]->SetValue(value_[i]);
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
            case ParamKind::Float:
                ComponentOf(direction_[i], spec) = GetFloatField(settings_, spec);
                if (balls_[i] != nullptr) balls_[i]->SetValue(direction_[i]);
                break;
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
    const auto value = static_cast<std::int32_t>(std::trunc(ClampToRange(typed, slider.minimum, slider.maximum)));
    value_[static_cast<std::size_t>(sliderId)] = value;
    sliders_[static_cast<std::size_t>(sliderId)]->SetValue(value);
    commitTimer_.start(kCommitMilliseconds);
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
    const QColor chosen = QColorDialog::getColor(QColor(colour[0] >> 8, colour[1] >> 8, colour[2] >> 8), this, prompt);
    RememberCustomColours(true);
    if (!chosen.isValid()) return false;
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
        WriteMemoryDotsPage();
    } else if (click_ == ClickKind::Ctrl) {
        RefreshFolderThumbnails();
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
            statusNote_ = "Real clouds are off: no satellite picture yet (the clouds button gets one)";
            LoadControls();
            refresh = true;
        }
    }
    StoreControls();
    if (kind == ControlKind::MemoryDot) {
        if (dotFilledBefore && click == ClickKind::Plain) PushUndo(id);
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
