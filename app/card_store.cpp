#include "app/card_store.h"

#include "engine/call_context.h"
#include "engine/commands.h"

namespace cf::app {
namespace {

Value fieldName(const char* name) {
    return Value::string(name);
}

// Seeks the key in the open table's focused order; true when a card was found (the table is
// not at its end).
bool seekKey(std::string_view key) {
    DBSEEK(Value::string(key));
    return !__EOF();
}

// Seeks the key and answers whether the card found bears the number: the card that a window
// showed, which another copy of the program may have changed or deleted since.
bool seekCardBearing(std::string_view key, const Value& number) {
    if (!seekKey(key)) return false;
    const Value stored = FIELDGET(fieldName("NU"));
    return stored.isNumber() && number.isNumber() && stored.asInteger() == number.asInteger();
}

void putValuesAndNotes(const Card& card) {
    for (size_t i = 0; i < kCardValues; ++i)
        FIELDPUT(fieldName(kCardFields[i].name), card.values[i]);
    FIELDPUT(fieldName(kNotesField), Value::string(card.notes));
}

// Why the open table cannot be used (or no longer can), as a card outcome.
CardOutcome unusable(const OpenFilmTable& table) {
    switch (table.outcome()) {
        case TableOutcome::ReadOnly:
            return CardOutcome::ReadOnly;
        case TableOutcome::BagDamaged:
            return CardOutcome::BagDamaged;
        case TableOutcome::TableDamaged:
            return CardOutcome::TableDamaged;
        case TableOutcome::MemoDamaged:
            return CardOutcome::MemoDamaged;
        default:
            return CardOutcome::InUse;
    }
}

// A change needs a table that is open and may be written.
bool changeable(const OpenFilmTable& table) {
    return table.usable() && !table.readOnly();
}

// The outcome of a change: read-only or damaged when it could not be made.
CardOutcome unchangeable(const OpenFilmTable& table) {
    return table.usable() ? CardOutcome::ReadOnly : unusable(table);
}

// One more than the highest number in the open table's order NU (its last card), 1 for an
// empty table.
int64_t followingNumber() {
    DBGOBOTTOM();
    const Value last = __EOF() ? Value() : FIELDGET(fieldName("NU"));
    return last.isNumber() ? last.asInteger() + 1 : 1;
}

// Appends the card to the open table and rebuilds every order.
CardOutcome appendToOpenTable(const OpenFilmTable& table, const Card& card) {
    CF_CALL_CONTEXT("APPENDTOOPENTABLE");
    if (!DBAPPEND()) return CardOutcome::InUse;
    FIELDPUT(fieldName(kPictureField), Value::string(card.picture));
    FIELDPUT(fieldName(kPictureNameField), Value::string(card.pictureName));
    putValuesAndNotes(card);
    CF_LINE();
    ORDLISTREBUILD();
    return table.usable() ? CardOutcome::Done : unusable(table);
}

}  // namespace

TableOutcome tableOutcomeOf(CardOutcome outcome) {
    switch (outcome) {
        case CardOutcome::ReadOnly:
            return TableOutcome::ReadOnly;
        case CardOutcome::BagDamaged:
            return TableOutcome::BagDamaged;
        case CardOutcome::TableDamaged:
            return TableOutcome::TableDamaged;
        case CardOutcome::MemoDamaged:
            return TableOutcome::MemoDamaged;
        case CardOutcome::InUse:
            return TableOutcome::InUse;
        default:
            return TableOutcome::Done;
    }
}

bool isEmptyKey(std::string_view key) {
    return key.find_first_not_of(' ') == std::string_view::npos;
}

CardOutcome nextCardNumber(int64_t* number) {
    CF_CALL_CONTEXT("NEXTCARDNUMBER");
    OpenFilmTable table("NU");
    if (!table.usable()) return unusable(table);
    const int64_t following = followingNumber();
    if (!table.usable()) return unusable(table);
    *number = following;
    return CardOutcome::Done;
}

CardOutcome seekCard(std::string_view key) {
    CF_CALL_CONTEXT("SEEKCARD");
    OpenFilmTable table("TN");
    if (!table.usable()) return unusable(table);
    const bool found = seekKey(key);
    if (!table.usable()) return unusable(table);
    return found ? CardOutcome::Done : CardOutcome::NotFound;
}

CardOutcome loadCard(std::string_view key, Card* card) {
    CF_CALL_CONTEXT("LOADCARD");
    OpenFilmTable table("TN");
    if (!table.usable()) return unusable(table);
    const bool found = seekKey(key);
    if (!table.usable()) return unusable(table);
    if (!found) return CardOutcome::NotFound;
    for (size_t i = 0; i < kCardValues; ++i)
        card->values[i] = FIELDGET(fieldName(kCardFields[i].name));
    card->picture = FIELDGET(fieldName(kPictureField)).asString();
    card->pictureName = FIELDGET(fieldName(kPictureNameField)).asString();
    card->notes = FIELDGET(fieldName(kNotesField)).asString();
    if (!table.usable()) return unusable(table);
    return CardOutcome::Done;
}

CardOutcome appendCard(const Card& card) {
    CF_CALL_CONTEXT("APPENDCARD");
    OpenFilmTable table(nullptr);
    if (!changeable(table)) return unchangeable(table);
    CF_LINE();
    return appendToOpenTable(table, card);
}

CardOutcome appendNewCard(const Card& card, int64_t* number) {
    CF_CALL_CONTEXT("APPENDNEWCARD");
    OpenFilmTable table("NU");
    if (!changeable(table)) return unchangeable(table);
    // The table stays held from reading the highest number to storing the card under the next.
    const int64_t following = followingNumber();
    if (!table.usable()) return unusable(table);
    Card numbered = card;
    numbered.values[0] = Value::integer(following, 10);
    const CardOutcome outcome = appendToOpenTable(table, numbered);
    if (outcome == CardOutcome::Done) *number = numbered.values[0].asInteger();
    return outcome;
}

CardOutcome correctCard(std::string_view key, const Card& card) {
    CF_CALL_CONTEXT("CORRECTCARD");
    OpenFilmTable table("TN");
    if (!changeable(table)) return unchangeable(table);
    const bool bearing = seekCardBearing(key, card.values[0]);
    if (!table.usable()) return unusable(table);
    if (!bearing) return CardOutcome::NotTheCard;
    putValuesAndNotes(card);
    CF_LINE();
    ORDLISTREBUILD();
    return table.usable() ? CardOutcome::Done : unusable(table);
}

CardOutcome deleteCard(std::string_view key, const Value& number) {
    CF_CALL_CONTEXT("DELETECARD");
    OpenFilmTable table("TN");
    if (!changeable(table)) return unchangeable(table);
    const bool bearing = seekCardBearing(key, number);
    if (!table.usable()) return unusable(table);
    if (!bearing) return CardOutcome::NotTheCard;
    DBDELETE();
    CF_LINE();
    __DBPACK();
    return table.usable() ? CardOutcome::Done : unusable(table);
}

}  // namespace cf::app
