/*
 * Paints the editor's custom controls and turns mouse, wheel and key input into signals.
 * PanelControl ties a widget to its place in the panel: PanelPoint maps the mouse into panel
 * coordinates and BeginPanelPainting shifts the painter the same way, so the control arithmetic
 * works with one coordinate system. Sliders, balls and click controls set a held flag on press,
 * and their moves and releases do nothing without it. Setting a value from outside repaints
 * without a signal, while a drag changes the value first and then emits.
 */
#include "editor/control_widgets.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <QMouseEvent>
#include <QPainter>

#include "editor/artwork.h"
#include "editor/control_ids.h"

namespace orbivane::editor {
namespace {

const QColor kDisabledGrey(140, 140, 140);

ClickKind KindOfClick(const QMouseEvent* event) {
    // The right button wins over Ctrl, so Ctrl with a right click is Right. A middle click counts
    // as Plain or Ctrl.
    if (event->button() == Qt::RightButton) return ClickKind::Right;
    return (event->modifiers() & Qt::ControlModifier) ? ClickKind::Ctrl : ClickKind::Plain;
}

}  // namespace

QRect ToQRect(const ControlRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QFont LabelFont() {
    QFont font("Liberation Sans");  // metric-compatible with Arial
    // Sized in pixels, not points, so the text keeps its proportion to the pixel-based layout
    // whatever the screen's dots per inch.
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

PanelControl::PanelControl(QWidget* parent, int id, QSize drawn)
    : QWidget(parent), id_(id), rect_(PlacedRect(id)), drawn_(drawn) {
    MoveTo(rect_);
}

void PanelControl::MoveTo(const ControlRect& place) {
    rect_ = place;
    QRect area = ToQRect(rect_);
    // The widget grows to hold a larger picture while rect_ stays the place itself. A 20 x 20
    // place with a 30 x 26 picture gives a 30 x 26 widget. Both share their top-left corner, which
    // PanelPoint and BeginPanelPainting depend on.
    if (drawn_.isValid()) area = area.united(QRect(area.topLeft(), drawn_));
    setGeometry(area);
}

QPoint PanelControl::PanelPoint(const QPointF& local) const { return local.toPoint() + QPoint(rect_.left, rect_.top); }

void PanelControl::BeginPanelPainting(QPainter& p) const { p.translate(-rect_.left, -rect_.top); }

void ChipButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    const bool focused = hasFocus();
    // Draws a one-pixel ring and shrinks the box by it, so successive calls nest inwards. The
    // second colour is drawn last and takes the bottom-left and top-right corners.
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
    // The focus ring pushes the two bevel rings in by one pixel. The swatch runs one pixel past
    // the face to the right and below, over the inner ring: on an unfocused chip 20 pixels wide
    // the face covers 2 to 17 and the swatch 2 to 18.
    const int inset = focused ? 3 : 2;
    const QRect swatch = rect().adjusted(inset, inset, -inset + 1, -inset + 1);
    // The channels have 16 bits and QColor takes 8, so the high byte is used: 32768 becomes 128.
    p.fillRect(swatch, QColor(colour_[0] >> 8, colour_[1] >> 8, colour_[2] >> 8));
    if (focused) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(4, 4, -4, -4));
    }
}

SliderControl::SliderControl(QWidget* parent, int id) : PanelControl(parent, id) {}

void SliderControl::wheelEvent(QWheelEvent* event) {
    // One step a notch (120 eighths of a degree); a touchpad's smaller deltas add up.
    wheelEighths_ += event->angleDelta().y();
    // Three deltas of 50 make 150: one step, with 30 kept for later. Division truncates toward
    // zero, so -50 gives no step and stays as -50. The value is not changed here; whoever receives
    // stepped has to do that.
    const int steps = wheelEighths_ / 120;
    wheelEighths_ -= steps * 120;
    if (steps != 0) emit stepped(steps);
    event->accept();
}

void NumberBoxEdit::keyPressEvent(QKeyEvent* event) {
    const int steps = event->key() == Qt::Key_Up         ? 1
                      : event->key() == Qt::Key_Down     ? -1
                      : event->key() == Qt::Key_PageUp   ? 10
                      : event->key() == Qt::Key_PageDown ? -10
                                                         : 0;
    // Other keys keep their normal line-edit behaviour. For the four stepping keys the text is
    // left alone and just the signal goes out.
    if (steps == 0) return QLineEdit::keyPressEvent(event);
    emit stepped(steps);
    event->accept();
}

void SliderControl::SetValue(int value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void SliderControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BeginPanelPainting(p);
    const ControlRect& r = Rect();
    const ControlDescriptor d = DescribeControl(Id());
    const bool on = isEnabled();
    if (on && d.trackBitmap >= 0) {
        p.drawImage(QPoint(r.left, r.top), Artwork(d.trackBitmap, devicePixelRatioF()));
    } else {
        QRect track(r.left, r.top, r.right - 2 - r.left, 11);
        p.fillRect(track, on ? QColor(222, 221, 255) : QColor(222, 222, 222));
        p.setPen(on ? Qt::black : kDisabledGrey);
        // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height,
        // so it is shrunk to keep the outline on the filled track.
        p.drawRect(track.adjusted(0, 0, -1, -1));
    }
    if (!on) return;
    const int x = ThumbX(r, value_, d.minimum, d.maximum);
    p.drawImage(QPoint(x, r.top + 1), Artwork(kSliderThumb, devicePixelRatioF()));
}

void SliderControl::DragTo(QPoint panel) {
    // Repeated events at one position are dropped. A new position emits dragged even when it gives
    // the same value, as a purely vertical move does, so receivers must accept repeats.
    if (panel == last_) return;
    last_ = panel;
    const ControlDescriptor d = DescribeControl(Id());
    const int value = DragSliderValue(Rect(), panel.x(), d.minimum, d.maximum);
    value_ = value;
    update();
    emit dragged(value);
}

void SliderControl::mousePressEvent(QMouseEvent* event) {
    held_ = true;
    // Forgets where the last drag ended; otherwise a press on that same point would be dropped by
    // DragTo.
    last_ = QPoint(-1, -1);
    DragTo(PanelPoint(event->position()));
}

void SliderControl::mouseMoveEvent(QMouseEvent* event) {
    if (held_) DragTo(PanelPoint(event->position()));
}

void SliderControl::mouseReleaseEvent(QMouseEvent*) {
    if (!held_) return;
    held_ = false;
    emit released();
}

BallControl::BallControl(QWidget* parent, int id) : PanelControl(parent, id) {}

void BallControl::SetValue(const Direction& d) {
    direction_ = d;
    update();
}

void BallControl::paintEvent(QPaintEvent*) {
    // A disabled ball draws nothing at all, neither face nor marker.
    if (!isEnabled()) return;
    QPainter p(this);
    BeginPanelPainting(p);
    const ControlRect& r = Rect();
    p.drawImage(QPoint(r.left, r.top), Artwork(kBallFace, devicePixelRatioF()));
    const BallMarker m = MarkBall(r, direction_);
    p.setPen(m.front ? QColor(255, 255, 0) : QColor(255, 0, 255));
    p.drawLine(m.lineX, m.lineY, m.markerX, m.markerY);
    p.drawImage(QPoint(m.markerX - 2, m.markerY - 2), Artwork(kBallMarker, devicePixelRatioF()));
}

void BallControl::DragTo(QPoint panel, bool ctrl) {
    // Ctrl is compared as well, because it changes the direction for the same point. The signal
    // carries no value: direction_ is set before it, so a receiver can read Value().
    if (panel == last_ && ctrl == lastCtrl_) return;
    last_ = panel;
    lastCtrl_ = ctrl;
    direction_ = DragBall(Rect(), panel.x(), panel.y(), ctrl);
    update();
    emit dragged();
}

void BallControl::mousePressEvent(QMouseEvent* event) {
    held_ = true;
    last_ = QPoint(-1, -1);
    DragTo(PanelPoint(event->position()), event->modifiers() & Qt::ControlModifier);
}

void BallControl::mouseMoveEvent(QMouseEvent* event) {
    if (held_) DragTo(PanelPoint(event->position()), event->modifiers() & Qt::ControlModifier);
}

void BallControl::mouseReleaseEvent(QMouseEvent*) {
    if (!held_) return;
    held_ = false;
    emit released();
}

ClickControl::ClickControl(QWidget* parent, int id, std::function<void(QPainter&, const ControlRect&, bool)> draw,
                           QSize drawn)
    : PanelControl(parent, id, drawn), draw_(std::move(draw)) {}

void ClickControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BeginPanelPainting(p);
    draw_(p, Rect(), pressed_);
}

void ClickControl::mousePressEvent(QMouseEvent* event) {
    const QPoint panel = PanelPoint(event->position());
    // The widget can be larger than its place when its picture is, and a press on the surplus is
    // ignored. As held_ stays false, the move and release that follow do nothing either.
    if (!Rect().Contains(panel.x(), panel.y())) return;
    // The kind is settled at the press; letting go of Ctrl before the release does not change it.
    kind_ = KindOfClick(event);
    held_ = pressed_ = true;
    update();
}

// It looks pressed while the mouse is held inside it; the release clicks it wherever it is.
void ClickControl::mouseMoveEvent(QMouseEvent* event) {
    if (!held_) return;
    const QPoint panel = PanelPoint(event->position());
    const bool inside = Rect().Contains(panel.x(), panel.y());
    if (inside == pressed_) return;
    pressed_ = inside;
    update();
}

void ClickControl::mouseReleaseEvent(QMouseEvent*) {
    if (!held_) return;
    // Cleared before the signal, so a receiver that opens a dialog does not leave the control
    // held.
    held_ = pressed_ = false;
    update();
    emit clicked(kind_);
}

void ClickControl::enterEvent(QEnterEvent*) { emit hovered(); }

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    setGeometry(kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
}

void PreviewPane::Show(const QImage* surface, const PreviewView& view, bool on) {
    // Keeps the pointer, not a copy: the image has to stay alive until another Show replaces it,
    // since each repaint reads it.
    surface_ = surface;
    view_ = view;
    on_ = on;
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

QPoint PreviewPane::PanelPoint(const QPointF& local) const { return local.toPoint() + pos(); }

void PreviewPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.translate(-pos());
    const QRect area = geometry().adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset);
    p.setPen(Qt::black);
    // Puts the outline just outside the area: for an area covering 100 to 199 the lines fall on 99
    // and 200. It is drawn even when the preview is off.
    p.drawRect(area.adjusted(-1, -1, 0, 0));
    if (!on_ || surface_ == nullptr) return;
    p.fillRect(area, Qt::white);
    // The target is in panel pixels and the source in the image's own: at a ratio of 2, a view 400
    // wide reads 800 image pixels.
    const qreal scale = surface_->devicePixelRatio();
    p.drawImage(QRectF(view_.left, view_.top, view_.width, view_.height), *surface_,
                QRectF(0, 0, view_.width * scale, view_.height * scale));
}

void PreviewPane::mousePressEvent(QMouseEvent* event) {
    if (!on_) return;
    const QPoint point = PanelPoint(event->position());
    if (pannable_) {
        // Zoomed in: a drag pans, a click without a drag moves the centre on release.
        captured_ = true;
        dragged_ = false;
        last_ = point;
        setCursor(Qt::ClosedHandCursor);
    } else {
        // In the fitted view the press itself is the click; captured_ stays false, so the release
        // emits nothing more.
        emit centreClicked(point);
    }
}

void PreviewPane::mouseMoveEvent(QMouseEvent* event) {
    if (!captured_) return;
    const QPoint point = PanelPoint(event->position());
    const int dx = point.x() - last_.x(), dy = point.y() - last_.y();
    // A move of a single pixel already makes this a drag. The signal gives the distance since the
    // previous move, not since the press, so receivers add the steps up.
    if (dx == 0 && dy == 0) return;
    dragged_ = true;
    last_ = point;
    emit panned(dx, dy);
}

void PreviewPane::mouseReleaseEvent(QMouseEvent* event) {
    if (!captured_) return;
    captured_ = false;
    setCursor(Qt::CrossCursor);
    // With dragged_ false the receiver knows that it was a click, and the point tells where.
    emit panFinished(dragged_, PanelPoint(event->position()));
}

}  // namespace orbivane::editor
