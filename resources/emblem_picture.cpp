#include <cmath>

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

// The ring along the disc's edge, in the window's pixels.
constexpr double kDiscRadius = 150;
constexpr double kRingWidth = 5;
constexpr double kRingInset = 3;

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
    // The ring on the disc's edge, smoothed where it meets the sky; its outer side is made
    // exact afterwards (see ringEdge).
    p.setClipping(false);
    p.setPen(QPen(kLight, kRingWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius - kRingInset, radius - kRingInset);
}

// The window shows the emblem stretched and smoothed: a pixel of the sky just outside the ring,
// or one that mixed olive with another colour, would show as a dark dot around it. Every pixel
// whose centre lies outside the ring becomes pure olive, and the ring's outer half pure ring
// colour, so the stretched edge mixes only the ring's colour with the window behind it.
void ringEdge(QImage& image, QPointF centre, double radius) {
    const double outer = radius - kRingInset + kRingWidth / 2.0;
    const double solid = outer - kRingWidth / 2.0;
    const double sx = kShownWidth / image.width();
    const double sy = kShownHeight / image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double dx = (x + 0.5) * sx - centre.x();
            const double dy = (y + 0.5) * sy - centre.y();
            const double d = std::hypot(dx, dy);
            if (d > outer + 4) continue;
            if (d > outer)
                image.setPixelColor(x, y, kOlive);
            else if (d > solid)
                image.setPixelColor(x, y, kLight);
        }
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

    const QPointF centre(kShownWidth / 2, 170);
    lighthouse(p, centre, kDiscRadius);

    // The texts stand on a white card, so that their smoothed edges mix with white and not
    // with the mask colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(16, 336, kShownWidth - 32, 126), kPaper);
    p.setRenderHint(QPainter::Antialiasing, true);
    centredText(p, 338, 40, 32, true, QStringLiteral("CINEFOLIO"), kTowerRed);
    centredText(p, 376, 26, 17, false, QStringLiteral("Archivo de vídeo de películas"), kInk);
    centredText(p, 402, 26, 17, true, QStringLiteral("Versión ") + version, kInk);
    centredText(p, 430, 26, 15, false, QStringLiteral("Hecho por el equipo de Cinefolio"), kInk);
    p.end();
    ringEdge(image, centre, kDiscRadius);
    return image;
}

}  // namespace cf::pictures
