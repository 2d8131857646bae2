// The editor's drawn controls, each a widget that paints itself and handles
// its own mouse: the colour chip, the slider, the direction ball, a memory
// dot, the dot preview, the About picture and the preview pane. Each sits at
// its control's place in the 963 x 641 panel and draws in the panel's
// coordinates, so the window looks as one drawn panel.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "editor/control_math.h"
#include "editor/control_table.h"
#include "editor/editor_session.h"
#include "editor/preview_geometry.h"

namespace orbivane::editor {

QRect ToQRect(const ControlRect& r);
QFont LabelFont();

// A control drawn at its place in the panel.
class PanelControl : public QWidget {
    Q_OBJECT
public:
    // `drawn`: the size its picture takes when larger than its place (the
    // place alone takes the mouse).
    PanelControl(QWidget* parent, int id, QSize drawn = {});
    int Id() const { return id_; }
    const ControlRect& Rect() const { return rect_; }
    // Its place moved (the window enlarged or shrunk back).
    void MoveTo(const ControlRect& place);

protected:
    // The mouse position in panel coordinates.
    QPoint PanelPoint(const QPointF& local) const;
    // A painter that draws in panel coordinates.
    void BeginPanelPainting(class QPainter& p) const;

private:
    int id_;
    ControlRect rect_;
    QSize drawn_;
};

// An owner-drawn colour chip: a raised face with the colour inside.
class ChipButton : public QPushButton {
public:
    ChipButton(QWidget* parent, const std::array<std::uint16_t, 3>& colour) : QPushButton(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const std::array<std::uint16_t, 3>& colour_;
};

// A slider: the track, the thumb at the value; a press or drag sets the
// value from the mouse's x (the drag holds beyond the slider's ends).
class SliderControl : public PanelControl {
    Q_OBJECT
public:
    SliderControl(QWidget* parent, int id);
    int Value() const { return value_; }
    void SetValue(int value);

signals:
    void dragged(int value);  // each move that changes the value
    void released();
    void stepped(int steps);  // the mouse wheel over it: steps up (positive) or down

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void DragTo(QPoint panel);
    int value_ = 0;
    QPoint last_{-1, -1};
    bool held_ = false;
    int wheelEighths_ = 0;
};

// A slider's number box: a line edit whose Up and Down keys step the value
// by one and Page Up and Page Down by ten.
class NumberBoxEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void stepped(int steps);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A direction ball: the ball's face and a marker where the vector points;
// a press or drag points it at the mouse (with Ctrl, toward the viewer).
class BallControl : public PanelControl {
    Q_OBJECT
public:
    BallControl(QWidget* parent, int id);
    Direction Value() const { return direction_; }
    void SetValue(const Direction& d);

signals:
    void dragged();
    void released();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DragTo(QPoint panel, bool ctrl);
    Direction direction_{};
    QPoint last_{-1, -1};
    bool lastCtrl_ = false;
    bool held_ = false;
};

// A picture that acts on a click at release: a memory dot, the dot preview,
// the About picture. The dot draws its state (0 empty, 1 filled, 2 current;
// kept: a white core) and looks pressed while the button is down.
class ClickControl : public PanelControl {
    Q_OBJECT
public:
    ClickControl(QWidget* parent, int id, std::function<void(class QPainter&, const ControlRect&, bool pressed)> draw,
                 QSize drawn = {});

signals:
    void clicked(ClickKind kind);
    void hovered();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    std::function<void(class QPainter&, const ControlRect&, bool pressed)> draw_;
    bool held_ = false;     // the button went down on it
    bool pressed_ = false;  // held, and the mouse inside it
    ClickKind kind_ = ClickKind::Plain;
};

// The preview pane: the view of the image with the planet, centred in the
// pane; a click sets the planet's centre, a drag pans a zoomed-in view.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent);
    // What is drawn: the surface's top-left view.width x view.height pixels
    // (device pixels: the surface carries its device-pixel ratio), or nothing
    // when the preview is off.
    void Show(const QImage* surface, const PreviewView& view, bool on);
    void SetPannable(bool pannable) { pannable_ = pannable; }

signals:
    void centreClicked(QPoint panel);  // fitted view: at the press
    void panned(int dx, int dy);       // zoomed in: preview pixels moved
    void panFinished(bool dragged, QPoint panel);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint PanelPoint(const QPointF& local) const;
    const QImage* surface_ = nullptr;
    PreviewView view_;
    bool on_ = false, pannable_ = false;
    bool captured_ = false, dragged_ = false;
    QPoint last_;
};

}  // namespace orbivane::editor
