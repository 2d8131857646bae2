// Windows only: the mouse over the editor's drawn controls, which have no
// windows of their own: which control a window point is on, and the presses,
// drags, releases, hovers and wheel turns, turned into the session's calls as
// the Qt view's widgets do. Points are window pixels (the 963 x 641 layout, its
// places grown with an enlarged window).
#pragma once

#include <functional>

#include "editor/control_ids.h"
#include "editor/editor_session.h"
#include "editor/window_growth.h"

namespace orbivane::editor {

enum class PointerShape { Arrow, Cross, ClosedHand };

class DrawnInput {
public:
    explicit DrawnInput(EditorSession& session) : session_(session) {}

    // Told a drawn control's id when it must be painted again (kPreviewPane for the pane).
    std::function<void(int id)> redraw;

    // The preview pane: whether it shows the planet, and whether a drag pans.
    void SetPreview(bool on, bool pannable) { previewOn_ = on, pannable_ = pannable; }
    // How far the window is enlarged: where the drawn controls lie.
    void SetGrowth(WindowGrowth growth) { growth_ = growth; }
    // The drawn control at a point (a slider, ball, dot, the dot preview, the
    // About picture, the preview pane), or -1.
    int ControlAt(int x, int y) const;

    // A button went down; true when the mouse is to be captured until it comes up.
    bool Press(int x, int y, bool right, bool ctrl);
    void Move(int x, int y, bool ctrl);
    void Release(int x, int y);
    // The capture went elsewhere (another window took it): a drag ends as a release.
    void CaptureLost();
    // The mouse left the window: the next dot it enters is hovered anew.
    void Left() { hoveredDot_ = -1; }
    // Wheel turns over a point (120 a notch, positive away from the user);
    // true when a slider took them.
    bool Wheel(int x, int y, int delta);

    bool Holding() const { return held_ != Held::None; }
    // A click control held with the mouse inside it: drawn pressed.
    bool ShownPressed(int id) const { return held_ == Held::Click && heldId_ == id && inside_; }
    PointerShape ShapeAt(int x, int y) const;

private:
    // The held control let go: released by the mouse (at x, y) or by a lost capture.
    void End(bool released, int x, int y);
    enum class Held { None, Slider, Ball, Click, Pan };
    void DragSlider(int x, int y);
    void DragBall(int x, int y, bool ctrl);
    void Hover(int x, int y);
    bool InPreview(int x, int y) const { return GrownRect(kPreviewPane, growth_).Contains(x, y); }

    EditorSession& session_;
    bool previewOn_ = false, pannable_ = false;
    WindowGrowth growth_;
    Held held_ = Held::None;
    int heldId_ = -1;
    int lastX_ = -1, lastY_ = -1;
    bool lastCtrl_ = false;
    bool inside_ = false, dragged_ = false;
    ClickKind click_ = ClickKind::Plain;
    int hoveredDot_ = -1;
    int wheelSlider_ = -1, wheelEighths_ = 0;
};

}  // namespace orbivane::editor
