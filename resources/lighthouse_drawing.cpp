/*
 * Paints the lighthouse from back to front, each layer covering part of the one before: sky, sea,
 * beams, banded tower, lamp room, roof and finally the ring. Places and sizes are fractions of the
 * radius measured from the centre, while the ring keeps a fixed width and inset.
 */
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "resources/pictures.h"

namespace cf::pictures {
namespace {

const QColor kSea(0, 70, 140);
const QColor kSky(20, 30, 90);
const QColor kTowerWhite(245, 245, 245);
const QColor kTowerRed(210, 20, 20);

QPainterPath polygonPath(const QPolygonF& polygon) {
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

}  // namespace

// What reaches beyond the disc (the sea, the beams) is cut to it as a shape rather than by
// clipping, so that the drawing comes out the same in a scalable picture.
void drawLighthouse(QPainter& p, QPointF centre, double radius, bool smoothEdge) {
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    // Only the sky's fill follows smoothEdge; everything after it is smoothed, the ring included.
    // The emblem therefore resets the pixels around its rim afterwards, in ringEdge.
    p.setRenderHint(QPainter::Antialiasing, smoothEdge);
    p.fillPath(disc, kSky);
    p.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath sea;
    sea.addRect(QRectF(centre.x() - radius, centre.y() + radius * 0.45, 2 * radius, radius));
    p.fillPath(sea.intersected(disc), kSea);
    const QPointF lamp(centre.x(), centre.y() - radius * 0.42);
    QRadialGradient glow(lamp, radius * 1.2);
    glow.setColorAt(0.0, QColor(255, 240, 150, 230));
    glow.setColorAt(1.0, QColor(255, 240, 150, 0));
    // The two beams mirror each other. Their outer corners lie 1.1 radii to the side, beyond the
    // disc, so the cut gives them ends that follow its edge.
    for (const double side : {-1.0, 1.0}) {
        const QPainterPath beam = polygonPath(
            QPolygonF({lamp, QPointF(centre.x() + side * radius * 1.1, lamp.y() - radius * 0.45),
                       QPointF(centre.x() + side * radius * 1.1, lamp.y() + radius * 0.1)}));
        p.fillPath(beam.intersected(disc), glow);
    }

    p.setPen(Qt::NoPen);
    const double base = centre.y() + radius * 0.55;
    const double top = centre.y() - radius * 0.30;
    const double halfBase = radius * 0.22;
    const double halfTop = radius * 0.12;
    // Each band starts at the height and width where the last one ended, so the sides run
    // straight. With radius 150, band 0 goes from 45 to 13.125 above the centre and its half width
    // grows from 18 to 21.75.
    for (int band = 0; band < 4; ++band) {
        const double y0 = top + (base - top) * band / 4.0;
        const double y1 = top + (base - top) * (band + 1) / 4.0;
        const double w0 = halfTop + (halfBase - halfTop) * band / 4.0;
        const double w1 = halfTop + (halfBase - halfTop) * (band + 1) / 4.0;
        p.setBrush(band % 2 ? kTowerWhite : kTowerRed);
        p.drawPolygon(QPolygonF({QPointF(centre.x() - w0, y0), QPointF(centre.x() + w0, y0),
                                 QPointF(centre.x() + w1, y1), QPointF(centre.x() - w1, y1)}));
    }
    p.setBrush(kLighthouseRing);
    p.drawRect(QRectF(centre.x() - halfTop, lamp.y() - radius * 0.06, 2 * halfTop, radius * 0.16));
    p.setBrush(kTowerRed);
    p.drawPolygon(QPolygonF({QPointF(centre.x() - halfTop * 1.3, lamp.y() - radius * 0.06),
                             QPointF(centre.x() + halfTop * 1.3, lamp.y() - radius * 0.06),
                             QPointF(centre.x(), lamp.y() - radius * 0.22)}));
    // The ring on the disc's edge.
    p.setPen(QPen(kLighthouseRing, kLighthouseRingWidth));
    // Without this the ellipse would be filled with the roof's red and hide the drawing.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius - kLighthouseRingInset, radius - kLighthouseRingInset);
}

}  // namespace cf::pictures
