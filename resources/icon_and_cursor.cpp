/*
 * Draws the program icon and the hand cursor pixel by pixel, without smoothing, on transparent 32
 * x 32 canvases. The icon is then reduced to the 16-colour palette, while the cursor keeps its
 * ARGB format and hands its hot spot back separately.
 */
#include <QPainter>
#include <QPainterPath>

#include "resources/pictures.h"

namespace cf::pictures {
namespace {

// The 16 colours of the icon: transparency and 15 of the classic palette.
QList<QRgb> iconPalette() {
    // The icon's drawing colours must stay among these entries, or the conversion replaces them
    // with the nearest one.
    return {qRgba(0, 0, 0, 0),   qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

}  // namespace

QImage programIcon() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A frame of film with a red play sign, on a yellow card.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 255, 0));
    // With a one-pixel pen a rectangle covers one pixel more each way: 29 x 25 fills 30 x 26.
    p.drawRect(1, 3, 29, 25);
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(4, 6, 23, 19);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    // Four holes per row, at 6, 11, 16 and 21.
    for (int x = 6; x < 26; x += 5) {
        p.drawRect(x, 7, 2, 2);
        p.drawRect(x, 22, 2, 2);
    }
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(6, 11, 20, 10);
    p.setBrush(QColor(255, 0, 0));
    p.drawPolygon(QPolygon({QPoint(13, 12), QPoint(21, 16), QPoint(13, 20)}));
    p.end();
    // AvoidDither maps each pixel to a palette colour by itself, so flat areas get no speckles.
    return image.convertToFormat(QImage::Format_Indexed8, iconPalette(),
                                 Qt::ThresholdDither | Qt::AvoidDither);
}

// hotSpot is written unconditionally and must not be null.
QImage handCursor(QPoint* hotSpot) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A hand pointing up with the index finger; the other fingers folded into the palm.
    QPainterPath hand;
    // The outline runs clockwise from the fingertip, whose top edge spans 9 to 12 at row 1; the
    // hot spot (10, 1) lies on it.
    hand.moveTo(9, 1);
    hand.lineTo(12, 1);
    hand.lineTo(13, 2);
    hand.lineTo(13, 11);
    hand.lineTo(17, 11);
    hand.lineTo(18, 12);
    hand.lineTo(21, 12);
    hand.lineTo(22, 13);
    hand.lineTo(25, 13);
    hand.lineTo(26, 14);
    hand.lineTo(26, 23);
    hand.lineTo(24, 27);
    hand.lineTo(24, 30);
    hand.lineTo(11, 30);
    hand.lineTo(11, 27);
    hand.lineTo(5, 20);
    hand.lineTo(4, 17);
    hand.lineTo(5, 16);
    hand.lineTo(7, 16);
    hand.lineTo(8, 17);
    hand.lineTo(8, 2);
    hand.closeSubpath();
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(hand);
    // These lines part the folded fingers, starting at the steps between the knuckles.
    p.drawLine(17, 12, 17, 18);
    p.drawLine(21, 13, 21, 18);
    p.end();
    *hotSpot = QPoint(10, 1);
    return image;
}

}  // namespace cf::pictures
