// The current card of the main window (its members oNU to oNom) and the texts it shows.
#pragma once

#include <array>

#include <QString>

#include "app/card_store.h"
#include "app/principal.h"

namespace cf::app {

// The members that hold the 18 values, in table order (NU to DI).
extern const std::array<Value TPrincipal::*, kCardValues> kCardMembers;

// The 18 values of the current card, in table order.
std::array<Value, kCardValues> currentValues(const TPrincipal& main);
// The current card from a card read from the table.
void setCurrentCard(TPrincipal& main, const Card& card);

// A member's value as its control shows it: a number as 10 digits with leading zeros, a
// text as it is (its padding kept); nothing for an empty member.
QString cardText(const Value& value);
// The text without the spaces at its end (those in front stay).
QString withoutTrailingSpaces(QString text);
// A member's value as an edit shows it: as cardText, without the spaces that pad it to its
// field's width, so that what is typed anywhere in the edit lands where it is seen.
QString editText(const Value& value);
// The value that a control's text gives its member.
Value textValue(const QString& text);

// The width of the field that one of the 18 values (oNU to oDI) is stored in; 0 for others.
int fieldWidth(Value TPrincipal::*member);

}  // namespace cf::app
