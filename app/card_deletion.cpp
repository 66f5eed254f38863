// Deleting a card for good, after the red warning.
#include "app/card_store.h"
#include "app/card_warnings.h"
#include "engine/call_context.h"
#include "ui/win1252.h"

namespace cf::app {

using namespace Qt::StringLiterals;

// Asks in a modal red window and deletes only when the yes button has set the flag, so closing the
// window in another way counts as no. The key is turned into Windows-1252 bytes before it reaches
// deleteCard. The number in oNU goes with it, and a mismatch leaves the table unchanged.
void TPrincipal::BorrarFichas(const QString& key) {
    CF_CALL_CONTEXT("TPRINCIPAL:BORRARFICHAS");
    bool confirmed = false;
    {
        ui::Form warning;
        warning.Create(nullptr);
        warning.setBorderStyle(ui::kBorderDialog);
        warning.setBounds(0, 0, 530, 200);
        warning.setColour(ui::kRed);
        warning.setPosition(ui::kPositionActiveCentre);
        warning.setCaption(u"AVISO MUY GRAVE"_s);
        LLamaMensage(&warning, 36, 18, ui::kYellow, u"Arial Black"_s, 22, ui::kRed, 7);
        CrearBotones(&warning, 80, 124, 140, 23, std::nullopt, u"Borrar SI"_s, [&] {
            confirmed = true;
            warning.close();
        });
        CrearBotones(&warning, 300, 124, 140, 23, std::nullopt, u"Borrar NO"_s,
                     [&] { warning.close(); });
        CF_LINE();
        warning.showModal();
    }
    const std::string searchKey = ui::toWindows1252(key);
    // A blank key ends here without a message, even after a yes.
    if (!confirmed || isEmptyKey(searchKey)) return;
    CF_LINE();
    // Only the card that the window showed: the key must still find the same number.
    const CardOutcome outcome = deleteCard(searchKey, oNU);
    if (warnUnchanged(*this, outcome)) return;
    CF_LINE();
    MensageAuto(529, 170, 5, ui::kRed);
}

}  // namespace cf::app
