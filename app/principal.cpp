/*
 * Builds the main window and connects its commands. Create sets up the form and its background
 * picture, then has MenuPrin lay out the menu, the tool bar, the strips and the status bar. The
 * menu items and the tool buttons carry the same nine commands in the same order, and both lead to
 * BuscaBaseDatos, close or Copryng, so a changed command has to be changed in both lists. Cerrar
 * answers the form's close query, and CrearBaseDatos runs from the show handler, not while the
 * window is being built.
 */
#include "app/principal.h"

#include "engine/call_context.h"
#include "ui/cursor.h"
#include "ui/image.h"
#include "ui/main_menu.h"
#include "ui/message_dialog.h"
#include "ui/resources.h"
#include "ui/tool_bar.h"

namespace cf::app {

using namespace Qt::StringLiterals;

void TPrincipal::Create(ui::Application* owner) {
    CF_CALL_CONTEXT("TPRINCIPAL:CREATE");
    ui::Form::Create(owner);
    setBorderStyle(ui::kBorderSizeable);
    setBounds(0, 0, 1024, 736);
    setCursorCode(ui::kCursorHandPoint);
    setIcon(ui::iconResource(u"Cinefolio"_s));
    setColour(ui::kCyan);
    setCaption(u"ARCHIVO DE VIDEO PELICULAS"_s);
    setPosition(ui::kPositionActiveCentre);
    CF_LINE();
    Image = new ui::Image(this);
    Image->moveTo(36, 38);
    Image->loadBitmapResource(u"FonMenu"_s, ui::kOlive);
    CF_LINE();
    MenuPrin();
    // Both handlers capture this, as do those of the menu and the buttons, so none of them may be
    // called after the window is destroyed.
    setOnCloseQuery([this](bool& canClose) { Cerrar(canClose); });
    setOnShow([this] { CrearBaseDatos(); });
}

void TPrincipal::MenuPrin() {
    CF_CALL_CONTEXT("TPRINCIPAL:MENUPRIN");
    auto* menu = new ui::MainMenu(this);
    const QString indent(6, u' ');
    // The arguments are command, operation, the unused one and mode: a new card passes 1, 1 and
    // mode 1, while a correction passes 1, 2 and mode 2.
    menu->addItem(QString(10, u' ') + u"Alta de Fichas"_s, u"Alta de Fichas Nuevas."_s,
                  [this] { BuscaBaseDatos(1, 1, std::nullopt, 1); });
    menu->addItem(indent + u"Corregir Fichas"_s, u"Corregir Fichas."_s,
                  [this] { BuscaBaseDatos(1, 2, std::nullopt, 2); });
    menu->addItem(indent + u"Baja de Fichas"_s, u"Baja de Fichas."_s,
                  [this] { BuscaBaseDatos(1, 3, std::nullopt, 2); });
    menu->addItem(indent + u"Consultar Fichas"_s, u"Consultar Fichas."_s,
                  [this] { BuscaBaseDatos(1, 4, std::nullopt, 2); });
    menu->addItem(indent + u"Imprimir Fichas"_s, u"Imprimir Fichas"_s,
                  [this] { BuscaBaseDatos(1, 5, std::nullopt, 2); });
    // The list commands 2 and 3 concern no single card, so operation and mode stay empty.
    menu->addItem(indent + u"Consutar Listado"_s, u"Consulta de Listados"_s,
                  [this] { BuscaBaseDatos(2, std::nullopt, std::nullopt, std::nullopt); });
    menu->addItem(indent + u"Imprimir Listado"_s, u"Imprimir el Listado"_s,
                  [this] { BuscaBaseDatos(3, std::nullopt, std::nullopt, std::nullopt); });
    menu->addItem(indent + u"Salir y Terminar"_s, u"Terminar y Salir del Programa."_s,
                  [this] { close(); });
    menu->addItem(u"Copryng"_s, u"Copryng del Programa"_s, [this] { Copryng(); });

    CF_LINE();
    BarraMenu = new ui::ToolBar(this);
    BarraMenu->setHeight(60);
    BarraMenu->moveTo(0, 58);
    BarraMenu->setVisible(true);
    BarraMenu->setColour(ui::kRed);
    BarraMenu->setEdgeBorders(ui::kEdgeBottom);
    BarraMenu->setEdgeInner(ui::kEdgeRaised);
    BarraMenu->setEdgeOuter(ui::kEdgeNone);
    BarraMenu->setFlat(true);
    BarraMenu->setIndent(78);

    CF_LINE();
    // The red strip covers the full form width of 1024 from 28 to 33. The black line starts at 6
    // and is 22 high, so it ends at 28, where the strip begins.
    Recuadros(this, 0, 28, 1024, 5, ui::kRed);
    Recuadros(this, 928, 6, 1, 22, ui::kBlack);

    CF_LINE();
    // BarraMenu must be assigned before the first of these calls, because BotonesMenu uses it
    // without a null check.
    BotonesMenu(u"Ficha Nueva|Hacer Fichas Nuevas"_s, u"FiNueva"_s,
                [this] { BuscaBaseDatos(1, 1, std::nullopt, 1); });
    BotonesMenu(u"Corregir Fichas|Corregir Fichas"_s, u"CorFicha"_s,
                [this] { BuscaBaseDatos(1, 2, std::nullopt, 2); });
    BotonesMenu(u"Bajas de Fichas|Bajas de Fichas"_s, u"BorFicha"_s,
                [this] { BuscaBaseDatos(1, 3, std::nullopt, 2); });
    BotonesMenu(u"Consultar Ficha|Consultar Fichas"_s, u"ConFicha"_s,
                [this] { BuscaBaseDatos(1, 4, std::nullopt, 2); });
    BotonesMenu(u"Imprimir Ficha|Imprimir Fichas"_s, u"ImFicha"_s,
                [this] { BuscaBaseDatos(1, 5, std::nullopt, 2); });
    BotonesMenu(u"Consutar Listado|Consulta de Listados"_s, u"ConLista"_s,
                [this] { BuscaBaseDatos(2, std::nullopt, std::nullopt, std::nullopt); });
    BotonesMenu(u"Imprimir Listado|Imprimir Listados"_s, u"ImLista"_s,
                [this] { BuscaBaseDatos(3, std::nullopt, std::nullopt, std::nullopt); });
    BotonesMenu(u"Cerrar y Salir|Cerrar y Salir de Programa"_s, u"CerSalir"_s, [this] { close(); });
    BotonesMenu(u"Ayuda y Copryng|Ayuda y Copryng del Programa"_s, u"Ayuda"_s,
                [this] { Copryng(); });

    CF_LINE();
    BarraHora();
    // The menu was filled in a local variable and becomes the form's menu only here, with its
    // items complete.
    setMenu(menu);
}

void TPrincipal::BotonesMenu(const QString& hint, const QString& bitmap,
                             std::function<void()> action) {
    CF_CALL_CONTEXT("TPRINCIPAL:BOTONESMENU");
    // The separator goes in first, so every button, the first one included, has one before it.
    BarraMenu->addButton(ui::kToolButtonStyleSeparator);
    ui::ToolButton* button = BarraMenu->addButton(ui::kToolButtonStyleButton);
    button->setHint(hint);
    button->setCursorCode(ui::kCursorHandPoint);
    button->setPicture(bitmap, ui::kOlive);
    // The action was taken by value and is moved on, so the caller's lambda need not outlive the
    // call.
    button->setOnClick(std::move(action));
}

void TPrincipal::Cerrar(bool& canClose) {
    CF_CALL_CONTEXT("TPRINCIPAL:CERRAR");
    const int answer = ui::messageDialog(u"Esto finaliza la ejecución y cierra el programa."_s,
                                         ui::kMessageConfirmation, ui::kButtonsOkCancel,
                                         ui::kPositionActiveCentre);
    // Only OK allows the close; Cancel or any other result of the dialog keeps the window open.
    canClose = answer == ui::kResultOk;
}

}  // namespace cf::app
