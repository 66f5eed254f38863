/*
 * Looks up the colour and texts of a card operation by its number and builds the window parts that
 * do not depend on a card's values. buildCardWindow has to come first, since it creates the form
 * that addCardButtons then puts its buttons on. Each looks the mode up afresh from the number, so
 * both need the same operation for the buttons to match the title.
 */
#include "app/card_layout.h"

#include "ui/image.h"
#include "ui/label.h"

namespace cf::app {

using namespace Qt::StringLiterals;

// Captions step by 24 from 54 to 462. Each edit starts 4 above its caption, but only 2 above from
// "Guionista" on (388 against 390). A list shorter than kCardValues would still compile and leave
// rows with a null caption and a null member pointer at the end.
const std::array<CardRow, kCardValues> kCardRows = {{
    {u"Codigo: . . . . . .", 54, &TPrincipal::oNU, 50, 100, 1, 0},
    {u"Titulo Nacional:", 78, &TPrincipal::oTN, 74, 364, 0, 0},
    {u"Titulo Original: .", 102, &TPrincipal::oTo, 98, 364, 0, 0},
    {u"Año: . . . . . . . . .", 126, &TPrincipal::oAN, 122, 84, 1, 1},
    {u"Duración: . . . . .", 150, &TPrincipal::oDu, 146, 84, 1, 1},
    {u"Nacionalidad: . .", 174, &TPrincipal::oNA, 170, 160, 0, 0},
    {u"Tema: . . . . . . . .", 198, &TPrincipal::oTE, 194, 84, 0, 1},
    {u"Color: . . . . . . . .", 222, &TPrincipal::oCL, 218, 120, 0, 0},
    {u"1º Artista: . . . . .", 246, &TPrincipal::oA1, 242, 216, 0, 0},
    {u"2º Artista: . . . . .", 270, &TPrincipal::oA2, 266, 220, 0, 0},
    {u"3º Artista: . . . . .", 294, &TPrincipal::oA3, 290, 216, 0, 0},
    {u"4º Artista: . . . . .", 318, &TPrincipal::oA4, 314, 220, 0, 0},
    {u"Destribución: . .", 342, &TPrincipal::oDS, 338, 216, 0, 0},
    {u"Productor: . . . .", 366, &TPrincipal::oPR, 362, 220, 0, 0},
    {u"Guionista: .  . . .", 390, &TPrincipal::oGI, 388, 216, 0, 0},
    {u"Fotografia: . . . .", 414, &TPrincipal::oFO, 412, 220, 0, 0},
    {u"Musica: . . .  . . . ", 438, &TPrincipal::oMU, 436, 216, 0, 0},
    {u"Director: . . . . . . ", 462, &TPrincipal::oDI, 460, 220, 0, 0},
}};

const CardMode& cardMode(int operation) {
    static constexpr CardMode kModes[] = {
        {ui::kWhite, u"ALTA DE UNA FICHA NUEVA", u"FICHA NUEVA PARA RELLENAR", 300,
         u"Archivar Esta Ficha", u"Cancelar Esta Ficha"},
        {ui::kYellow, u"CORREGIR UNA FICHA ARCHIVADA", u"FICHA QUE QUIERE CORREGIR", 300,
         u"Archivar Esta Ficha", u"Cancelar Esta Ficha"},
        {ui::kRed, u"DAR DE BAJA FICHAS.", u"FICHA QUE NECESITA DAR DE BAJA", 290,
         u"Borrar Esta Ficha", u"Cancelar Borrar"},
        {ui::kCyan, u"CONSULTAR FICHAS.", u"FICHA QUE NECESITA CONSULTAR", 286,
         u"Consultar de Nuevo", u"Conforme"},
        {ui::kCyan, u"IMPRIMIR FICHAS.", u"FICHA QUE NECESITA IMPRIMIR", 292,
         u"Imprimir Esta Ficha", u"Cancelar Imprimir"},
    };
    // Operation 3 picks index 2, the red deletion mode. Numbers below 1 end up as a new card and
    // numbers above 5 as printing, so the index stays inside the table. The reference outlives the
    // call because the table is static.
    return kModes[std::clamp(operation, 1, 5) - 1];
}

ui::Image* buildCardWindow(TPrincipal& main, ui::Form& window, int operation) {
    const CardMode& mode = cardMode(operation);
    const bool editable = isEditable(operation);
    window.Create(nullptr);
    window.setBorderStyle(ui::kBorderDialog);
    // The position centres the window over the main window; these bounds give its size.
    window.setBounds(17, 1, 804, 740);
    window.setPosition(ui::kPositionActiveCentre);
    window.setColour(mode.colour);
    window.setCaption(QString::fromUtf16(mode.caption));
    window.setClosesOnEscape(true);
    // The card is wider than the window, which clips it.
    main.Recuadros(&window, 2, 42, 979, 616, ui::kWhite, 1);
    // The notes frame starts at 486, just below the picture frame's end at 46 + 434 = 480. It ends
    // at 654 or 652, inside the white card, which ends at 42 + 616 = 658.
    if (editable)
        main.Recuadros(&window, 80, 486, 632, 168, ui::kWhite, 1);
    else
        main.Recuadros(&window, 70, 486, 646, 166, ui::kWhite, 1);
    main.Escribir(&window, mode.titleLeft, 10, mode.colour, std::nullopt, 14, ui::kBlack, false,
                  QString::fromUtf16(mode.title), editable ? ui::kAlignCentre : ui::kAlignLeft);
    ui::Label* frame = main.Recuadros(&window, 6, 46, 300, 434, ui::kWhite, 1);
    auto* picture = new ui::Image(frame);
    // The frame sets the size: the picture is fitted to it instead of resizing the control.
    picture->setAutoSize(false);
    picture->setStretch(true);
    picture->setCentre(true);
    picture->setAlign(ui::Align::Client);
    picture->show();
    return picture;
}

void addCardButtons(TPrincipal& main, ui::Form& window, int operation, std::function<void()> left,
                    std::function<void()> right) {
    // The handlers run on a press, after this function has returned, so whatever they capture by
    // reference must live as long as the window can be used.
    const CardMode& mode = cardMode(operation);
    main.CrearBotones(&window, 160, 672, 170, 30, std::nullopt, QString::fromUtf16(mode.leftButton),
                      std::move(left));
    main.CrearBotones(&window, 490, 672, 170, 30, std::nullopt,
                      QString::fromUtf16(mode.rightButton), std::move(right));
}

}  // namespace cf::app
