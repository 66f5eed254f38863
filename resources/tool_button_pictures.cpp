// The tool-button pictures. They are drawn smoothed on a transparent canvas and then laid on
// the colour of the red tool bar that shows them; only what is at least half covered is kept,
// the rest becomes the olive mask colour. So no pixel mixes olive with the drawing (which would
// show as a dark fringe), and the smoothed edges match the bar they stand on.
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include "resources/pictures.h"

namespace cf::pictures {
namespace {

constexpr int kWidth = 79;
constexpr int kHeight = 20;
// The drawing stands in a 16 x 16 square at the left, the word to its right.
constexpr int kDrawingLeft = 2;
constexpr int kWordLeft = 21;

const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kPaperLine(0, 0, 160);
const QColor kPlus(0, 176, 0);
const QColor kPencil(255, 208, 0);
const QColor kCross(200, 0, 0);
const QColor kGlass(160, 224, 255);
const QColor kMachine(192, 192, 192);
const QColor kDoor(150, 80, 20);
const QColor kHelp(0, 64, 224);
// The bar the pictures stand on (red), and the dark edge around each word and the cross, which
// makes them stand out from the bar and from a lighter button behind them alike.
const QColor kBar(255, 0, 0);
const QColor kHalo(40, 0, 0);

// A record card at (x, y), 11 x 14, with three text lines.
void card(QPainter& p, int x, int y) {
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(x, y, 10, 13);
    p.setPen(kPaperLine);
    for (int line = 0; line < 3; ++line)
        p.drawLine(x + 2, y + 3 + 3 * line, x + 8, y + 3 + 3 * line);
}

// A sheet of a list: many short lines.
void listSheet(QPainter& p, int x, int y) {
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(x, y, 10, 13);
    p.setPen(kPaperLine);
    for (int line = 0; line < 5; ++line) {
        p.drawLine(x + 2, y + 2 + 2 * line + line / 2, x + 3, y + 2 + 2 * line + line / 2);
        p.drawLine(x + 5, y + 2 + 2 * line + line / 2, x + 8, y + 2 + 2 * line + line / 2);
    }
}

void magnifier(QPainter& p, int x, int y) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGlass);
    p.drawEllipse(x, y, 6, 6);
    p.setPen(QPen(kInk, 2));
    p.drawLine(x + 6, y + 6, x + 9, y + 9);
}

void printerMachine(QPainter& p, int x, int y) {
    p.setPen(kInk);
    p.setBrush(kMachine);
    p.drawRect(x, y + 6, 15, 6);
    p.setBrush(kPlus);
    p.drawRect(x + 12, y + 8, 1, 1);
    p.setBrush(kPaper);
    p.drawRect(x + 3, y + 12, 9, 3);
}

void drawing(QPainter& p, ToolPicture which) {
    const int x = kDrawingLeft;
    const int y = 2;
    switch (which) {
        case ToolPicture::FiNueva:
            card(p, x, y);
            p.setPen(QPen(kPlus, 3, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(x + 12, y + 6, x + 12, y + 13);
            p.drawLine(x + 9, y + 10, x + 16, y + 10);
            break;
        case ToolPicture::CorFicha:
            card(p, x, y);
            p.setPen(QPen(kInk, 1));
            p.setBrush(kPencil);
            p.drawPolygon(
                QPolygon({QPoint(x + 14, y + 2), QPoint(x + 16, y + 4), QPoint(x + 9, y + 12),
                          QPoint(x + 7, y + 13), QPoint(x + 7, y + 10)}));
            break;
        case ToolPicture::BorFicha:
            card(p, x, y);
            // A dark edge around the red cross: red on the red bar would hardly show.
            for (const QPen& pen : {QPen(kHalo, 6.5, Qt::SolidLine, Qt::RoundCap),
                                    QPen(kCross, 3, Qt::SolidLine, Qt::RoundCap)}) {
                p.setPen(pen);
                p.drawLine(QPointF(x + 8.5, y + 6.5), QPointF(x + 15, y + 13));
                p.drawLine(QPointF(x + 15, y + 6.5), QPointF(x + 8.5, y + 13));
            }
            break;
        case ToolPicture::ConFicha:
            card(p, x, y);
            magnifier(p, x + 7, y + 5);
            break;
        case ToolPicture::ImFicha:
            card(p, x + 3, y - 1);
            printerMachine(p, x, y);
            break;
        case ToolPicture::ConLista:
            listSheet(p, x, y);
            magnifier(p, x + 7, y + 5);
            break;
        case ToolPicture::ImLista:
            listSheet(p, x + 3, y - 1);
            printerMachine(p, x, y);
            break;
        case ToolPicture::CerSalir:
            p.setPen(kInk);
            p.setBrush(kDoor);
            p.drawRect(x, y, 8, 15);
            p.setBrush(kPencil);
            p.drawRect(x + 6, y + 7, 1, 1);
            p.setPen(QPen(kPaper, 2, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(x + 10, y + 8, x + 16, y + 8);
            p.drawLine(x + 13, y + 5, x + 16, y + 8);
            p.drawLine(x + 13, y + 11, x + 16, y + 8);
            break;
        case ToolPicture::Ayuda: {
            p.setPen(kInk);
            p.setBrush(kHelp);
            p.drawEllipse(x, y, 15, 15);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(13);
            font.setBold(true);
            p.setFont(font);
            p.setPen(kPaper);
            p.drawText(QRect(x, y + 1, 16, 15), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
    }
}

QString word(ToolPicture which) {
    switch (which) {
        case ToolPicture::FiNueva:
            return QStringLiteral("Nueva");
        case ToolPicture::CorFicha:
            return QStringLiteral("Corregir");
        case ToolPicture::BorFicha:
            return QStringLiteral("Borrar");
        case ToolPicture::ConFicha:
            return QStringLiteral("Consultar");
        case ToolPicture::ImFicha:
            return QStringLiteral("Imprimir");
        case ToolPicture::ConLista:
            return QStringLiteral("Listado");
        case ToolPicture::ImLista:
            return QStringLiteral("Imp.Lista");
        case ToolPicture::CerSalir:
            return QStringLiteral("Salir");
        case ToolPicture::Ayuda:
            return QStringLiteral("Ayuda");
    }
    return {};
}

// The word in white inside a dark edge, so that it reads on the red bar and on a lighter button
// alike; the largest size that fits. It is drawn from the letters' outlines at their exact
// advances, so that the letters stand evenly spaced.
void drawWord(QPainter& p, const QString& text) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    const qreal room = kWidth - kWordLeft - 2;
    for (int size = 12; size >= 8; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= room) break;
    }
    const QFontMetricsF metrics(font);
    const qreal baseline = (kHeight + metrics.capHeight()) / 2.0;
    QPainterPath letters;
    letters.addText(QPointF(kWordLeft, baseline), font, text);
    QPainterPathStroker stroker;
    stroker.setWidth(2.6);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    p.fillPath(stroker.createStroke(letters).united(letters), kHalo);
    p.fillPath(letters, kPaper);
}

// Lays the smoothed drawing on the bar's colour and makes what is less than half covered the
// mask colour.
QImage onBar(const QImage& drawn) {
    QImage image(drawn.size(), QImage::Format_RGB32);
    const QRgb olive = kOlive.rgb();
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb c = from[x];  // premultiplied
            const int a = qAlpha(c);
            if (a < 128) {
                to[x] = olive;
                continue;
            }
            const auto mix = [a](int drawnPart, int bar) {
                return drawnPart + bar * (255 - a) / 255;
            };
            QRgb laid = qRgb(mix(qRed(c), kBar.red()), mix(qGreen(c), kBar.green()),
                             mix(qBlue(c), kBar.blue()));
            // A drawn pixel never takes the mask colour itself.
            if (laid == olive) laid = qRgb(128, 128, 1);
            to[x] = laid;
        }
    }
    return image;
}

}  // namespace

QString toolButtonResourceName(ToolPicture which) {
    switch (which) {
        case ToolPicture::FiNueva:
            return QStringLiteral("FINUEVA");
        case ToolPicture::CorFicha:
            return QStringLiteral("CORFICHA");
        case ToolPicture::BorFicha:
            return QStringLiteral("BORFICHA");
        case ToolPicture::ConFicha:
            return QStringLiteral("CONFICHA");
        case ToolPicture::ImFicha:
            return QStringLiteral("IMFICHA");
        case ToolPicture::ConLista:
            return QStringLiteral("CONLISTA");
        case ToolPicture::ImLista:
            return QStringLiteral("IMLISTA");
        case ToolPicture::CerSalir:
            return QStringLiteral("CERSALIR");
        case ToolPicture::Ayuda:
            return QStringLiteral("AYUDA");
    }
    return {};
}

QImage toolButton(ToolPicture which) {
    QImage drawn(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Lines one pixel wide lie on the pixels' centres, so that straight edges stay sharp.
    p.translate(0.5, 0.5);
    drawing(p, which);
    p.resetTransform();
    drawWord(p, word(which));
    p.end();
    return onBar(drawn);
}

QImage opaque24(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace cf::pictures
