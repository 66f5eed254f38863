/*
 * Paints the main window's background in layers, each over the one before: olive, the panel with
 * its gradient, a glow, two film strips, the clapperboard and reel, then the texts. The helpers
 * share one painter and leave their pen and brush behind, so each step sets its own. From the
 * gradient on, a clip keeps the drawing inside the rounded panel, and the corners are refilled
 * last.
 */
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "resources/pictures.h"

namespace cf::pictures {
namespace {

constexpr int kWidth = 940;
constexpr int kHeight = 616;
// The tool bar covers the top rows; the drawing starts below them.
constexpr int kHidden = 22;
constexpr int kStrip = 46;

const QColor kNight(12, 20, 64);
const QColor kScreenLight(40, 60, 140);
const QColor kFilm(20, 20, 20);
const QColor kHole(235, 235, 220);
const QColor kGold(255, 200, 40);
const QColor kGoldDark(160, 100, 0);
const QColor kSilver(210, 210, 220);

// A strip of film across the picture, with its sprocket holes and empty frames.
void filmStrip(QPainter& p, int top) {
    p.fillRect(0, top, kWidth, kStrip, kFilm);
    p.setPen(Qt::NoPen);
    p.setBrush(kHole);
    // Holes start at 8, 32 and so on up to 920; the last ends at 932, inside the 940 pixels. Both
    // rows keep 4 pixels from the strip's edges.
    for (int x = 8; x < kWidth; x += 24) {
        p.drawRoundedRect(x, top + 4, 12, 7, 2, 2);
        p.drawRoundedRect(x, top + kStrip - 11, 12, 7, 2, 2);
    }
    p.setBrush(QColor(70, 70, 90));
    // Starts run from 14 to 878, so the last frame ends at 938; a frame that would be cut off is
    // not drawn.
    for (int x = 14; x + 60 < kWidth; x += 72)
        p.drawRect(x, top + 15, 60, kStrip - 30);
}

// A clapperboard, the cinema's sign, with its top arm open.
void clapperboard(QPainter& p, QPointF at) {
    // The shift and the turn last only until restore(); the text below is placed in picture
    // coordinates again, from at.
    p.save();
    p.translate(at);
    p.setPen(QPen(kSilver, 3));
    p.setBrush(kFilm);
    p.drawRect(QRectF(0, 40, 170, 120));
    p.setBrush(kSilver);
    p.drawRect(QRectF(0, 40, 170, 22));
    p.setBrush(kFilm);
    // Each stripe is 18 wide and leans 10 to the left going down. The fifth starts at 146 and ends
    // at 164, within the board's 170.
    for (int i = 0; i < 5; ++i)
        p.drawPolygon(QPolygonF({QPointF(10 + 34 * i, 40), QPointF(28 + 34 * i, 40),
                                 QPointF(18 + 34 * i, 62), QPointF(0 + 34 * i, 62)}));
    // A negative angle turns counter-clockwise about the shifted origin, so the arm's right end
    // rises while its left end stays near the board.
    p.rotate(-16);
    p.setBrush(kSilver);
    p.drawRect(QRectF(-4, 14, 172, 22));
    p.setBrush(kFilm);
    for (int i = 0; i < 5; ++i)
        p.drawPolygon(QPolygonF({QPointF(10 + 34 * i, 14), QPointF(28 + 34 * i, 14),
                                 QPointF(18 + 34 * i, 36), QPointF(0 + 34 * i, 36)}));
    p.restore();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kSilver);
    p.drawText(QRectF(at.x() + 10, at.y() + 72, 150, 80), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("TOMA  1\nESCENA  1"));
}

// A reel of film: a wheel with five openings.
void reel(QPainter& p, QPointF centre, double radius) {
    p.setPen(QPen(kSilver, 3));
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(centre, radius, radius);
    p.setBrush(kNight);
    // Openings stand 72 degrees apart. Each turn starts from the saved state, so angles do not add
    // up. With radius 95 their centres lie about 52 from the hub and their radius is about 23,
    // which leaves metal between neighbours.
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(72.0 * i);
        p.drawEllipse(QPointF(0, -radius * 0.55), radius * 0.24, radius * 0.24);
        p.restore();
    }
    p.setBrush(kSilver);
    p.drawEllipse(centre, radius * 0.12, radius * 0.12);
}

}  // namespace

QImage background() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kOlive);
    QPainter p(&image);

    // The rounded panel's edge is drawn without smoothing: outside it the olive stays pure and
    // the window's own colour shows through.
    QPainterPath panel;
    panel.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 28, 28);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The gradient spans only the visible rows, 22 to 616, so its lightest colour falls at row
    // 319.
    QLinearGradient sky(0, kHidden, 0, kHeight);
    sky.setColorAt(0.0, kNight);
    sky.setColorAt(0.5, kScreenLight);
    sky.setColorAt(1.0, kNight);
    p.fillPath(panel, sky);
    p.setClipPath(panel);

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The glow fades to full transparency 360 pixels from the centre, so filling the whole image
    // leaves the far sides unchanged.
    QRadialGradient beam(QPointF(kWidth / 2.0, kHeight / 2.0), 360);
    beam.setColorAt(0.0, QColor(120, 150, 255, 120));
    beam.setColorAt(1.0, QColor(120, 150, 255, 0));
    p.fillRect(image.rect(), beam);

    filmStrip(p, kHidden + 6);
    // Top is 616 - 46 - 14 = 556, which leaves 14 rows below the strip.
    filmStrip(p, kHeight - kStrip - 14);

    clapperboard(p, QPointF(70, 300));
    reel(p, QPointF(790, 400), 95);

    QFont title(QStringLiteral("Liberation Serif"));
    title.setPixelSize(84);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(title);
    const QRectF titleBox(0, 96, kWidth, 110);
    p.setPen(kGoldDark);
    // The dark copy, 4 pixels right and down, goes first so that the gold letters cover it and it
    // shows as a shadow.
    p.drawText(titleBox.translated(4, 4), Qt::AlignCenter, QStringLiteral("CINEFOLIO"));
    p.setPen(kGold);
    p.drawText(titleBox, Qt::AlignCenter, QStringLiteral("CINEFOLIO"));

    QFont subtitle(QStringLiteral("Liberation Sans"));
    subtitle.setPixelSize(30);
    subtitle.setBold(true);
    p.setFont(subtitle);
    p.setPen(kSilver);
    p.drawText(QRectF(0, 206, kWidth, 50), Qt::AlignCenter,
               QStringLiteral("Archivo de vídeo de películas"));

    QFont line(QStringLiteral("Liberation Sans"));
    line.setPixelSize(20);
    line.setItalic(true);
    p.setFont(line);
    p.drawText(QRectF(0, 500, kWidth, 40), Qt::AlignCenter,
               QStringLiteral("Fichas, consultas y listados de su colección"));

    // Whatever smoothing reached past the panel's edge is made pure olive again.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The picture's rectangle minus the panel leaves just the four corners.
    QPainterPath outside;
    outside.addRect(image.rect());
    p.fillPath(outside.subtracted(panel), kOlive);
    return image;
}

}  // namespace cf::pictures
