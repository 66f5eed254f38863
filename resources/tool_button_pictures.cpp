#include <QPainter>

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
            p.setPen(QPen(kCross, 3, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(x + 8, y + 6, x + 15, y + 13);
            p.drawLine(x + 15, y + 6, x + 8, y + 13);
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
            font.setStyleStrategy(QFont::NoAntialias);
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

// The word in white with a black shadow, so that it reads on the red bar and on a highlighted
// button alike; the largest size that fits.
void drawWord(QPainter& p, const QString& text) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    const int room = kWidth - kWordLeft - 2;
    for (int size = 12; size >= 8; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= room) break;
    }
    p.setFont(font);
    const QRect area(kWordLeft, 0, room + 1, kHeight);
    p.setPen(kInk);
    p.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(kPaper);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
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
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kOlive);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    drawing(p, which);
    drawWord(p, word(which));
    return image;
}

QImage opaque24(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace cf::pictures
