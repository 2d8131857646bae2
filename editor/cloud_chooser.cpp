/*
 * Lets the user pick a satellite source and then gets its picture by download, from the cache or
 * from a file on disk. RunCloudChooser builds the window around one local source list, which the
 * radio buttons show and which a list update rewrites. List updates and downloads both go through
 * WithProgress, which runs them on a worker thread while a nested event loop keeps the GUI alive.
 * The worker reports back through locked or atomic locals that a timer polls, and AskLogin carries
 * its login question over to the GUI thread. An import runs directly on the GUI thread.
 */
#include "editor/cloud_chooser.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

#include "clouds/list_update.h"

namespace orbivane::editor {
namespace {

// Asks for a login on the GUI thread; the download waits for the answer.
bool AskLogin(QWidget* parent, std::string& user, std::string& password) {
    // The lambda writes this flag and the caller's two strings by reference. That holds because
    // the blocking connection keeps this frame waiting until the lambda has returned.
    bool given = false;
    // Must be called from a thread other than the parent's, since a blocking queued call to one's
    // own thread deadlocks. The GUI thread has to be running an event loop to take it, which
    // loop.exec() in WithProgress provides.
    QMetaObject::invokeMethod(
        parent,
        [&] {
            QDialog ask(parent);
            ask.setWindowTitle("Login");
            auto* form = new QFormLayout(&ask);
            form->addRow(new QLabel("The server asks for a login."));
            auto* name = new QLineEdit(&ask);
            auto* secret = new QLineEdit(&ask);
            secret->setEchoMode(QLineEdit::Password);
            form->addRow("User", name);
            form->addRow("Password", secret);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
            form->addRow(buttons);
            // On Cancel both strings stay as they came and the answer is false.
            if (ask.exec() == QDialog::Accepted) {
                user = name->text().toStdString();
                password = secret->text().toStdString();
                given = true;
            }
        },
        Qt::BlockingQueuedConnection);
    return given;
}

// The progress text: "37% of 512K", or "File unavailable." past 100 %.
QString ProgressText(std::uint64_t received, std::uint64_t expected) {
    // A length of 0 counts as 1 so that the division below is defined.
    const std::uint64_t length = expected == 0 ? 1 : expected;
    const std::uint64_t percent = received * 100 / length;
    if (percent > 100) return "File unavailable.";
    // For 194000 of 524288 bytes the integer division gives 37, shown as "37% of 512K". A length
    // under 1024 bytes shows as 1K rather than 0K.
    return QString("%1% of %2K").arg(percent).arg(std::max<std::uint64_t>(1, length / 1024));
}

// A download's status window while one runs: one at a time.
QDialog* runningDownload = nullptr;

// What WithProgress gives when the user cancelled, whatever the work returned.
constexpr int kCancelledByUser = -1;

// Runs work on a thread of its own behind "Download Status" with a working
// Cancel. The window is modal: nothing else in the application takes input
// meanwhile. A Cancel wins over a download that finishes anyway.
int WithProgress(QWidget* parent, const std::function<int(DownloadOptions&)>& work) {
    QDialog progress(parent);
    progress.setWindowTitle("Download Status");
    progress.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&progress);
    auto* status = new QLabel("--", &progress);
    status->setAlignment(Qt::AlignCenter);
    status->setMinimumWidth(240);
    auto* cancel = new QPushButton("Cancel", &progress);
    layout->addWidget(status);
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    // Set on the GUI thread and read by the worker at each progress report.
    std::atomic<bool> cancelled{false};
    QObject::connect(cancel, &QPushButton::clicked, &progress, [&cancelled] { cancelled = true; });
    // Escape and the window's close button end in rejected, so they count as Cancel too. Closing
    // only hides the window: the loop below still waits for the worker.
    QObject::connect(&progress, &QDialog::rejected, &progress, [&cancelled] { cancelled = true; });

    // The worker leaves its news under a lock of ours and the window's thread
    // takes it ten times a second: nothing crosses between the threads
    // through Qt's event queue, whose locks the thread sanitizer cannot see.
    std::mutex newsLock;
    QString news;
    // Tells the poll whether the text changed since it last looked, so the label is set only for
    // new text.
    bool newsFresh = false;
    std::atomic<bool> finished{false};
    DownloadOptions options;
    // Runs on the worker thread, so it touches no widget. The text is built before the lock is
    // taken, which keeps the hold short, and false tells the work that the user cancelled.
    options.progress = [&](std::uint64_t received, std::uint64_t expected) {
        const QString text = ProgressText(received, expected);
        const std::lock_guard<std::mutex> hold(newsLock);
        news = text;
        newsFresh = true;
        return !cancelled.load();
    };
    options.credentials = [parent](std::string& user, std::string& password) {
        return AskLogin(parent, user, password);
    };
    // Plain, not atomic: the worker writes it and this thread reads it only after join().
    int code = kDownloadFailed;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
        {
            const std::lock_guard<std::mutex> hold(newsLock);
            if (newsFresh) status->setText(news);
            newsFresh = false;
        }
        // Read from a flag at each tick instead of having the worker quit the loop: work that ends
        // before loop.exec() has begun is still noticed, where an early quit would be lost.
        if (finished.load()) loop.quit();
    });
    // The worker uses this function's locals by reference, so it has to be joined before the
    // function returns. The work must report failure through its code, because an exception
    // leaving a thread function ends the program.
    std::thread worker([&] {
        code = work(options);
        finished = true;
    });
    poll.start();
    // Set only while the nested loop runs. The loop can deliver another call of RunCloudChooser,
    // which finds the window through this pointer; it is cleared before the window is destroyed.
    runningDownload = &progress;
    progress.show();
    loop.exec();
    // Joined only after the loop has ended. Joining earlier would freeze the window, and a worker
    // waiting in AskLogin would never get its answer.
    worker.join();
    runningDownload = nullptr;
    progress.hide();
    return cancelled.load() ? kCancelledByUser : code;
}

}  // namespace

bool RunCloudChooser(QWidget* parent, PlanetSettings& settings, const CloudFetch& fetch, const CloudImport& import) {
    // A download already running keeps the stage: its window comes to the front.
    if (runningDownload != nullptr) {
        runningDownload->raise();
        runningDownload->activateWindow();
        return false;
    }
    CloudSources sources;
    // Taken once, so that all sources are looked up for the same moment, also after a list update.
    const std::time_t now = std::time(nullptr);
    QDialog chooser(parent);
    chooser.setWindowTitle("Choose clouds");
    auto* layout = new QGridLayout(&chooser);
    layout->addWidget(new QLabel("Please choose a weather satellite image to download.", &chooser), 0, 0);
    auto* version = new QLabel(&chooser);
    layout->addWidget(version, 0, 1, Qt::AlignRight);
    QButtonGroup group(&chooser);
    QRadioButton* radios[kCloudSourceCount];
    for (int i = 0; i < kCloudSourceCount; ++i) {
        radios[i] = new QRadioButton(&chooser);
        // The button's id is the source index, so checkedId() gives the source directly.
        group.addButton(radios[i], i);
        layout->addWidget(radios[i], 1 + i, 0, 1, 2);
    }
    // Called once at the start and again after each update, as the new list may rename, add or
    // drop sources.
    auto labelSources = [&] {
        for (int i = 0; i < kCloudSourceCount; ++i) {
            CloudSource source;
            const bool present = GetCloudSource(sources, i, now, source) == kCloudSourceOk;
            radios[i]->setText(present ? QString::fromStdString(source.Name) : QString("(none)"));
            radios[i]->setEnabled(present);
        }
        version->setText(QString::asprintf("v. %02d", sources.version));
    };
    labelSources();
    // The range is tested first because the setting then indexes radios. A saved source outside
    // the range or absent from the list becomes source 0, and the setting changes here already,
    // before the user answers.
    if (settings.DownloadedClouds < 0 || settings.DownloadedClouds >= kCloudSourceCount ||
        !radios[settings.DownloadedClouds]->isEnabled())
        settings.DownloadedClouds = 0;
    radios[settings.DownloadedClouds]->setChecked(true);

    auto* buttons = new QDialogButtonBox(&chooser);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    QPushButton* cache = buttons->addButton("Try cache first", QDialogButtonBox::AcceptRole);
    QPushButton* update = buttons->addButton("Update this list", QDialogButtonBox::ActionRole);
    QPushButton* importButton =
        import ? buttons->addButton("Import picture...", QDialogButtonBox::ActionRole) : nullptr;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons, 2 + kCloudSourceCount, 0, 1, 2);
    bool tryCache = false;
    // OK and "Try cache first" share the accept role, so each button is connected by itself: the
    // box's common accepted signal would not tell which one was pressed.
    QObject::connect(ok, &QPushButton::clicked, &chooser, [&] { chooser.accept(); });
    QObject::connect(cache, &QPushButton::clicked, &chooser, [&] {
        tryCache = true;
        chooser.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    QObject::connect(update, &QPushButton::clicked, &chooser, [&] {
        std::string error;
        // The worker changes sources while the chooser shows the old labels. They are read again
        // only after WithProgress has joined the worker, so the two threads never use the list at
        // once.
        const int code = WithProgress(&chooser, [&](DownloadOptions& o) { return UpdateList(sources, o, error); });
        if (code != kDownloadOk && code != kCancelledByUser)
            QMessageBox::warning(&chooser, "Update this list", QString::fromStdString(error));
        labelSources();
    });
    bool imported = false;
    if (importButton != nullptr)
        QObject::connect(importButton, &QPushButton::clicked, &chooser, [&] {
            const QString path = QFileDialog::getOpenFileName(&chooser, "Import a satellite picture", QString(),
                                                              "Satellite pictures (*.gif *.jpg *.jpeg);;All files (*)");
            if (path.isEmpty()) return;
            // checkedId() is -1 when no button is checked; source 0 then stands in.
            const int index = group.checkedId() < 0 ? 0 : group.checkedId();
            std::string error;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const int code = import(index, path.toStdString(), error);
            QApplication::restoreOverrideCursor();
            // A failed import leaves the chooser open, so the user can try another file or
            // download instead.
            if (code != kDownloadOk) {
                QMessageBox::warning(&chooser, "Import picture", QString::fromStdString(error));
                return;
            }
            imported = true;
            chooser.accept();
        });
    if (chooser.exec() != QDialog::Accepted) return false;

    const int index = group.checkedId() < 0 ? 0 : group.checkedId();
    // Stored before the download starts, so the choice stays even when the download fails or is
    // cancelled.
    settings.DownloadedClouds = index;
    settings.LoadedCloudIndex = -1;  // the module loads the cached picture for its next render
    if (imported) return true;
    // This text is shown when the host gave no fetch function; otherwise fetch may replace it with
    // its own reason.
    std::string error = "this host cannot download clouds";
    const int code = fetch ? WithProgress(parent, [&](DownloadOptions& o) { return fetch(index, tryCache, o, error); })
                           : kDownloadFailed;
    if (code == kCancelledByUser) return false;
    if (code != kDownloadOk) {
        QMessageBox::warning(parent, "Choose clouds", QString::fromStdString(error) + QString(" (code %1)").arg(code));
        return false;
    }
    return true;
}

}  // namespace orbivane::editor
