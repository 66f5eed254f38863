// The read-only card window, from which a found card is deleted, consulted or printed.
#include "app/card_layout.h"
#include "app/card_picture.h"
#include "app/card_warnings.h"
#include "app/current_card.h"
#include "engine/call_context.h"
#include "ui/image.h"
#include "ui/win1252.h"

namespace cf::app {

void TPrincipal::ConBoImpri(const QString& key, int kind) {
    CF_CALL_CONTEXT("TPRINCIPAL:CONBOIMPRI");
    const std::string searchKey = ui::toWindows1252(key);
    if (isEmptyKey(searchKey)) return;
    // Card operations 3 delete, 4 consult, 5 print.
    const int operation = kind + 1;
    bool consultAgain = false;
    {
        CF_LINE();
        Card card;
        const CardOutcome found = loadCard(searchKey, &card);
        if (warnUnchanged(*this, found == CardOutcome::NotFound ? CardOutcome::NotTheCard : found))
            return;
        setCurrentCard(*this, card);
        // Declared before the window, so that the file goes only after the window (and any
        // print of it) has.
        TemporaryPicture shownPicture;
        ui::Form window;
        ui::Image* pictureControl = buildCardWindow(*this, window, operation);
        FichaVacia(&window, ui::kWhite);
        DatosFicha(&window, ui::kWhite);
        if (!showStoredPicture(pictureControl, card.picture, cardText(oNom), &shownPicture))
            warnPictureNotShown(*this);

        CF_LINE();
        std::function<void()> left;
        switch (operation) {
            case 3:
                left = [&] {
                    BorrarFichas(key);
                    window.close();
                };
                break;
            case 4:
                left = [&] {
                    consultAgain = true;
                    window.close();
                };
                break;
            default:
                left = [&] {
                    ImprimirFicha(oNU, oTN, oTo, oAN, oNA, oTE, oCL, oDu, oA1, oA2, oA3, oA4, oDS,
                                  oPR, oGI, oFO, oMU, oDI, shownPicture.path(), oMe);
                    window.close();
                };
                break;
        }
        addCardButtons(*this, window, operation, std::move(left), [&] { window.close(); });
        CF_LINE();
        window.showModal();
    }
    // The window and its picture file are gone before the new search begins.
    CF_LINE();
    if (consultAgain) BuscarFicha(4, 2);
}

}  // namespace cf::app
