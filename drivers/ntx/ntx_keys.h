// How a value becomes the key bytes of an order, and how keys compare.
//
//   character, memo  the text, cut at the key length or padded with blanks
//   date             "YYYYMMDD", the empty date as 8 blanks
//   logical          "T" or "F", padded with blanks
//   number           decimal text right-aligned in the key length with the key's decimals;
//                    leading blanks become "0"; a negative number's "-" becomes "," and each
//                    digit after it the character 92 minus its code ("0" -> ",", "9" -> "#"),
//                    so that the collated comparison orders negative numbers below positive
//                    ones and larger magnitudes below smaller ones
//
// Keys compare with the collated comparison; a descending order inverts every comparison.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value.h"

namespace cf::ntx {

// Internal error for a value type that has no key form.
inline constexpr uint32_t kNoKeyForm = 1242;

// Fills keyLength bytes from the value and answers the length a search compares: a text
// shorter than the key compares over its own length, everything else over the whole key.
// Answers -1 for a value with no key form.
int keyBytes(const Value& value, uint16_t keyLength, uint16_t decimals, uint8_t* key);

// Turns the decimal text of a number (as a numeric field holds it) into key bytes in place.
void numberTextToKey(uint8_t* text, uint16_t length);

// Whether a numeric field's text is exactly the text that the key of its value is made from,
// so that its bytes may stand for the value: leading blanks, an optional "-" before a number
// that is not zero, integer digits without a leading zero, and "." with the key's decimals
// (none when they leave no room for the point and a digit), at most 15 significant digits
// in all (a double gives such a text back unchanged). Blanks, tabs, exponents, other
// decimals, asterisks and longer digit runs are not: their key is the value's.
bool numberTextIsKeyText(const uint8_t* text, uint16_t length, uint16_t decimals);

// The order of two keys over n bytes, inverted for a descending order.
int compareKeys(const uint8_t* a, const uint8_t* b, size_t n, bool descending);

}  // namespace cf::ntx
