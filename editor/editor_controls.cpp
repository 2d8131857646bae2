// The Qt view's controls made from the layout table: a widget for every
// control in its place, wired to the session's input calls, with its tool tip.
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
// Walks the ids from 1, picks a widget by KindOf(id) and files it in the array for its kind, where
// later lookups by id find it. The lambdas capture the id by value and pass input straight to
// session_. The tail depends on order: the tool tip loop reaches just the widgets made before it,
// so the zoom button and the preview pane set their own tips, and normalPlaces_ is recorded last
// so that it includes the zoom button.
void EditorDialog::CreateControls() {
    const QFont small = LabelFont();
    for (int id = 1; id < kControlIds; ++id) {
        const ControlKind kind = KindOf(id);
        const std::size_t i = static_cast<std::size_t>(id);
        const QRect r = ToQRect(PlacedRect(id));
        switch (kind) {
            case ControlKind::Slider: {
                auto* slider = new SliderControl(this, id);
                connect(slider, &SliderControl::dragged, this,
                        [this, id](int value) { session_.SliderDragged(id, value); });
                connect(slider, &SliderControl::released, this, [this, id] { session_.ControlReleased(id); });
                // Steps on a slider go to the number box its descriptor names, so they take the
                // same StepNumberBox path as steps made in the box itself.
                connect(slider, &SliderControl::stepped, this,
                        [this, id](int steps) { session_.StepNumberBox(DescribeControl(id).numberBoxId, steps); });
                sliders_[i] = slider;
                break;
            }
            case ControlKind::DirectionBall: {
                auto* ball = new BallControl(this, id);
                // The direction is read from the ball when the signal arrives. The captured
                // pointer is the sender, so it is alive while the lambda runs.
                connect(ball, &BallControl::dragged, this,
                        [this, id, ball] { session_.BallDragged(id, ball->Value()); });
                connect(ball, &BallControl::released, this, [this, id] { session_.ControlReleased(id); });
                balls_[i] = ball;
                break;
            }
            case ControlKind::MemoryDot: {
                // Painting and hovering use the dot's index, counted from 0, while clicks use the
                // control id: id kFirstMemoryDot + 3 is dot 3.
                const int dot = id - kFirstMemoryDot;
                auto* control =
                    new ClickControl(this, id, [this, dot](QPainter& p, const ControlRect& rect, bool pressed) {
                        DrawDot(p, dot, rect, pressed);
                    });
                connect(control, &ClickControl::clicked, this,
                        [this, id](ClickKind click) { session_.Command(id, click); });
                connect(control, &ClickControl::hovered, this, [this, dot] { session_.DotHovered(dot); });
                clickables_[i] = control;
                break;
            }
            case ControlKind::DotPreview:
            case ControlKind::AboutPicture: {
                const bool about = kind == ControlKind::AboutPicture;
                auto* control = new ClickControl(
                    this, id,
                    [this, about](QPainter& p, const ControlRect& rect, bool) {
                        // The artwork is asked for at paint time with the current pixel ratio, so
                        // the picture follows the window to a screen of another scale.
                        p.drawImage(QPoint(rect.left, rect.top),
                                    Artwork(about ? kAboutArtwork : kDotPreviewFrame, devicePixelRatioF()));
                        // The thumbnail lies 4 pixels inside the 96 x 96 frame: 4 + 88 + 4 = 96.
                        // While dotThumbnail_ is null the bare frame shows.
                        if (!about && !dotThumbnail_.isNull())
                            p.drawImage(QRect(rect.left + 4, rect.top + 4, 88, 88), dotThumbnail_);
                    },
                    about ? QSize() : QSize(96, 96));
                // The click kind has to travel with the id: a right click or a Ctrl-click on the
                // dot preview asks for other work than a plain click.
                connect(control, &ClickControl::clicked, this,
                        [this, id](ClickKind click) { session_.Command(id, click); });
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
                // textEdited is sent for typing but not for setText, so text that ShowControl
                // writes does not come back to the session as an edit.
                connect(box, &QLineEdit::textEdited, this, [this, id] { session_.NumberBoxEdited(id); });
                connect(box, &NumberBoxEdit::stepped, this,
                        [this, id](int steps) { session_.StepNumberBox(id, steps); });
                boxes_[i] = box;
                break;
            }
            case ControlKind::Checkbox: {
                auto* check = new QCheckBox(this);
                check->setGeometry(r.adjusted(0, 0, 2, 2));
                // clicked is sent for the user's click but not for setChecked, so showing a state
                // does not set it again.
                connect(check, &QCheckBox::clicked, this, [this, id](bool on) { session_.CheckClicked(id, on); });
                checks_[i] = check;
                break;
            }
            case ControlKind::ModeCombo: {
                modeList_ = new QComboBox(this);
                modeList_->setGeometry(r);
                modeList_->setFont(small);
                modeList_->setMaxVisibleItems(kOutputModeCount);
                // Rows follow the order of kOutputModes. ModeSelected gets the row counted from 0,
                // while ShowControl takes the session's value as counted from 1.
                for (const OutputModeInfo& mode : kOutputModes) {
                    modeList_->addItem(mode.name);
                    modeList_->setItemData(modeList_->count() - 1, QString(mode.name) + ": " + mode.effect,
                                           Qt::ToolTipRole);
                }
                // activated is sent when the user picks a row, even the current one, and not when
                // setCurrentIndex moves the list from code.
                connect(modeList_, qOverload<int>(&QComboBox::activated), this,
                        [this](int index) { session_.ModeSelected(index); });
                break;
            }
            case ControlKind::ColourChip: {
                // ShowControl merely repaints a chip and hands it no new colour, so what is passed
                // here is the chip's one link to the session's colour.
                auto* chip = new ChipButton(this, session_.ColourOf(id));
                chip->setGeometry(r);
                connect(chip, &QPushButton::clicked, this, [this, id] { session_.Command(id); });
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
                    // Push buttons in a dialog are auto-default unless told otherwise, and a
                    // focused one would then take the Enter key from OK. That is why Cancel, the
                    // icon buttons and the zoom button switch it off.
                    button->setAutoDefault(id == kOkButton);
                } else {
                    button->setAutoDefault(false);
                    const QImage icon = Artwork(DescribeControl(id).buttonIcon, devicePixelRatioF());
                    button->setIcon(QPixmap::fromImage(icon));
                    // Leaves 2 pixels on either side of the icon and stops at 20: a 22 x 18 button
                    // gets 18 - 4 = 14, a 30 x 28 one gets 20 rather than 24.
                    const int side = std::min(20, std::min(r.width(), r.height()) - 4);
                    button->setIconSize(QSize(side, side));
                }
                connect(button, &QPushButton::clicked, this, [this, id] { session_.Command(id); });
                buttons_[i] = button;
                break;
            }
            // Labels end up here without a widget; paintEvent draws them on the panel.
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
    connect(percent, &QPushButton::clicked, this, [this] { session_.Command(kActualPixelsButton); });
    // Filed with the other buttons so that ShowControl can enable it and replace the starting
    // "100%" with the session's zoom caption.
    buttons_[kActualPixelsButton] = percent;
    percent->setToolTip(QString::fromStdString(ToolTipFor(kActualPixelsButton)));
    // The preview pane: a click sets the centre; zoomed in, a drag pans.
    previewPane_ = new PreviewPane(this);
    previewPane_->setToolTip(QString::fromStdString(ToolTipFor(kPreviewPane)));
    connect(previewPane_, &PreviewPane::centreClicked, this,
            [this](QPoint point) { session_.CentreClicked(point.x(), point.y()); });
    connect(previewPane_, &PreviewPane::panned, this, [this](int dx, int dy) { session_.Panned(dx, dy); });
    connect(previewPane_, &PreviewPane::panFinished, this,
            [this](bool dragged, QPoint point) { session_.PanFinished(dragged, point.x(), point.y()); });
    // Where the standard controls lie at the normal size, for an enlarged window to move them from.
    for (int id = 1; id < kControlIds; ++id)
        if (const QWidget* standard = AnyWidget(id)) normalPlaces_[static_cast<std::size_t>(id)] = standard->geometry();
}

}  // namespace orbivane::editor
