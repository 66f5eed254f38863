// The list window: every card as a row of a grid, in the order chosen by the window's buttons,
// for viewing or for printing.
#include "app/principal.h"
#include "engine/call_context.h"
#include "ui/string_grid.h"

namespace cf::app {
namespace {

using namespace Qt::StringLiterals;

// The position in kColumns is the only link between a header and its data: readRows in
// list_filling.cpp adds the cells of a row as NU, TN, both actors, TE, DI, AN, DS, so a column
// moved here must move there too.
struct ListColumn {
    const char16_t* header;
    int width;
    int alignment;  // 0 left, 1 right, 2 centred
};

constexpr ListColumn kColumns[] = {
    {u"Codigo", 82, 1},     {u"Titulo", 230, 0}, {u"Actores", 290, 0},      {u"Tema", 84, 0},
    {u"Dirección", 150, 0}, {u"Año", 48, 2},     {u"Destribución", 140, 0},
};

// The three lists: the button and the window caption it sets, for viewing and for printing.
struct ListChoice {
    const char16_t* viewButton;
    const char16_t* viewCaption;
    const char16_t* printButton;
    const char16_t* printCaption;
    // Passed to OpenFilmTable as the order to focus, so it has to be one of kFilmOrders.
    const char* order;
    // Picks the title in listHeading, which knows 1 to 3; another number would print pages headed
    // by the page number alone.
    int printedKind;
};

constexpr ListChoice kChoices[] = {
    {u"Listado por Codigo", u"LISTADO POR CODIGO", u"Imprimir por Codigo", u"IMPRIMIR POR CODIGO",
     "NU", 1},
    {u"Listado por Alfabeto", u"LISTADOS POR ORDEN ALFABETICO", u"Imprimir por Alfabeto",
     u"IMPRIMIR POR ALFABETICO", "TN", 2},
    {u"Listado por Temas", u"LISTADOS POR TEMAS", u"Imprimir por Temas", u"IMPRIMIR POR TEMAS",
     "TE", 3},
};

// The first three go with kChoices by index and the last is the closing button's. Steps of 230
// with buttons 170 wide leave gaps of 60, and the last ends at 920 of the window's 984.
constexpr int kButtonLefts[] = {60, 290, 520, 750};

}  // namespace

// Any kind but 2 gives the viewing window. The grid opens without rows, since the table is read
// only when a choice is pressed.
void TPrincipal::ListaImprimir(int kind) {
    CF_CALL_CONTEXT("TPRINCIPAL:LISTAIMPRIMIR");
    const bool printing = kind == 2;
    ui::Form window;
    window.Create(nullptr);
    window.setBorderStyle(ui::kBorderDialog);
    window.setBounds(0, 0, 984, 680);
    window.setColour(ui::kCyan);
    window.setPosition(ui::kPositionActiveCentre);
    window.setCaption(printing ? u"OPCIONES PARA IMPRIMIR EL LISTADO"_s
                               : u"OPCIONES PARA VER EL LISTADO"_s);
    window.setClosesOnEscape(true);

    CF_LINE();
    auto* grid = new ui::StringGrid(&window);
    grid->setBounds(0, 0, 978, 600);
    grid->setFontFace(u"Arial"_s, 11);
    grid->setHeaderBold(true);
    grid->setRowSelect(true);
    grid->setFooter(false);
    grid->setAutoExpandColumns(true);
    for (const ListColumn& column : kColumns)
        grid->addColumn(QString::fromUtf16(column.header), column.width, column.alignment);
    grid->show();

    CF_LINE();
    for (size_t i = 0; i < std::size(kChoices); ++i) {
        const ListChoice& choice = kChoices[i];
        // The handler refers to the local window and to an entry of the constant kChoices, so it
        // must not run once this method has returned.
        CrearBotones(&window, kButtonLefts[i], 614, 170, 30, std::nullopt,
                     QString::fromUtf16(printing ? choice.printButton : choice.viewButton),
                     [this, &window, grid, &choice, printing] {
                         // Set before the table is opened: if filling then fails, the new caption
                         // stays above the grid's earlier rows.
                         window.setCaption(QString::fromUtf16(printing ? choice.printCaption
                                                                       : choice.viewCaption));
                         // Printing fills the grid in the same order first and stops there if that
                         // fails.
                         if (printing)
                             ImpriListados(grid, choice.order, choice.printedKind);
                         else
                             Listados(grid, choice.order);
                     });
    }
    CrearBotones(&window, kButtonLefts[3], 614, 170, 30, std::nullopt,
                 printing ? u"Salir de Imprimir"_s : u"Salir del listado"_s,
                 [&window] { window.close(); });
    grid->setFocus();
    CF_LINE();
    window.showModal();
}

}  // namespace cf::app
