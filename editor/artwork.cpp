/*
 * Turns a numeric id into a picture painted with QPainter. Artwork looks up the logical size,
 * Blank makes a transparent image of that size times the scale, and a drawing function paints it
 * in logical coordinates, unaware of the scale. The drawing function gets a new painter with
 * antialiasing on, and some rely on its defaults, such as having no brush. Painting runs from back
 * to front, so the order of calls decides what stays visible.
 */
#include "editor/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "editor/control_table.h"

namespace orbivane::editor {
namespace {

// Gives a canvas whose pixel size is rounded per side: 135 x 12 at scale 1.25 is 168.75 x 15, so
// 169 x 15 pixels. Setting the ratio lets painters go on using 135 x 12.
QImage Blank(int w, int h, qreal scale) {
    QImage image(static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, so it must be cleared before shapes that leave parts
    // uncovered are drawn.
    image.fill(Qt::transparent);
    return image;
}

// A light plate that groups the controls of one subject, with its title.
void Plate(QPainter& p, const QRectF& r, const QString& title) {
    QPainterPath path;
    path.addRoundedRect(r, 7, 7);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0, QColor(226, 231, 240));
    face.setColorAt(1, QColor(196, 204, 219));
    p.fillPath(path, face);
    p.setPen(QPen(QColor(120, 140, 175), 1));
    p.setBrush(Qt::NoBrush);  // the outline only: the face is the gradient
    p.drawPath(path);
    if (title.isEmpty()) return;
    QFont font("Liberation Sans");
    font.setPixelSize(10);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(font);
    // The title tab straddles the plate's top edge, 7 above and 7 below: a plate at y = 8 has its
    // tab from 1 to 15. The extra 12 leaves 6 on each side of the measured text, so the font must
    // be set up before this line.
    const QRectF tab(r.left() + 8, r.top() - 7, 12 + QFontMetricsF(font).horizontalAdvance(title), 14);
    QPainterPath tabPath;
    tabPath.addRoundedRect(tab, 4, 4);
    p.fillPath(tabPath, QColor(38, 56, 96));
    p.setPen(QColor(150, 200, 255));
    p.drawText(tab, Qt::AlignCenter, title);
}

// Paints the opaque sky, then a translucent glow that fades out at half the width, then 420 stars
// over both.
void StarField(QPainter& p, int w, int h) {
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(10, 14, 30));
    sky.setColorAt(1, QColor(4, 6, 14));
    p.fillRect(0, 0, w, h, sky);
    QRadialGradient glow(QPointF(w * 0.72, h * 0.35), w * 0.5);
    glow.setColorAt(0, QColor(40, 60, 120, 90));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(0, 0, w, h, glow);
    std::uint32_t state = 12345;  // a fixed sequence: the same stars everywhere
    auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence the same on every
        // platform. The low 8 bits are dropped because they repeat soonest in this kind of
        // generator. The first state is 3554416254, which gives 56342, so on a panel 963 wide the
        // first star has x = 56342 % 963 = 488.
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFF;
    };
    for (int i = 0; i < 420; ++i) {
        // Each star takes four numbers in a fixed order: x, y, brightness, size. Adding, dropping
        // or swapping a draw moves all the stars after it.
        const qreal x = next() % w, y = next() % h;
        // Brightness runs from 90 to 239. Blue gets 30 more and is capped at 255, since 239 + 30 =
        // 269 is outside a colour's range.
        const int b = 90 + static_cast<int>(next() % 150);
        // A remainder of 0 out of ten picks the larger star, so about one in ten is 1.6 across.
        const qreal size = (next() % 10) == 0 ? 1.6 : 0.9;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(b, b, std::min(255, b + 30)));
        p.drawEllipse(QPointF(x + 0.5, y + 0.5), size / 2, size / 2);
    }
}

// The star field goes first because it fills the whole panel and would cover anything drawn
// earlier. Plates and the preview's bezel then lie on top of it.
void Panel(QPainter& p) {
    StarField(p, kClientWidth, kClientHeight);
    Plate(p, QRectF(10, 8, 423, 180), "TERRAIN");
    Plate(p, QRectF(10, 192, 423, 104), "SURFACE");
    Plate(p, QRectF(10, 306, 330, 78), "AIR");
    Plate(p, QRectF(10, 398, 330, 150), "CLOUDS");
    Plate(p, QRectF(10, 556, 330, 78), "CITIES AND OUTPUT");
    Plate(p, QRectF(660, 464, 293, 124), "WEATHER");
    // An empty title makes Plate return before it draws a tab.
    Plate(p, QRectF(582, 398, 371, 60), "");
    Plate(p, QRectF(444, 398, 130, 198), "MEMORY");
    // The preview's bezel.
    QPainterPath bezel;
    bezel.addRoundedRect(QRectF(445, 0, 510, 392), 6, 6);
    p.fillPath(bezel, QColor(22, 30, 52));
    p.setPen(QPen(QColor(90, 120, 170), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bezel);
    // The black preview area leaves 5 of the bezel visible at the left and right (445 to 450, 950
    // to 955), 2 at the top and 4 at the bottom. It must follow the bezel's fill, which would hide
    // it.
    p.fillRect(QRect(450, 2, 500, 386), QColor(0, 0, 0));
    // Engraved name plate.
    QFont font("Liberation Sans");
    font.setPixelSize(22);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(font);
    p.setPen(QColor(120, 170, 240));
    p.drawText(QRectF(660, 596, 220, 40), Qt::AlignVCenter | Qt::AlignLeft, "ORBIVANE");
}

void Track(QPainter& p, bool warm) {
    // The gradient is the same above and below its bright middle, which makes the flat bar look
    // like a rounded rod.
    QLinearGradient g(0, 0, 0, 12);
    g.setColorAt(0, warm ? QColor(120, 70, 40) : QColor(30, 50, 100));
    g.setColorAt(0.5, warm ? QColor(235, 170, 90) : QColor(90, 150, 230));
    g.setColorAt(1, warm ? QColor(120, 70, 40) : QColor(30, 50, 100));
    QPainterPath path;
    // Half-unit edges centre the 1-wide outline on whole pixels at scale 1, and the right edge at
    // 134.5 still fits the 135-wide image.
    path.addRoundedRect(QRectF(0.5, 2.5, 134, 7), 3.5, 3.5);
    p.fillPath(path, g);
    p.setPen(QPen(QColor(20, 24, 40), 1));
    // No brush is set on the painter at this point, so this adds the outline and leaves the
    // gradient fill alone.
    p.drawPath(path);
    p.setPen(QColor(255, 255, 255, 70));
    // Ten tick marks, from x = 8 in steps of 13 to x = 125; the next, 138, would lie past the end.
    for (int x = 8; x < 130; x += 13) p.drawLine(QPointF(x + 0.5, 3.5), QPointF(x + 0.5, 8.5));
}

void Thumb(QPainter& p) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, 11, 9), 2.5, 2.5);
    QLinearGradient g(0, 0, 0, 10);
    g.setColorAt(0, QColor(250, 250, 255));
    g.setColorAt(1, QColor(160, 170, 190));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(30, 36, 60), 1));
    p.drawPath(path);
    p.drawLine(QPointF(6, 2.5), QPointF(6, 7.5));
}

// A disc lit from its highlight: light there, middle at `middleAt`, dark at the reach.
struct SphereShading {
    QPointF highlight;
    // The gradient's radius around the highlight, not the disc's radius. Points farther out keep
    // the dark colour.
    qreal reach;
    QColor light;
    // A fraction of reach between 0 and 1: with reach 48 and 0.6 the middle colour falls 28.8 from
    // the highlight.
    qreal middleAt;
    QColor middle, dark;
};

void ShadedSphere(QPainter& p, const SphereShading& s, const QRectF& disc, const QPen& outline) {
    QRadialGradient g(s.highlight, s.reach);
    g.setColorAt(0, s.light);
    g.setColorAt(s.middleAt, s.middle);
    g.setColorAt(1, s.dark);
    p.setBrush(g);
    p.setPen(outline);
    p.drawEllipse(disc);
}

void Ball(QPainter& p) {
    // The highlight sits up and left of the disc's centre (42, 41), so the ball looks lit from
    // there and darkens toward the lower right.
    ShadedSphere(p, {QPointF(32, 28), 48, QColor(140, 180, 240), 0.6, QColor(40, 70, 140), QColor(8, 14, 40)},
                 QRectF(8.5, 7.5, 67, 67), QPen(QColor(20, 30, 60), 1));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    // A narrower ellipse about the same centre, x = 25.5 + 16.5 = 42, reads as a meridian, and the
    // line at y = 41 as the equator.
    p.drawEllipse(QRectF(25.5, 7.5, 33, 67));
    p.drawLine(QPointF(9, 41), QPointF(75, 41));
}

void Marker(QPainter& p) {
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(255, 240, 120));
    p.drawEllipse(QRectF(0.5, 0.5, 4, 4));
}

// A 20 x 20 line icon for a button.
void Icon(QPainter& p, int id) {
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(30, 45, 80), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (id) {
        case 240:  // open a settings file: a folder
            p.drawRect(QRectF(3, 6, 14, 10));
            p.drawLine(QPointF(3, 6), QPointF(7, 3.5));
            p.drawLine(QPointF(7, 3.5), QPointF(10, 6));
            break;
        case 241:  // save: a disk
            p.drawRect(QRectF(3.5, 3.5, 13, 13));
            p.drawRect(QRectF(6.5, 3.5, 7, 5));
            p.drawRect(QRectF(6.5, 11.5, 7, 5));
            break;
        case 225:  // plain settings: a circle with a dot
            p.drawEllipse(QRectF(4, 4, 12, 12));
            // The dot is filled with the pen's colour. The brush stays set afterwards, which is
            // harmless only because nothing else is drawn in this case.
            p.setBrush(pen.color());
            p.drawEllipse(QRectF(8.5, 8.5, 3, 3));
            break;
        case 237:  // dice
            p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 3, 3);
            p.setBrush(pen.color());
            for (QPointF d : {QPointF(7, 7), QPointF(13, 13), QPointF(10, 10), QPointF(13, 7), QPointF(7, 13)})
                p.drawEllipse(d, 1.2, 1.2);
            break;
        case 186:  // a new seed: a sprout
            p.drawLine(QPointF(10, 17), QPointF(10, 8));
            p.drawEllipse(QRectF(4, 4, 6, 4));
            p.drawEllipse(QRectF(10, 6, 6, 4));
            break;
        case 242:  // undo: a curved arrow
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. This arc starts at the top and runs 250 degrees clockwise; the arrowhead's
            // two lines meet at its start, (10.5, 5).
            p.drawArc(QRectF(5, 5, 11, 10), 90 * 16, -250 * 16);
            p.drawLine(QPointF(10.5, 5), QPointF(7, 3));
            p.drawLine(QPointF(10.5, 5), QPointF(7.5, 7.5));
            break;
        case 179:  // real clouds: a cloud
            // Three open arcs make the outline: the left half of one circle, the top of a larger
            // one and the right half of a third. The base line joins the lowest points of the
            // outer two, (6.5, 15) and (14.5, 15).
            p.drawArc(QRectF(3, 8, 7, 7), 90 * 16, 180 * 16);
            p.drawArc(QRectF(6, 4, 9, 9), 20 * 16, 160 * 16);
            p.drawArc(QRectF(11, 8, 7, 7), -90 * 16, 180 * 16);
            p.drawLine(QPointF(6.5, 15), QPointF(14.5, 15));
            break;
        case 232:  // layers
            // Each sheet lies 4 below the one before, with top corners at y = 3, 7 and 11. With no
            // brush, the outlines show through each other.
            for (int i = 0; i < 3; ++i) {
                QPolygonF sheet(
                    {QPointF(10, 3 + 4 * i), QPointF(17, 6 + 4 * i), QPointF(10, 9 + 4 * i), QPointF(3, 6 + 4 * i)});
                p.drawPolygon(sheet);
            }
            break;
        case 236:  // the presets page: a caret
            p.drawLine(QPointF(5, 13), QPointF(10, 6));
            p.drawLine(QPointF(10, 6), QPointF(15, 13));
            break;
        case 235:  // information: i
            p.drawEllipse(QRectF(3, 3, 14, 14));
            p.drawLine(QPointF(10, 9), QPointF(10, 14));
            p.drawPoint(QPointF(10, 6.5));
            break;
        case 243:  // zoom out
            p.drawLine(QPointF(5, 10), QPointF(15, 10));
            break;
        case 5:  // zoom in
            p.drawLine(QPointF(5, 10), QPointF(15, 10));
            p.drawLine(QPointF(10, 5), QPointF(10, 15));
            break;
        default: break;
    }
}

void DotFrame(QPainter& p) {
    p.fillRect(QRectF(0, 0, 96, 96), QColor(16, 22, 40));
    p.setPen(QPen(QColor(90, 120, 170), 1));
    p.drawRect(QRectF(0.5, 0.5, 95, 95));
    p.drawRect(QRectF(3.5, 3.5, 89, 89));
}

void AboutPicture(QPainter& p) {
    ShadedSphere(p, {QPointF(12, 11), 20, QColor(170, 210, 255), 0.7, QColor(40, 90, 170), QColor(10, 20, 50)},
                 QRectF(3, 3, 26, 26), Qt::NoPen);
    p.setPen(QPen(QColor(150, 200, 255, 180), 1.2));
    p.setBrush(Qt::NoBrush);
    // The ring is centred on the sphere, at (16, 16), and is drawn after it, so it crosses in
    // front. Its alpha of 180 lets the sphere show through.
    p.drawEllipse(QRectF(0.5, 11, 31, 10));
}

}  // namespace

// An id must be known to both switches. The first gives the size and turns unknown ids away with a
// null image; the second picks the drawing. An id with a size but no drawing of its own reaches
// Icon, whose default leaves the image transparent.
QImage Artwork(int id, qreal scale) {
    struct Size {
        int w, h;
    };
    Size size{0, 0};
    switch (id) {
        case 239: size = {kClientWidth, kClientHeight}; break;
        case 101:
        case 102: size = {135, 12}; break;
        case 120: size = {12, 10}; break;
        case 180: size = {85, 85}; break;
        case 122: size = {5, 5}; break;
        case 217: size = {96, 96}; break;
        case 300: size = {32, 32}; break;
        case 240:
        case 241:
        case 225:
        case 237:
        case 186:
        case 242:
        case 179:
        case 232:
        case 236:
        case 235:
        case 243:
        case 5: size = {20, 20}; break;
        default: return {};
    }
    QImage image = Blank(size.w, size.h, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (id) {
        case 239: Panel(p); break;
        case 101: Track(p, false); break;
        case 102: Track(p, true); break;
        case 120: Thumb(p); break;
        case 180: Ball(p); break;
        case 122: Marker(p); break;
        case 217: DotFrame(p); break;
        case 300: AboutPicture(p); break;
        default: Icon(p, id); break;
    }
    return image;
}

}  // namespace orbivane::editor
