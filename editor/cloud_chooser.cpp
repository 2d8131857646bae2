/*
 * Shows the source dialog and turns the user's choice into a download, an import or nothing,
 * returning whether CloudChoice::Close succeeded. RunCloudChooser builds the dialog around one
 * CloudChoice, which holds the list and the checked source: clicks are written into it and the
 * rows are relabelled from it. The buttons settle on an End value, which Close acts on once the
 * dialog is hidden. Work reaches InStatusWindow through a callback; it polls a CloudDownloadRun
 * until that has finished and shows AskLogin when the run wants a login. runningDownload lets a
 * second call find the open status window.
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
#include <vector>

namespace orbivane::editor {
namespace {

// Asks for the login the server wants.
bool AskLogin(QWidget* parent, std::string& user, std::string& password) {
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
    // Leaves user and password as the caller passed them unless OK was pressed, so the result has
    // to be looked at first.
    if (ask.exec() != QDialog::Accepted) return false;
    user = name->text().toStdString();
    password = secret->text().toStdString();
    secret->clear();
    return true;
}

// A download's status window while one runs: one at a time.
QDialog* runningDownload = nullptr;

// Runs work on a thread of its own behind "Download Status" with a working
// Cancel. The window is modal: nothing else in the application takes input
// meanwhile. The window's thread takes the work's news ten times a second
// (nothing crosses between the threads through Qt's event queue, whose locks
// the thread sanitizer cannot see).
int InStatusWindow(QWidget* parent, const CloudWork& work, std::string& error) {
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
    CloudDownloadRun run(work);
    QObject::connect(cancel, &QPushButton::clicked, &progress, [&run] { run.Cancel(); });
    // Closing the window asks for the same cancel as the button. Neither ends the wait: the loop
    // below runs until a poll finds the run finished, and Outcome is asked after that.
    QObject::connect(&progress, &QDialog::rejected, &progress, [&run] { run.Cancel(); });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
        std::string text;
        if (run.TakeProgress(text)) status->setText(QString::fromStdString(text));
        // The login dialog runs inside this timer call, so AnswerLogin is reached once the user
        // has decided. A cancelled login is answered too, with given false and two empty strings,
        // rather than leaving the request open.
        if (run.TakeLoginRequest()) {
            std::string user, password;
            const bool given = AskLogin(parent, user, password);
            run.AnswerLogin(given, user, password);
        }
        if (run.Finished()) loop.quit();
    });
    poll.start();
    runningDownload = &progress;
    progress.show();
    loop.exec();
    const int code = run.Outcome(error);
    // progress is a local of this function, so the pointer has to be cleared before the return;
    // left set, a later call could raise a window that no longer exists.
    runningDownload = nullptr;
    progress.hide();
    return code;
}

}  // namespace

bool RunCloudChooser(QWidget* parent, PlanetSettings& settings, const CloudFetch& fetch, const CloudImport& import,
                     const CloudSourcesQuery& sources, const CloudListUpdate& updateList) {
    // A download already running keeps the stage: its window comes to the front.
    if (CloudDownloadRun::Running()) {
        // The run is made before the pointer is set and outlives its clearing, so a running
        // download alone does not prove that there is a window to raise.
        if (runningDownload != nullptr) {
            runningDownload->raise();
            runningDownload->activateWindow();
        }
        return false;
    }
    CloudChoice choice(settings, fetch, import, sources, updateList);
    if (!choice.Usable()) {
        QMessageBox::warning(parent, "Choose clouds", "This host cannot download clouds.");
        return false;
    }
    // Fixed while the dialog is open: updating the list refills these rows but adds and removes
    // none.
    const int count = static_cast<int>(choice.Sources().sources.size());
    QDialog chooser(parent);
    chooser.setWindowTitle("Choose clouds");
    auto* layout = new QGridLayout(&chooser);
    layout->addWidget(new QLabel("Please choose a weather satellite image to download.", &chooser), 0, 0);
    auto* version = new QLabel(&chooser);
    layout->addWidget(version, 0, 1, Qt::AlignRight);
    QButtonGroup group(&chooser);
    std::vector<QRadioButton*> radios;
    for (int i = 0; i < count; ++i) {
        radios.push_back(new QRadioButton(&chooser));
        // The button's id is the source's index, which idClicked hands straight to
        // CloudChoice::Check.
        group.addButton(radios.back(), i);
        layout->addWidget(radios.back(), 1 + i, 0, 1, 2);
    }
    QObject::connect(&group, &QButtonGroup::idClicked, &chooser, [&choice](int id) { choice.Check(id); });
    auto labelSources = [&] {
        const CloudSourceList& list = choice.Sources();
        for (int i = 0; i < count; ++i) {
            // An updated list may be shorter or longer than the rows. Opened with 8 sources and
            // updated to 6, rows 6 and 7 show kNoCloudSourceText and are disabled; updated to 10,
            // sources 8 and 9 get no row.
            const bool listed = i < static_cast<int>(list.sources.size());
            radios[i]->setText(QString::fromStdString(listed ? list.sources[i].text : kNoCloudSourceText));
            radios[i]->setEnabled(listed && list.sources[i].available);
        }
        // The checked index may lie beyond the rows, hence the test. setChecked does not emit
        // idClicked, so relabelling does not call Check again.
        if (choice.Checked() < count) radios[choice.Checked()]->setChecked(true);
        version->setText(QString::fromStdString(CloudListVersionText(list.version)));
    };
    labelSources();

    auto* buttons = new QDialogButtonBox(&chooser);
    // OK and "Try cache first" both have the accept role, so the box's accepted signal could not
    // tell them apart. Each button's own clicked signal records its End before accepting.
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    QPushButton* cache = buttons->addButton("Try cache first", QDialogButtonBox::AcceptRole);
    QPushButton* update =
        choice.CanUpdateList() ? buttons->addButton("Update this list", QDialogButtonBox::ActionRole) : nullptr;
    QPushButton* importButton =
        choice.CanImport() ? buttons->addButton("Import picture...", QDialogButtonBox::ActionRole) : nullptr;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    // Row 0 is the heading and rows 1 to count are the sources. With 8 sources the buttons go in
    // row 10, and row 9 stays empty.
    layout->addWidget(buttons, 1 + count + 1, 0, 1, 2);
    CloudChoice::End end = CloudChoice::End::Cancelled;
    QObject::connect(ok, &QPushButton::clicked, &chooser, [&] {
        end = CloudChoice::End::Ok;
        chooser.accept();
    });
    QObject::connect(cache, &QPushButton::clicked, &chooser, [&] {
        end = CloudChoice::End::TryCacheFirst;
        chooser.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    const StatusWindowRun overChooser = [&chooser](const CloudWork& work, std::string& error) {
        return InStatusWindow(&chooser, work, error);
    };
    if (update != nullptr)
        QObject::connect(update, &QPushButton::clicked, &chooser, [&] {
            std::string problem;
            // A failure that gives no reason passes without a message. The rows are relabelled
            // after success and failure alike.
            if (!choice.UpdateList(overChooser, problem) && !problem.empty())
                QMessageBox::warning(&chooser, "Update this list", QString::fromStdString(problem));
            labelSources();
        });
    if (importButton != nullptr)
        QObject::connect(importButton, &QPushButton::clicked, &chooser, [&] {
            const QString path = QFileDialog::getOpenFileName(&chooser, "Import a satellite picture", QString(),
                                                              "Satellite pictures (*.gif *.jpg *.jpeg);;All files (*)");
            if (path.isEmpty()) return;
            std::string problem;
            // The import runs on the window's thread, inside this click. Qt stacks override
            // cursors, so each set needs its restore, here before a message box can open under the
            // wait cursor.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool imported = choice.Import(path.toStdString(), problem);
            QApplication::restoreOverrideCursor();
            if (!imported) {
                QMessageBox::warning(&chooser, "Import picture", QString::fromStdString(problem));
                return;
            }
            end = CloudChoice::End::Imported;
            chooser.accept();
        });
    // Escape and the window's close button reject the dialog just as Cancel does.
    if (chooser.exec() != QDialog::Accepted) end = CloudChoice::End::Cancelled;
    chooser.hide();
    // The chooser is hidden by now, so the status window for the closing download goes over the
    // caller's window instead.
    const StatusWindowRun overParent = [parent](const CloudWork& work, std::string& error) {
        return InStatusWindow(parent, work, error);
    };
    std::string problem;
    // Close is called for a cancelled dialog too. When it returns false with an empty problem, the
    // caller gets false and the user sees no message.
    if (choice.Close(end, overParent, problem)) return true;
    if (!problem.empty()) QMessageBox::warning(parent, "Choose clouds", QString::fromStdString(problem));
    return false;
}

}  // namespace orbivane::editor
