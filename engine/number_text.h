// Numbers as decimal text, as numeric fields store them and STR shows them: right-aligned in
// the width with leading blanks, an optional "-", the integer digits and, with decimals, "."
// and exactly that many digits, rounded with halves away from zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cf {

// The text in exactly `width` characters, or nullopt when it does not fit.
std::optional<std::string> numberToText(double value, int width, int decimals);
// The same into out[0 .. width), nothing written when it does not fit (false). Allocates
// nothing for the numbers a field holds (up to about 10^20 with up to 16 decimals).
bool numberToChars(double value, int width, int decimals, char* out);
// As above, filling the width with "*" when the text does not fit.
std::string numberToTextOrStars(double value, int width, int decimals);

// Reads a number as numeric fields hold it: leading blanks and tabs skipped, an optional
// "-", digits, an optional "." and digits; the first other character ends it; no digits
// read as 0. Answers the value and tells whether it is integral with no decimal point.
double numberFromText(std::string_view text, bool* integral = nullptr);
// As numberFromText, for the text of a numeric field: an exponent after the digits ("E" or
// "e", an optional sign, digits) belongs to the number, since other programs store numbers
// such as 1.111049E-01. An exponent makes the number non-integral.
double numberFromFieldText(std::string_view text, bool* integral = nullptr);
// Whether the whole text is one number as numberFromFieldText reads it (leading blanks
// allowed, nothing after the digits or the exponent).
bool isWholeFieldNumber(std::string_view text);

}  // namespace cf
