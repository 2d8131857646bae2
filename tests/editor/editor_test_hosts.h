// What the editor's tests share: default settings for a 640 x 480 selection,
// a host with a preview, and ways to press what a person would press.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <QTimer>
#include "settings/parameter_table.h"

#include "editor/control_table.h"
#include "editor/editor_dialog.h"

namespace orbivane::editor {

inline PlanetSettings Defaults() {
    PlanetSettings s{};
    ResetTransientFields(s, Rect32{0, 0, 480, 640});
    return s;
}

inline QPoint Middle(int id) {
    const ControlRect r = PlacedRect(id);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A host whose display service paints the view grey and counts renders.
struct PreviewCounts {
    int withPlanet = 0, withoutPlanet = 0;
    int width = 0, height = 0;
    int planetMilliseconds = 0;  // how long a render with the planet takes
};

inline EditorHost PreviewHost(PreviewCounts& counts, int w, int h) {
    EditorHost host;
    host.previewPossible = true;
    host.selectionWidth = w;
    host.selectionHeight = h;
    host.showPreview = [&counts](hostapi::DisplaySurface* surface, int width, int height, bool planet) {
        ++(planet ? counts.withPlanet : counts.withoutPlanet);
        counts.width = width, counts.height = height;
        if (planet && counts.planetMilliseconds > 0) QTest::qSleep(counts.planetMilliseconds);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) surface->pixels[y * surface->rowBytes / 4 + x] = 0xFF808080u;
        return true;
    };
    return host;
}

// Presses a button of the next dialog that opens with this title.
inline void PressWhenShown(const QString& title, const QString& button) {
    QTimer::singleShot(50, [title, button] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle() != title) continue;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == button) return b->click();
        }
        PressWhenShown(title, button);  // not open yet
    });
}

// Picks a file in the next file dialog that opens.
inline void ChooseFileWhenShown(const QString& path) {
    QTimer::singleShot(50, [path] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* files = qobject_cast<QFileDialog*>(w); files != nullptr && files->isVisible()) {
                files->selectFile(path);
                QMetaObject::invokeMethod(files, "accept");
                return;
            }
        ChooseFileWhenShown(path);  // not open yet
    });
}

// The mouse on the editor's panel as a user works it: a press goes to the
// control under the point (panel coordinates), its moves and release to the
// control that took the press, as the toolkit's grab sends them.
// The control that edits a parameter, and a slider parameter's number box.
inline int ControlFor(const char* parameter) { return FindParameterByName(parameter)->control; }
inline int BoxFor(const char* parameter) { return DescribeControl(ControlFor(parameter)).numberBoxId; }

class PanelMouse {
public:
    explicit PanelMouse(EditorDialog& dialog) : dialog_(dialog) {}
    void Press(QPoint panel, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton) {
        grabbed_ = dialog_.childAt(panel);
        if (grabbed_ == nullptr) grabbed_ = &dialog_;
        QTest::mousePress(grabbed_, button, keys, grabbed_->mapFrom(&dialog_, panel));
    }
    void Move(QPoint panel) { QTest::mouseMove(Target(panel), Target(panel)->mapFrom(&dialog_, panel)); }
    void Release(QPoint panel, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* target = Target(panel);
        QTest::mouseRelease(target, button, keys, target->mapFrom(&dialog_, panel));
        grabbed_ = nullptr;
    }
    void Click(QPoint panel) {
        Press(panel);
        Release(panel);
    }

private:
    QWidget* Target(QPoint panel) {
        if (grabbed_ != nullptr) return grabbed_;
        QWidget* under = dialog_.childAt(panel);
        return under != nullptr ? under : &dialog_;
    }
    EditorDialog& dialog_;
    QWidget* grabbed_ = nullptr;
};

inline void ClickDot(EditorDialog& dialog, int i, Qt::MouseButton button = Qt::LeftButton,
                     Qt::KeyboardModifiers keys = {}) {
    QWidget* dot = dialog.ControlWidget(kFirstMemoryDot + i);
    const QPoint at = dot->rect().center();
    QTest::mousePress(dot, button, keys, at);
    QTest::mouseRelease(dot, button, keys, at);
}

}  // namespace orbivane::editor
