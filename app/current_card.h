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
// The value that a control's text gives its member.
Value textValue(const QString& text);

}  // namespace cf::app
