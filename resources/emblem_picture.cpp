#include <cmath>

#include <QPainter>

#include "resources/pictures.h"

namespace cf::pictures {
namespace {

constexpr int kSize = 340;
// The about window's client area, over which the emblem is stretched.
constexpr double kShownWidth = 362;
constexpr double kShownHeight = 538;
// The lighthouse's disc, in the window's pixels.
constexpr double kDiscRadius = 150;

const QColor kTitleRed(210, 20, 20);
const QColor kInk(20, 20, 60);
const QColor kPaper(255, 255, 255);

// The window shows the emblem stretched and smoothed: a pixel of the sky just outside the ring,
// or one that mixed olive with another colour, would show as a dark dot around it. Every pixel
// whose centre lies outside the ring becomes pure olive, and the ring's outer half pure ring
// colour, so the stretched edge mixes only the ring's colour with the window behind it.
void ringEdge(QImage& image, QPointF centre, double radius) {
    const double outer = radius - kLighthouseRingInset + kLighthouseRingWidth / 2.0;
    const double solid = outer - kLighthouseRingWidth / 2.0;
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
                image.setPixelColor(x, y, kLighthouseRing);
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
    drawLighthouse(p, centre, kDiscRadius, false);

    // The texts stand on a white card, so that their smoothed edges mix with white and not
    // with the mask colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(16, 336, kShownWidth - 32, 126), kPaper);
    p.setRenderHint(QPainter::Antialiasing, true);
    centredText(p, 338, 40, 32, true, QStringLiteral("CINEFOLIO"), kTitleRed);
    centredText(p, 376, 26, 17, false, QStringLiteral("Archivo de vídeo de películas"), kInk);
    centredText(p, 402, 26, 17, true, QStringLiteral("Versión ") + version, kInk);
    centredText(p, 430, 26, 15, false, QStringLiteral("Hecho por el equipo de Cinefolio"), kInk);
    p.end();
    ringEdge(image, centre, kDiscRadius);
    return image;
}

}  // namespace cf::pictures
