// The program's pictures, drawn with Qt painting when the program is built. Bitmaps are 24 bits
// per pixel; where a picture is shown with a mask colour, its background is olive (red 128,
// green 128, blue 0), drawn without smoothing at the edges so that no pixel mixes olive with
// another colour.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

class QPainter;

namespace cf::pictures {

inline const QColor kOlive(128, 128, 0);

// The main window's background, 940 x 616. Its top 22 rows lie under the tool bar.
QImage background();

// The tool-button pictures, 79 x 20 on olive: a small drawing and a word for what it does.
enum class ToolPicture {
    FiNueva,
    CorFicha,
    BorFicha,
    ConFicha,
    ImFicha,
    ConLista,
    ImLista,
    CerSalir,
    Ayuda
};
QImage toolButton(ToolPicture which);
QString toolButtonResourceName(ToolPicture which);

// The emblem of the about window, 340 x 340 on olive. The window stretches it over its client
// area of 362 x 538, so it is drawn squeezed by that ratio and looks right when shown.
QImage emblem(const QString& version);

// The emblem's drawing: a lighthouse in a disc around `centre`, with a ring along the disc's
// edge kLighthouseRingInset inside it and kLighthouseRingWidth wide, in the painter's units
// for a disc of radius 150. With smoothEdge false the disc's edge has no smoothing, for a
// picture shown with a mask colour.
inline constexpr double kLighthouseRingWidth = 5;
inline constexpr double kLighthouseRingInset = 3;
inline const QColor kLighthouseRing(255, 230, 90);
void drawLighthouse(QPainter& p, QPointF centre, double radius, bool smoothEdge);

// The program's icon on the desktop, the emblem's lighthouse on a transparent square of
// size x size pixels.
QImage desktopIcon(int size);
// The same drawing as a scalable picture (SVG), 256 units square.
QByteArray desktopIconSvg();

// The program icon: 32 x 32, 16 colours (one of them transparent).
QImage programIcon();

// The hand-pointer cursor, 32 x 32 with transparency; its hot spot is the index finger's tip.
QImage handCursor(QPoint* hotSpot);

// A bitmap without transparency, 24 bits per pixel.
QImage opaque24(const QImage& image);

}  // namespace cf::pictures
