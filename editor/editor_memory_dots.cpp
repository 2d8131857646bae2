// How a memory dot looks in the Qt view.
#include <QPainter>

#include "editor/control_widgets.h"
#include "editor/editor_dialog.h"

namespace orbivane::editor {

void EditorDialog::DrawDot(QPainter& p, int i, const ControlRect& r, bool pressed) const {
    // Empty: a hollow ring; filled: blue; current: amber; kept: a white core;
    // pressed: darker and drawn a pixel in.
    const int state = session_.DotState(i);
    QColor fill = state == 0 ? QColor(200, 210, 228) : state == 1 ? QColor(60, 110, 200) : QColor(240, 170, 60);
    const qreal inset = pressed ? 1.5 : 0.5;
    if (pressed) fill = fill.darker(130);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 80, 120), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(r.left + inset, r.top + inset, r.Width() - 2 * inset, r.Height() - 2 * inset));
    if (state != 0 && session_.DotKept(i)) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(r.left + r.Width() / 2.0 - 2, r.top + r.Height() / 2.0 - 2, 4, 4));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace orbivane::editor
