// The search dialog with which every card command starts, and what follows the search.
#include "app/card_store.h"
#include "app/card_warnings.h"
#include "app/current_card.h"
#include "app/refused_characters.h"
#include "engine/call_context.h"
#include "ui/edit.h"
#include "ui/win1252.h"

namespace cf::app {
namespace {

using namespace Qt::StringLiterals;

// Asks for a title in a modal dialog, looks it up and opens the window or message that fits the
// result. The operation number chooses both the dialog's texts and what happens to a card that was
// found, while mode decides what happens when there is none. The key leaves the dialog as text, is
// converted to Windows-1252 for the search, and is handed on in its text form.
struct SearchDialogLook {
    const char16_t* caption;
    const char16_t* title;
    int titleLeft;
    int titleTop;
    ui::ColourRef titleColour;
    const char16_t* button;
};

// Card operations 1 new, 2 correct, 3 delete, 4 consult, 5 print.
const SearchDialogLook& searchDialogLook(int operation) {
    static constexpr SearchDialogLook kLooks[] = {
        {u"ALTA DE FICHAS NUEVAS", u"Ficha Para dar de Alta", 30, 10, ui::kBlack,
         u"Comprobar si Esta Ficha ya Esta Archivada"},
        {u"CORREGIR FICHAS ARCHIVADAS", u"Ficha Para Corregir", 56, 12, ui::kBlack,
         u"Ficha Para Corregir o Modificar"},
        {u"BORRAR FICHAS ARCHIVADAS", u"Ficha Para Borrar", 74, 12, ui::kRed,
         u"Ficha Para dar de Baja o Borrar"},
        {u"CONSULTAR FICHAS", u"Ficha Para Consultar", 44, 12, ui::kBlack,
         u"Ficha Para Visualizar o Consultar"},
        {u"IMPRIMIR FICHAS", u"Ficha Para Imprimir", 58, 12, ui::kBlack, u"Ficha Para Imprimir"},
    };
    // Clamping keeps the index within the five looks: operation 0 shows the first and 8 the last.
    return kLooks[std::clamp(operation, 1, 5) - 1];
}

}  // namespace

void TPrincipal::BuscarFicha(int operation, int mode) {
    CF_CALL_CONTEXT("TPRINCIPAL:BUSCARFICHA");
    QString key;
    {
        const SearchDialogLook& look = searchDialogLook(operation);
        ui::Form dialog;
        dialog.Create(nullptr);
        dialog.setBorderStyle(ui::kBorderDialog);
        dialog.setBounds(0, 0, 474, 210);
        dialog.setPosition(ui::kPositionActiveCentre);
        dialog.setCaption(QString::fromUtf16(look.caption));
        Escribir(&dialog, look.titleLeft, look.titleTop, std::nullopt, u"Arial Black"_s, 25,
                 look.titleColour, true, QString::fromUtf16(look.title), std::nullopt);
        dialog.setClosesOnEscape(true);
        // The edit starts empty and takes as many characters as a title holds.
        auto* edit = new ui::Edit(&dialog);
        edit->setFontFace(u"Arial"_s, 14);
        edit->setMaxLength(fieldWidth(&TPrincipal::oTN));
        edit->setBounds(30, 70, 410, edit->sizeHint().height());
        edit->setOnRefused(addRefusalStatusBar(dialog));
        // The key is the edit's text as it stands when the edit is left, by the Tab key or by
        // a press on the button, or when Return is pressed in it; spaces after it are not
        // part of it.
        bool ended = false;
        auto end = [&] {
            if (ended) return;
            ended = true;
            key = withoutTrailingSpaces(edit->text());
            dialog.close();
        };
        edit->setOnExit(end);
        edit->setOnReturn(end);
        edit->show();
        CrearBotones(&dialog, 90, 122, 285, 30, std::nullopt, QString::fromUtf16(look.button), end);
        edit->setFocus();
        CF_LINE();
        dialog.showModal();
    }
    const std::string searchKey = ui::toWindows1252(key);
    if (isEmptyKey(searchKey)) return;

    CF_LINE();
    const CardOutcome found = seekCard(searchKey);
    if (found != CardOutcome::NotFound && warnUnchanged(*this, found)) return;
    CF_LINE();
    if (found == CardOutcome::Done) {
        switch (operation) {
            case 1:
                MensageAuto(514, 170, 2, ui::kYellow);
                break;
            case 2:
                FichaRecNue(Value(), key, 2);
                break;
            case 3:
            case 4:
            case 5:
                ConBoImpri(key, operation - 1);
                break;
            default:
                break;
        }
        return;
    }
    if (mode == 1)
        FichaRecNue(Value(), key, 1);
    else
        MensageAuto(514, 170, 4, ui::kYellow);
}

}  // namespace cf::app
