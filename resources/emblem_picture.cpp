#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "resources/pictures.h"

namespace cf::pictures {
namespace {

constexpr int kSize = 340;
// The about window's client area, over which the emblem is stretched.
constexpr double kShownWidth = 362;
constexpr double kShownHeight = 538;

const QColor kSea(0, 70, 140);
const QColor kSky(20, 30, 90);
const QColor kTowerWhite(245, 245, 245);
const QColor kTowerRed(210, 20, 20);
const QColor kLight(255, 230, 90);
const QColor kInk(20, 20, 60);
const QColor kPaper(255, 255, 255);

// The lighthouse in a disc: tower, lantern and two beams of light over the sea.
void lighthouse(QPainter& p, QPointF centre, double radius) {
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(disc, kSky);
    p.setClipPath(disc);
    p.setRenderHint(QPainter::Antialiasing, true);

    p.fillRect(QRectF(centre.x() - radius, centre.y() + radius * 0.45, 2 * radius, radius), kSea);
    const QPointF lamp(centre.x(), centre.y() - radius * 0.42);
    QRadialGradient glow(lamp, radius * 1.2);
    glow.setColorAt(0.0, QColor(255, 240, 150, 230));
    glow.setColorAt(1.0, QColor(255, 240, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawPolygon(QPolygonF({lamp, QPointF(centre.x() - radius * 1.1, lamp.y() - radius * 0.45),
                             QPointF(centre.x() - radius * 1.1, lamp.y() + radius * 0.1)}));
    p.drawPolygon(QPolygonF({lamp, QPointF(centre.x() + radius * 1.1, lamp.y() - radius * 0.45),
                             QPointF(centre.x() + radius * 1.1, lamp.y() + radius * 0.1)}));

    const double base = centre.y() + radius * 0.55;
    const double top = centre.y() - radius * 0.30;
    const double halfBase = radius * 0.22;
    const double halfTop = radius * 0.12;
    for (int band = 0; band < 4; ++band) {
        const double y0 = top + (base - top) * band / 4.0;
        const double y1 = top + (base - top) * (band + 1) / 4.0;
        const double w0 = halfTop + (halfBase - halfTop) * band / 4.0;
        const double w1 = halfTop + (halfBase - halfTop) * (band + 1) / 4.0;
        p.setBrush(band % 2 ? kTowerWhite : kTowerRed);
        p.drawPolygon(QPolygonF({QPointF(centre.x() - w0, y0), QPointF(centre.x() + w0, y0),
                                 QPointF(centre.x() + w1, y1), QPointF(centre.x() - w1, y1)}));
    }
    p.setBrush(kLight);
    p.drawRect(QRectF(centre.x() - halfTop, lamp.y() - radius * 0.06, 2 * halfTop, radius * 0.16));
    p.setBrush(kTowerRed);
    p.drawPolygon(QPolygonF({QPointF(centre.x() - halfTop * 1.3, lamp.y() - radius * 0.06),
                             QPointF(centre.x() + halfTop * 1.3, lamp.y() - radius * 0.06),
                             QPointF(centre.x(), lamp.y() - radius * 0.22)}));
    // Smoothed drawing may have reached just past the disc's edge: the outside is made pure
    // olive again, and the ring on the edge is drawn without smoothing.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath outside;
    outside.addRect(
        QRectF(centre.x() - radius - 2, centre.y() - radius - 2, 2 * radius + 4, 2 * radius + 4));
    p.fillPath(outside.subtracted(disc), kOlive);
    p.setPen(QPen(kLight, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius - 3, radius - 3);
}

void centredText(QPainter& p, double top, double height, int pixels, bool bold, const QString& text,
                 const QColor& colour) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, top, kShownWidth, height), Qt::AlignCenter, text);
}

}  // namespace

QImage emblem(const QString& version) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kOlive);
    QPainter p(&image);
    p.scale(kSize / kShownWidth, kSize / kShownHeight);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    lighthouse(p, QPointF(kShownWidth / 2, 170), 150);

    // The texts stand on a white card, so that their smoothed edges mix with white and not
    // with the mask colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(16, 336, kShownWidth - 32, 126), kPaper);
    p.setRenderHint(QPainter::Antialiasing, true);
    centredText(p, 338, 40, 32, true, QStringLiteral("CINEFOLIO"), kTowerRed);
    centredText(p, 376, 26, 17, false, QStringLiteral("Archivo de vídeo de películas"), kInk);
    centredText(p, 402, 26, 17, true, QStringLiteral("Versión ") + version, kInk);
    centredText(p, 430, 26, 15, false, QStringLiteral("Hecho por el equipo de Cinefolio"), kInk);
    return image;
}

}  // namespace cf::pictures
