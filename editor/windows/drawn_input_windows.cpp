/*
 * Turns mouse events over controls that have no window into session calls, through one small held
 * state. Press finds the control under the point and sets that state, Move acts on it, and Release
 * and CaptureLost both finish in End, which clears it. A drag does not look its control up again,
 * so it stays with that control when the mouse leaves its place. Hovering and wheel turns keep
 * their own memory beside the held state.
 */
#include "editor/windows/drawn_input_windows.h"

namespace orbivane::editor {
namespace {

bool Clickable(ControlKind kind) {
    return kind == ControlKind::MemoryDot || kind == ControlKind::DotPreview || kind == ControlKind::AboutPicture;
}

}  // namespace

int DrawnInput::ControlAt(int x, int y) const {
    // Ids are tried in rising order and the first place holding the point wins; the preview pane
    // is tried after all of them.
    for (int id = 1; id < kControlIds; ++id) {
        const ControlKind kind = KindOf(id);
        if ((kind == ControlKind::Slider || kind == ControlKind::DirectionBall || Clickable(kind)) &&
            GrownRect(id, growth_).Contains(x, y))
            return id;
    }
    return InPreview(x, y) ? kPreviewPane : -1;
}

bool DrawnInput::Press(int x, int y, bool right, bool ctrl) {
    // A second button pressed during a hold changes nothing; true keeps the capture the first
    // press asked for.
    if (held_ != Held::None) return true;
    const int id = ControlAt(x, y);
    if (id < 0) return false;
    const ControlKind kind = KindOf(id);
    if (Clickable(kind)) {
        // It acts at the release, wherever the mouse is then.
        held_ = Held::Click;
        heldId_ = id;
        inside_ = true;
        click_ = right ? ClickKind::Right : ctrl ? ClickKind::Ctrl : ClickKind::Plain;
        if (redraw) redraw(id);
        return true;
    }
    if (right) return false;
    if (id == kPreviewPane) {
        if (!previewOn_) return false;
        if (!pannable_) {
            session_.CentreClicked(x, y);
            return false;
        }
        // Zoomed in: a drag pans, a click without a drag moves the centre on release.
        held_ = Held::Pan;
        heldId_ = id;
        dragged_ = false;
        lastX_ = x, lastY_ = y;
        return true;
    }
    if (!session_.Enabled(id)) return false;
    heldId_ = id;
    // The point (-1, -1) differs from the pressed one, so the repeat test in the drag methods lets
    // the press itself set a value before any movement.
    lastX_ = lastY_ = -1;
    if (kind == ControlKind::Slider) {
        held_ = Held::Slider;
        DragSlider(x, y);
    } else {
        held_ = Held::Ball;
        DragBall(x, y, ctrl);
    }
    return true;
}

void DrawnInput::DragSlider(int x, int y) {
    if (x == lastX_ && y == lastY_) return;
    lastX_ = x, lastY_ = y;
    const ControlDescriptor d = DescribeControl(heldId_);
    session_.SliderDragged(heldId_, DragSliderValue(GrownRect(heldId_, growth_), x, d.minimum, d.maximum));
}

void DrawnInput::DragBall(int x, int y, bool ctrl) {
    // Ctrl is compared too, because it can change the result at an unmoved point.
    if (x == lastX_ && y == lastY_ && ctrl == lastCtrl_) return;
    lastX_ = x, lastY_ = y;
    lastCtrl_ = ctrl;
    // The qualified name reaches the free function; unqualified, the member of the same name would
    // hide it.
    session_.BallDragged(heldId_, orbivane::editor::DragBall(GrownRect(heldId_, growth_), x, y, ctrl));
}

void DrawnInput::Move(int x, int y, bool ctrl) {
    switch (held_) {
        case Held::None: Hover(x, y); break;
        case Held::Slider: DragSlider(x, y); break;
        case Held::Ball: DragBall(x, y, ctrl); break;
        case Held::Click: {
            // It looks pressed while the mouse is inside it.
            const bool inside = GrownRect(heldId_, growth_).Contains(x, y);
            if (inside == inside_) break;
            inside_ = inside;
            if (redraw) redraw(heldId_);
            break;
        }
        case Held::Pan: {
            const int dx = x - lastX_, dy = y - lastY_;
            if (dx == 0 && dy == 0) break;
            dragged_ = true;
            lastX_ = x, lastY_ = y;
            session_.Panned(dx, dy);
            break;
        }
    }
}

void DrawnInput::Hover(int x, int y) {
    const int id = ControlAt(x, y);
    const int dot = id >= 0 && KindOf(id) == ControlKind::MemoryDot ? id - kFirstMemoryDot : -1;
    // The session hears of a dot once, on entry. Moving off the dots stores -1, so entering the
    // same dot again is told again.
    if (dot == hoveredDot_) return;
    hoveredDot_ = dot;
    if (dot >= 0) session_.DotHovered(dot);
}

void DrawnInput::Release(int x, int y) { End(true, x, y); }

// A drag keeps what it reached; a click is not made.
void DrawnInput::CaptureLost() { End(false, lastX_, lastY_); }

void DrawnInput::End(bool released, int x, int y) {
    const Held held = held_;
    const int id = heldId_;
    // Cleared before the session is called, so Holding and ShownPressed already answer false if
    // that call asks or repaints.
    held_ = Held::None;
    heldId_ = -1;
    switch (held) {
        case Held::None: break;
        case Held::Slider:
        case Held::Ball: session_.ControlReleased(id); break;
        case Held::Click:
            inside_ = false;
            if (redraw) redraw(id);
            if (released) session_.Command(id, click_);
            break;
        // A lost capture is passed on as if it had been a drag, so it cannot count as a click.
        case Held::Pan: session_.PanFinished(!released || dragged_, x, y); break;
    }
}

bool DrawnInput::Wheel(int x, int y, int delta) {
    const int id = ControlAt(x, y);
    if (id < 0 || KindOf(id) != ControlKind::Slider) return false;
    // One step a notch; a touchpad's smaller turns add up.
    if (id != wheelSlider_) wheelSlider_ = id, wheelEighths_ = 0;
    wheelEighths_ += delta;
    // Division drops the fraction towards zero, both ways: three turns of 50 make 150, which is
    // one step with 30 left over; three of -50 give one step down and leave -30.
    const int steps = wheelEighths_ / 120;
    wheelEighths_ -= steps * 120;
    if (steps != 0) session_.StepNumberBox(DescribeControl(id).numberBoxId, steps);
    return true;
}

PointerShape DrawnInput::ShapeAt(int x, int y) const {
    if (held_ == Held::Pan) return PointerShape::ClosedHand;
    if (held_ == Held::None && previewOn_ && InPreview(x, y)) return PointerShape::Cross;
    return PointerShape::Arrow;
}

}  // namespace orbivane::editor
