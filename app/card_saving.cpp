// Storing the current card: a new card appended, or a correction over the stored card.
#include "app/card_store.h"
#include "app/card_warnings.h"
#include "app/timed_messages.h"
#include "engine/call_context.h"
#include "ui/win1252.h"

namespace cf::app {

bool TPrincipal::Archivar(const std::array<Value, 18>& values, const std::string& picture,
                          const Value& pictureName, const Value& notes, int flag,
                          const QString& key) {
    CF_CALL_CONTEXT("TPRINCIPAL:ARCHIVAR");
    // A card without its national title could never be found again to correct or delete it.
    if (!values[1].isString() || isEmptyKey(values[1].asString())) {
        MensageAuto(514, 170, kMessageNoTitle, ui::kYellow);
        return false;
    }
    Card card;
    card.values = values;
    card.picture = picture;
    if (pictureName.isString()) card.pictureName = pictureName.asString();
    if (notes.isString()) card.notes = notes.asString();
    const std::string searchKey = ui::toWindows1252(key);
    CardOutcome outcome = CardOutcome::NotTheCard;
    int64_t number = values[0].isNumber() ? values[0].asInteger() : 0;
    const int64_t shown = number;
    CF_LINE();
    if (flag == 0)
        outcome = appendNewCard(card, &number);
    else if (!isEmptyKey(searchKey))
        outcome = correctCard(searchKey, card);
    CF_LINE();
    // The window stays open with what was typed when the table could not be used (held,
    // read-only or damaged: a damaged bag is rebuilt meanwhile), so that storing can be tried
    // again; it closes when the card is no longer the one shown.
    if (warnUnchanged(*this, outcome)) return outcome == CardOutcome::NotTheCard;
    // Another program stored a new card after this window was numbered: say which number
    // this card got.
    MensageAuto(514, 170, 3, ui::kGreen,
                number == shown ? QString() : storedUnderNumberText(number));
    return true;
}

}  // namespace cf::app
