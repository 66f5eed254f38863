// How values become keys and how keys compare.
//
//   character, memo  the text cut to the key length or padded with spaces
//   number, date     8-byte order-preserving form of the value (a date: its day number) as a
//                    double: the IEEE bytes most significant first, the top bit set for
//                    values >= 0 (negative zero too), all bytes complemented for the others
//   logical          "T" or "F"
//
// Keys padded with spaces (character and logical keys) compare with the collated comparison;
// keys padded with zero bytes (numbers and dates) compare as unsigned bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value.h"

namespace cf::cdx {

// Internal error for a value type that has no key form.
inline constexpr uint32_t kNoKeyForm = 1242;

void encodeNumber(double value, uint8_t* out8);

// The pad byte of keys made from values of this type.
uint8_t padByteFor(const Value& value);

// Fills key (keyLength bytes, first set to pad) from value and answers the comparison length:
// a text shorter than the key length compares only over its own length, everything else over
// the whole key. Answers -1 for a value of a type with no key form.
int encodeKey(const Value& value, uint16_t keyLength, uint8_t pad, uint8_t* key);

int compareKeys(uint8_t pad, const uint8_t* a, const uint8_t* b, size_t length);

}  // namespace cf::cdx
