/*
 * Builds the About box and the information window from the same two parts: picture 300 from
 * Artwork and the rich text from AboutText. The About box lives on the stack and holds its caller
 * in exec until it closes. The information window lives on the heap, lets its caller go on at once
 * and deletes itself when closed. Child widgets belong to their dialog and go with it.
 */
#include "editor/about_box.h"

#include <QDesktopServices>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QString>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/artwork.h"
#include "settings/maker.h"

namespace orbivane::editor {

QString AboutText(const QString& description) {
    // A given description is escaped because it lands in HTML: "A < B" shows as typed instead of
    // being read as markup.
    const QString what = !description.isEmpty()
                             ? description.toHtmlEscaped()
                             : QString(
                                   "Renders procedural planets into the selection: a lit globe, or one of thirteen "
                                   "maps of the same planet (colour, height, masks, cities, air), at 8, 16 or 32 "
                                   "bits per channel. About sixty parameters and a seed make a planet; the same "
                                   "settings always give the same pixels.");
    // One arg call with both values fills %1 and %2 in a single pass, so a "%1" inside the
    // description stays plain text.
    return QString(
               "<h3>Orbivane %1</h3><p>%2</p>"
               "<p>Built with Qt 6 (LGPL 3), libjpeg-turbo (IJG and BSD licences), libpng (libpng licence), "
               "libcurl (curl licence), libgd (GD licence) and Highway (Apache 2.0).</p>")
        .arg(ORBIVANE_VERSION, what);
}

void ShowAboutBox(QWidget* parent, const char* title, const char* text, const char* webButton) {
    // The picture, the text and one button, on white; the button opens the
    // maker's page and closes the box, Escape (any other command) just closes it.
    QDialog box(parent);
    box.setWindowTitle(title);
    box.setAutoFillBackground(true);
    QPalette white = box.palette();
    white.setColor(QPalette::Window, Qt::white);
    box.setPalette(white);
    auto* layout = new QVBoxLayout(&box);
    auto* picture = new QLabel(&box);
    // Drawn at the box's own ratio: at 2.0 the 32 x 32 picture has 64 x 64 pixels but still takes
    // 32 units in the layout.
    picture->setPixmap(QPixmap::fromImage(Artwork(300, box.devicePixelRatioF())));
    picture->setAlignment(Qt::AlignCenter);
    auto* words = new QLabel(AboutText(text != nullptr ? QString::fromUtf8(text) : QString()), &box);
    words->setTextFormat(Qt::RichText);
    words->setWordWrap(true);
    words->setMinimumWidth(360);
    layout->addWidget(picture);
    layout->addWidget(words);
    if (webButton != nullptr) {
        auto* web = new QPushButton(webButton, &box);
        web->setAutoDefault(false);  // Return closes the box, as Escape does; only a click visits
        // Holding box by reference works because the button is its child and cannot be clicked
        // once the box is gone.
        QObject::connect(web, &QPushButton::clicked, &box, [&box] {
            QDesktopServices::openUrl(QUrl(kMakerWebAddress));
            box.accept();
        });
        layout->addWidget(web, 0, Qt::AlignRight);
    }
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        QObject::connect(new QShortcut(QKeySequence(key), &box), &QShortcut::activated, &box, &QDialog::accept);
    box.exec();
}

void OpenInformationWindow(QWidget* parent) {
    auto* window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Orbivane information");
    auto* layout = new QVBoxLayout(window);
    auto* picture = new QLabel(window);
    QImage large = Artwork(300, 3.0);
    // The picture has 32 x 3 = 96 pixels a side. Taking the window's ratio in place of 3.0 shows
    // them one to one: 96 units wide at ratio 1.0, 64 at 1.5.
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
