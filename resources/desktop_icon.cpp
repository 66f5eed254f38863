/*
 * Paints the emblem's lighthouse at a requested size, into a bitmap or into SVG bytes held in
 * memory. Both ways share one helper that scales a fixed 302-unit square to the target, so their
 * proportions agree.
 */
#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include "resources/pictures.h"

namespace cf::pictures {
namespace {

// The drawing's own square: the emblem's disc of radius 150 with a pixel of room around it.
constexpr double kDrawingSize = 302;

void drawIcon(QPainter& p, double size) {
    p.scale(size / kDrawingSize, size / kDrawingSize);
    drawLighthouse(p, QPointF(kDrawingSize / 2, kDrawingSize / 2), 150, true);
}

}  // namespace

QImage desktopIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawIcon(p, size);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray desktopIconSvg() {
    constexpr int kUnits = 256;
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(kUnits, kUnits));
    generator.setViewBox(QRect(0, 0, kUnits, kUnits));
    generator.setTitle(QStringLiteral("Cinefolio"));
    QPainter p(&generator);
    drawIcon(p, kUnits);
    // The generator writes the document out when painting ends, so svg is complete only after this
    // call.
    p.end();
    return svg;
}

}  // namespace cf::pictures
