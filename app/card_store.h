// The card operations on the film table: numbering, finding a card by the beginning of its
// title, storing a new or corrected card and deleting one. Each opens the table through the
// opening sequence and closes it again before it answers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/film_table.h"
#include "engine/value.h"

namespace cf::app {

// One card as the table holds it: the 18 values NU to DI, the picture's bytes and file name
// and the notes.
struct Card {
    std::array<Value, kCardValues> values;
    std::string picture;
    std::string pictureName;
    std::string notes;
};

enum class CardOutcome {
    Done,
    InUse,       // another program holds the table: nothing was read or changed
    NotFound,    // no title begins with the key
    NotTheCard,  // the key now finds another card (or none): nothing was changed
    // The table could not be used: the catalogue can only be read (for a change), or one of
    // its files is damaged. Nothing was changed.
    ReadOnly,
    BagDamaged,
    TableDamaged,
    MemoDamaged,
};

// The table outcome behind a card outcome that says the table could not be used; Done for
// the others.
TableOutcome tableOutcomeOf(CardOutcome outcome);

// A key of nothing but spaces (or of nothing) looks for no card.
bool isEmptyKey(std::string_view key);

// The number of a new card: one more than the highest in order NU, 1 for an empty table.
CardOutcome nextCardNumber(int64_t* number);

// Whether a title begins with the key, in order TN (the first such title in that order).
CardOutcome seekCard(std::string_view key);

// The card that the key finds, read whole.
CardOutcome loadCard(std::string_view key, Card* card);

// Appends the card with the number it bears (values[0]); every order is rebuilt afterwards.
CardOutcome appendCard(const Card& card);

// Appends the card under the next number, taken while the table is held for exclusive use, so
// that two programs storing new cards at once never give one number twice; answers the number
// the card got, which may differ from the one it bore. Every order is rebuilt afterwards.
CardOutcome appendNewCard(const Card& card, int64_t* number);

// Stores the 18 values and the notes over the card that the key finds, when that card still
// bears the number of the one corrected (values[0]); picture and file name stay as stored.
CardOutcome correctCard(std::string_view key, const Card& card);

// Deletes the card that the key finds, when it bears this number, and packs the table.
CardOutcome deleteCard(std::string_view key, const Value& number);

}  // namespace cf::app
