// Printing the list: A4 pages of at most 33 cards, each page with its frame, the heading of the
// list with the page number, the rules and the column headings.
#include <vector>

#include "app/card_warnings.h"
#include "app/current_card.h"
#include "app/film_table.h"
#include "app/list_filling.h"
#include "app/principal.h"
#include "app/print_document.h"
#include "app/print_routines.h"
#include "engine/call_context.h"
#include "engine/commands.h"
#include "ui/form.h"
#include "ui/message_dialog.h"
#include "ui/printer.h"

namespace cf::app {
namespace {

using namespace Qt::StringLiterals;

constexpr int kRowsPerPage = 33;
const QString kArial = u"Arial"_s;

QString listHeading(int kind, int page) {
    QString heading;
    switch (kind) {
        case 1:
            heading = u"Listado por Codigo"_s + QString(70, u' ');
            break;
        case 2:
            heading = u"Listado por Titulo"_s + QString(73, u' ');
            break;
        case 3:
            heading = u"Listado por Temas"_s + QString(70, u' ');
            break;
        default:
            break;
    }
    return heading + u"Pagina Nº: "_s + QString::number(page).rightJustified(10, u'0');
}

void pageFrame(int kind, int page) {
    ui::Printer& p = ui::printer();
    p.box(18, 17, 192, 278);
    p.shadow(18, 17, 192, 278);
    PRINTTEXTO(listHeading(kind, page), kArial, 12, false, 23, 20, 230, 34, 0);
    p.line(20, 27, 190, 27);
    p.line(20, 36, 190, 36);
    for (double x : {44.0, 118.0, 142.0})
        p.line(x, 27, x, 278);
    PRINTTEXTO(u"Codigo"_s, kArial, 11, false, 20, 29, 42, 39, 1);
    PRINTTEXTO(u"Titulo"_s, kArial, 11, false, 42, 29, 118, 39, 1);
    PRINTTEXTO(u"Tema"_s, kArial, 11, false, 118, 29, 142, 39, 1);
    PRINTTEXTO(u"Director"_s, kArial, 11, false, 142, 29, 188, 39, 1);
}

// The values of a row: the number right-aligned at 42 mm, the title, theme and director from
// 46, 121 and 144 mm. Each rectangle spans its column up to 2 mm before the next rule (the
// number's from the frame's inner edge), so that a 10-digit number shows whole at 11 points and
// long titles, themes and names need to shrink little, if at all, to fit.
struct RowValue {
    const char* field;
    double left;
    double right;
    int alignment;
};

constexpr RowValue kRowValues[] = {
    {"NU", 20, 42, 2},
    {"TN", 46, 116, 0},
    {"TE", 121, 140, 0},
    {"DI", 144, 188, 0},
};

// Records the pages of the list: every card of the open table in its focused order, at most
// 33 a page; answers the number of pages.
int recordList(int kind) {
    ui::Printer& p = ui::printer();
    p.setOrientation(ui::kPortrait);
    p.beginDoc();
    p.setFontName(kArial);
    p.setFontSize(11);
    std::vector<Value> fields;
    for (const RowValue& value : kRowValues)
        fields.push_back(Value::string(value.field));
    int row = kRowsPerPage + 1;
    int page = 0;
    DBGOTOP();
    while (!__EOF()) {
        if (row > kRowsPerPage) {
            p.newPage();
            pageFrame(kind, ++page);
            row = 1;
        }
        const double y = 33 + 5 * row;
        for (size_t i = 0; i < std::size(kRowValues); ++i) {
            const RowValue& value = kRowValues[i];
            PRINTTEXTO(cardText(FIELDGET(fields[i])), kArial, 11, false, value.left, y, value.right,
                       y + 8, value.alignment);
        }
        // A skip that fails (a damaged bag) ends the list.
        if (!DBSKIP()) break;
        ++row;
    }
    p.endDoc();
    return page;
}

}  // namespace

void TPrincipal::ImpriListados(ui::StringGrid* grid, std::string_view order, int kind) {
    CF_CALL_CONTEXT("TPRINCIPAL:IMPRILISTADOS");
    if (!fillListGrid(*this, grid, order)) return;
    CF_LINE();
    int pages = 0;
    TableOutcome outcome = TableOutcome::Done;
    {
        const OpenFilmTable table(std::string(order).c_str());
        if (table.usable()) pages = recordList(kind);
        outcome = table.outcome();
    }
    CF_LINE();
    if (settleFilmTable(*this, outcome)) return;
    CF_LINE();
    // A catalogue without cards prints no page: the user is told so instead of seeing nothing.
    if (pages == 0) {
        ui::messageDialog(u"El listado no tiene ninguna ficha que imprimir."_s,
                          ui::kMessageInformation, ui::kButtonsOk, ui::kPositionActiveCentre);
        return;
    }
    previewAndPrint();
}

}  // namespace cf::app
