// Field values as the record stores them.
//
//   type        in the record                            read as
//   character   the bytes, cut or padded with blanks     exactly the field's bytes
//   numeric     decimal text right-aligned, rounded to   blanks and tabs skipped, "-", digits,
//               the decimals, "*" when it does not fit   ".", digits; no digits read as 0
//   date        YYYYMMDD, 8 blanks for the empty date    blanks or no date: the empty date
//   logical     "T" or "F"                               true for T, t, Y, y
//   memo        block number right-aligned in 10         the digits among the 10 characters;
//               characters, 10 blanks for no memo        0 is no memo
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/area.h"
#include "engine/value.h"

namespace cf::dbf {

// The value of a field of any type but memo, with a number's width and decimals taken from
// the field.
Value decodeField(const FieldDesc& field, std::span<const uint8_t> bytes);
// The same into a value: a character field's bytes go into the storage the value has.
void decodeFieldInto(const FieldDesc& field, std::span<const uint8_t> bytes, Value* value);
uint64_t decodeMemoBlock(std::span<const uint8_t> bytes);

// Whether a value of this type can be written into a field of this type.
bool acceptsValue(FieldType field, const Value& value);

void encodeCharacter(std::span<uint8_t> bytes, std::string_view text);
// False when the number does not fit: the field then holds only "*".
bool encodeNumber(std::span<uint8_t> bytes, uint16_t decimals, double number);
void encodeDate(std::span<uint8_t> bytes, int32_t julian);
void encodeLogical(std::span<uint8_t> bytes, bool flag);
// 0 writes the blanks of an empty memo.
void encodeMemoBlock(std::span<uint8_t> bytes, uint64_t block);

}  // namespace cf::dbf
