// Printing one card: an A4 page with a shadowed frame, the heading with the card number, the
// two titles, the picture in its own frame, the other sixteen values and the notes under
// "Argumento". Notes that do not fit on the page continue on pages of their own, with the same
// frame and heading.

#include "app/current_card.h"
#include "app/principal.h"
#include "app/print_document.h"
#include "app/print_routines.h"
#include "engine/call_context.h"
#include "ui/image.h"
#include "ui/printer.h"

namespace cf::app {
namespace {

using namespace Qt::StringLiterals;

const QString kArial = u"Arial"_s;

// A value as the card shows it, without the spaces that pad it.
QString trimmedText(const Value& value) {
    const QString text = cardText(value);
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// The picture of the card's temporary file: bitmap, JPEG, GIF and PNG content (whatever the
// name says); anything else, a missing file or no file leaves no picture. It is decoded at the
// size the page shows it, 88 x 122 mm at 300 dots per inch: more only makes the print larger
// and slower, and a camera's picture read whole may exceed what the reader allocates.
QImage cardPicture(const QString& path) {
    if (path.isEmpty()) return {};
    const auto kind = ui::pictureKindOfContent(path);
    if (!kind || *kind == ui::PictureKind::Icon) return {};
    return ui::readPicture(path, *kind, QSize(1040, 1441));
}

// The frame and the heading line with the card number, on the card's page and on every page
// its notes continue on. The number's rectangle reaches the heading line's right end, which
// leaves room for the whole text.
void frameAndHeading(const QString& number) {
    ui::Printer& p = ui::printer();
    p.box(18, 17, 192, 278);
    p.shadow(18, 17, 192, 278);
    p.line(20, 30, 190, 30);
    QString heading = u"Número de Ficha"_s;
    for (int i = 0; i < 27; ++i)
        heading += u". "_s;
    PRINTTEXTO(heading + number, kArial, 16, false, 26, 20, 190, 34, 0);
}

struct ValueRow {
    const char16_t* label;
    double right;
};

// The sixteen values beside the picture, 10 mm apart from 60 mm down.
constexpr ValueRow kValueRows[] = {
    {u"Año. . . . . . :  ", 150}, {u"Duración. . :  ", 150},     {u"Pais. . . . . . :  ", 160},
    {u"Tema. . . . . :  ", 160},  {u"Color. . . . . .:  ", 160}, {u"1º Actor. . . .:  ", 180},
    {u"2º Actor. . . .:  ", 180}, {u"3º Actor. . . .:  ", 180},  {u"4º Actor. . . .:  ", 180},
    {u"Distribución.:  ", 180},   {u"Producción. :  ", 180},     {u"Guion. . . . . :  ", 180},
    {u"Fotografia. . :  ", 180},  {u"Musica. . . . .:  ", 180},  {u"Director. . . . :  ", 180},
};

}  // namespace

void TPrincipal::ImprimirFicha(const Value& NU, const Value& TN, const Value& To, const Value& AN,
                               const Value& NA, const Value& TE, const Value& CL, const Value& Du,
                               const Value& A1, const Value& A2, const Value& A3, const Value& A4,
                               const Value& DS, const Value& PR, const Value& GI, const Value& FO,
                               const Value& MU, const Value& DI, const QString& pictureFile,
                               const Value& notes) {
    CF_CALL_CONTEXT("TPRINCIPAL:IMPRIMIRFICHA");
    QImage picture = cardPicture(pictureFile);
    ui::Printer& p = ui::printer();
    p.setOrientation(ui::kPortrait);
    p.beginDoc();
    p.newPage();
    const QString number = cardText(NU);
    frameAndHeading(number);

    CF_LINE();
    PRINTTEXTO(u"Titulo Nacional: "_s + trimmedText(TN), kArial, 16, false, 20, 36, 150, 46, 0);
    PRINTTEXTO(u"Titulo  Original.: "_s + trimmedText(To), kArial, 16, false, 20, 46, 150, 56, 0);
    p.box(20, 62, 110, 204);
    p.bitmap(picture, 21, 72, 88, 122);

    CF_LINE();
    const Value* values[] = {&AN, &Du, &NA, &TE, &CL, &A1, &A2, &A3,
                             &A4, &DS, &PR, &GI, &FO, &MU, &DI};
    double top = 60;
    for (size_t i = 0; i < std::size(kValueRows); ++i, top += 10)
        PRINTTEXTO(QString::fromUtf16(kValueRows[i].label) + trimmedText(*values[i]), kArial, 12,
                   false, 114, top, kValueRows[i].right, top + 10, 0);

    CF_LINE();
    PRINTTEXTO(u"Argumento"_s, kArial, 14, false, 90, 214, 120, 220, 0);
    p.line(90, 220, 114, 220);
    PRINTMEMO(cardText(notes), kArial, 12, false, [&] {
        p.newPage();
        frameAndHeading(number);
        const QString continued = u"Argumento (continuación)"_s;
        PRINTTEXTO(continued, kArial, 14, false, 90, 34, 190, 40, 0);
        p.line(90, 40, 90 + ui::textWidthMm(continued, {kArial, 14, false}), 40);
        return 44.0;
    });
    picture = QImage();
    p.endDoc();

    CF_LINE();
    previewAndPrint();
}

}  // namespace cf::app
