/*
 * Builds one rich text with the version, a description and the library credits, and shows it in
 * two ways: a modal message box that waits for the user, and a separate window that stays open
 * while the caller goes on. Both use the same artwork, drawn at different scales.
 */
#include "editor/about_box.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/artwork.h"
#include "settings/maker.h"

namespace orbivane::editor {

QString AboutText(const QString& description) {
    // The caller's description is taken as plain text and escaped, because the result is shown as
    // HTML.
    const QString what = !description.isEmpty()
                             ? description.toHtmlEscaped()
                             : QString(
                                   "Renders procedural planets into the selection: a lit globe, or one of thirteen "
                                   "maps of the same planet (colour, height, masks, cities, air), at 8, 16 or 32 "
                                   "bits per channel. About sixty parameters and a seed make a planet; the same "
                                   "settings always give the same pixels.");
    // Both values go into one arg call, which fills the places in a single pass, so a %1 inside
    // the description stays as it is.
    return QString(
               "<h3>Orbivane %1</h3><p>%2</p>"
               "<p>Built with Qt 6 (LGPL 3), libjpeg-turbo (IJG and BSD licences), libpng (libpng licence), "
               "libcurl (curl licence), libgd (GD licence) and Highway (Apache 2.0).</p>")
        .arg(ORBIVANE_VERSION, what);
}

void ShowAboutBox(QWidget* parent, const char* title, const char* text, const char* webButton) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::RichText);
    box.setText(AboutText(text != nullptr ? QString::fromUtf8(text) : QString()));
    box.setIconPixmap(QPixmap::fromImage(Artwork(300, box.devicePixelRatioF())));
    QPushButton* web = webButton != nullptr ? box.addButton(webButton, QMessageBox::ActionRole) : nullptr;
    box.addButton(QMessageBox::Ok);
    box.exec();
    if (web != nullptr && box.clickedButton() == web) QDesktopServices::openUrl(QUrl(kMakerWebAddress));
}

void OpenInformationWindow(QWidget* parent) {
    auto* window = new QDialog(parent);
    // show() returns at once, so the dialog lives on the heap and deletes itself when closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Orbivane information");
    auto* layout = new QVBoxLayout(window);
    auto* picture = new QLabel(window);
    // 32 units at scale 3 give 96 x 96 pixels; resetting the ratio shows them 96 units wide on a
    // plain screen and 48 at ratio 2.
    QImage large = Artwork(300, 3.0);
    large.setDevicePixelRatio(window->devicePixelRatioF());
    picture->setPixmap(QPixmap::fromImage(large));
    picture->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(AboutText(QString()), window);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setMinimumWidth(360);
    layout->addWidget(picture);
    layout->addWidget(text);
    window->show();
}

}  // namespace orbivane::editor
