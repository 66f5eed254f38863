// The captions and the read-only values of a card window.
#include "app/card_layout.h"
#include "app/current_card.h"
#include "engine/call_context.h"
#include "ui/label.h"
#include "ui/memo.h"

namespace cf::app {

using namespace Qt::StringLiterals;

// Draws the text of a card window from kCardRows: one method puts the captions in the left column,
// the other the values in the right one. Both use captionTop, so a caption and its value stay
// level. The values come from this object's members, which must hold the card before DatosFicha
// runs.
void TPrincipal::FichaVacia(QWidget* window, ui::ColourRef colour) {
    CF_CALL_CONTEXT("TPRINCIPAL:FICHAVACIA");
    for (const CardRow& row : kCardRows)
        Escribir(window, kCaptionLeft, row.captionTop, colour, u"Arial"_s, 11, ui::kBlack, false,
                 QString::fromUtf16(row.caption), ui::kAlignLeft);
}

void TPrincipal::DatosFicha(QWidget* window, ui::ColourRef colour) {
    CF_CALL_CONTEXT("TPRINCIPAL:DATOSFICHA");
    for (const CardRow& row : kCardRows)
        Escribir(window, kValueLeft, row.captionTop, colour, u"Arial"_s, 11, ui::kBlack, false,
                 cardText(this->*row.member), row.valueAlignment);
    CF_LINE();
    // These bounds must stay inside the notes frame that buildCardWindow draws.
    auto* notes = new ui::Memo(window);
    notes->setBounds(84, 494, 630, 150);
    notes->setBorderStyle(0);
    notes->setFontFace(u"Arial"_s, 12);
    notes->setText(cardText(oMe));
    notes->setAlignment(ui::kAlignLeft);
    notes->setReadOnly(true);
    notes->show();
}

}  // namespace cf::app
