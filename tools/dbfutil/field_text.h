// Field values as dbfutil reads and prints them: character values in UTF-8 without trailing
// blanks, numbers in full as their text without blanks, dates as YYYYMMDD (empty for the
// empty date), logicals as T or F. A numeric, date or logical field that holds no value in
// the file (all blanks; "?" for a logical; blanks and "*" for a number, the mark of a value
// that did not fit) prints as an empty text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace cf::dbfutil {

struct FieldShape {
    std::string name;   // in the table's bytes
    std::string label;  // the name in UTF-8, for messages and output
    char type;          // "C", "N", "D", "L", "M" or another letter
    int length;
    int decimals;
    int offset = 0;  // in the record, after the deletion flag and the fields before it
};

// Whether the field's bytes hold no value at all: a date field of blanks, a numeric field of
// blanks and asterisks, a logical field holding a blank or "?". Character and memo fields
// always hold one.
bool holdsNoValue(std::string_view bytes, const FieldShape& field);

// The text of a value read from a field of this shape (memo values as their text).
std::string textOfValue(const Value& v, const FieldShape& field);

// The value that a text given on the command line or in a CSV cell stands for; nullopt when
// it cannot be one (a date that is no date, a logical that is neither T nor F...).
std::optional<Value> valueOfText(const std::string& utf8, const FieldShape& field);

// The value of raw bytes taken from a file, for character and memo fields.
Value valueOfBytes(const std::string& bytes, const FieldShape& field);

}  // namespace cf::dbfutil
