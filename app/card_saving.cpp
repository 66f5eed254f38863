// Storing the current card: a new card appended, or a correction over the stored card.
#include "app/card_store.h"
#include "app/card_warnings.h"
#include "engine/call_context.h"
#include "ui/win1252.h"

namespace cf::app {

bool TPrincipal::Archivar(const std::array<Value, 18>& values, const std::string& picture,
                          const Value& pictureName, const Value& notes, int flag,
                          const QString& key) {
    CF_CALL_CONTEXT("TPRINCIPAL:ARCHIVAR");
    Card card;
    card.values = values;
    card.picture = picture;
    if (pictureName.isString()) card.pictureName = pictureName.asString();
    if (notes.isString()) card.notes = notes.asString();
    const std::string searchKey = ui::toWindows1252(key);
    CardOutcome outcome = CardOutcome::NotTheCard;
    CF_LINE();
    if (flag == 0)
        outcome = appendCard(card);
    else if (!isEmptyKey(searchKey))
        outcome = correctCard(searchKey, card);
    CF_LINE();
    // The window stays open with what was typed when the table could not be used (held,
    // read-only or damaged: a damaged bag is rebuilt meanwhile), so that storing can be tried
    // again; it closes when the card is no longer the one shown.
    if (warnUnchanged(*this, outcome)) return outcome == CardOutcome::NotTheCard;
    MensageAuto(514, 170, 3, ui::kGreen);
    return true;
}

}  // namespace cf::app
