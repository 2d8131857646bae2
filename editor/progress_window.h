// The small window a long export runs in: what is being done, the percentage
// and a Cancel button. Only one is open at a time.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;

namespace orbivane::editor {

class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* parent, const QString& title);
    ~ProgressWindow() override;

    // Shows the window modally over its parent, with the wait cursor, and runs
    // the job once the window has been up for a second; the job reports
    // through Tell. Returns the job's result (false when the window was closed
    // before the job began).
    bool Run(const std::function<bool()>& job);
    // Shows percent (never less than already shown), keeps the window in
    // front and handles pending events; false once the user cancelled.
    bool Tell(int percent);
    bool Cancelled() const { return cancelled_; }

    // The window open now, or null.
    static ProgressWindow* Open();

protected:
    void reject() override;  // Cancel, Escape and the close box

private:
    QLabel* percent_ = nullptr;
    int shown_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
};

}  // namespace orbivane::editor
