// The editor's controls made from the layout table: a widget for every
// control in its place, wired to the dialog's commands, with its tool tip;
// and the values passing between the controls and the settings through the
// parameter table.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "editor/artwork.h"
#include "editor/control_widgets.h"
#include "editor/editor_dialog.h"
#include "editor/tool_tips.h"
#include "settings/maker.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"

namespace orbivane::editor {
namespace {

// The component of a ball's vector that a direction parameter holds.
float& ComponentOf(Direction& d, const ParameterSpec& spec) {
    return spec.field.index == 0 ? d.x : spec.field.index == 1 ? d.y : d.z;
}

int ChannelIndex(const ParameterSpec& spec) {
    if (spec.field.channel == &Rgb16::red) return 0;
    if (spec.field.channel == &Rgb16::green) return 1;
    return 2;
}

}  // namespace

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
                connect(slider, &SliderControl::stepped, this,
                        [this, id](int steps) { StepNumberBox(DescribeControl(id).numberBoxId, steps); });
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
                auto* box = new NumberBoxEdit(this);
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
                connect(box, &NumberBoxEdit::stepped, this, [this, id](int steps) { StepNumberBox(id, steps); });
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
                for (const OutputModeInfo& mode : kOutputModes) {
                    modeList_->addItem(mode.name);
                    modeList_->setItemData(modeList_->count() - 1, QString(mode.name) + ": " + mode.effect,
                                           Qt::ToolTipRole);
                }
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
        FollowDrag(RendersQuickly());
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

void EditorDialog::StepNumberBox(int boxId, int steps) {
    // As if the stepped value had been typed: the commit timer runs, and the commit records the undo step.
    const ControlDescriptor slider = DescribeControl(DescribeControl(boxId).sliderId);
    const double typed = ParseNumber(boxes_[static_cast<std::size_t>(boxId)]->text().toStdString());
    const double stepped = ClampToRange(std::trunc(ClampToRange(typed, slider.minimum, slider.maximum)) + steps,
                                        slider.minimum, slider.maximum);
    boxes_[static_cast<std::size_t>(boxId)]->setText(QString::fromStdString(FormatNumber(stepped)));
    OnNumberBoxEdited(boxId);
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

}  // namespace orbivane::editor
