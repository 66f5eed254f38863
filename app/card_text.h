// The texts of a card's values as windows and printed pages show them. Field values are
// Windows-1252 bytes; numbers are card numbers.
#pragma once

#include <QString>

#include "engine/value.h"

namespace cf::app {

// A character value as text (every byte kept); any other value gives an empty text.
QString fieldText(const Value& value);
// The same without leading and trailing spaces.
QString trimmedFieldText(const Value& value);
// A card number as 10 digits with leading zeros. A number given as text (a new card's blank
// number) is read from its digits.
QString cardNumberText(const Value& value);
QString tenDigits(int64_t number);

}  // namespace cf::app
