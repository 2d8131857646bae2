/*
 * Runs a job on the GUI thread inside a modal dialog's event loop. Run starts a timer and enters
 * exec; the timer calls the job, which must call Tell regularly, since that is where the window
 * repaints and a click on Cancel is noticed. Cancelling sets a flag, and the job is expected to
 * stop when Tell returns false.
 */
#include "editor/progress_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orbivane::editor {
namespace {

constexpr int kStartDelayMilliseconds = 1000;
ProgressWindow* openWindow = nullptr;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title) : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* doing = new QLabel("Rendering...", this);
    percent_ = new QLabel("0%", this);
    percent_->setAlignment(Qt::AlignCenter);
    auto* cancel = new QPushButton("Cancel", this);
    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    layout->addWidget(doing);
    layout->addWidget(percent_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    setFixedWidth(240);
    openWindow = this;
}

ProgressWindow::~ProgressWindow() {
    // Clears the pointer if it is still this window's, so that a newer window stays registered.
    if (openWindow == this) openWindow = nullptr;
}

ProgressWindow* ProgressWindow::Open() { return openWindow; }

bool ProgressWindow::Run(const std::function<bool()>& job) {
    bool result = false;
    QTimer::singleShot(kStartDelayMilliseconds, this, [this, &job, &result] {
        running_ = true;
        result = job();
        running_ = false;
        // Calls the base class directly, because the override would mark a finished job as
        // cancelled.
        QDialog::reject();
    });
    if (parentWidget() != nullptr) {
        adjustSize();
        move(parentWidget()->geometry().center() - rect().center());
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    exec();
    QApplication::restoreOverrideCursor();
    return result;
}

bool ProgressWindow::Tell(int percent) {
    // Progress never runs backwards: after 40, a report of 38 leaves 40 on show.
    if (percent > shown_) {
        shown_ = percent;
        percent_->setText(QString::asprintf("%d%%", percent));
        if (!isActiveWindow()) raise();
    }
    // Pending clicks are delivered here and may call reject(), so cancelled_ is read afterwards.
    QApplication::processEvents();
    return !cancelled_;
}

void ProgressWindow::reject() {
    cancelled_ = true;
    // While the job runs it ends itself at its next report, and closes the window.
    if (!running_) QDialog::reject();
}

}  // namespace orbivane::editor
