/*
 * Converts between engine values, the text that is printed or typed, and the raw bytes of a field.
 * textOfValue() chooses by the value's own type and valueOfText() by the field's type letter, and
 * both cross between Windows-1252 and UTF-8 for character and memo text. holdsNoValue() works on
 * the raw bytes instead, while valueOfText() reads a blank text as zero, the empty date or false.
 */
#include "tools/dbfutil/field_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/date.h"
#include "engine/number_text.h"
#include "engine/windows1252.h"

namespace cf::dbfutil {
namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ')
        ++start;
    return s.substr(start);
}

// The number with at least the field's decimals and as many more as it takes to read back
// as the same double, whatever the field's width: a value stored with more digits than the
// field declares (or in exponent form) shows in full, never as asterisks.
std::string fullNumberText(double number, int decimals) {
    if (!std::isfinite(number)) return number != number ? "nan" : number < 0 ? "-inf" : "inf";
    // With 2 decimals, 1.234 does not read back from 1.23, so the next turn tries 3 decimals and
    // returns 1.234.
    for (int d = decimals; d <= decimals + 17 && d <= 250; ++d) {
        const auto text = numberToText(number, 320, d);
        if (!text) break;
        const std::string t = trimmed(*text);
        if (std::strtod(t.c_str(), nullptr) == number) return t;
    }
    // Numbers too small for the digits tried end here, such as 1e-30 with 2 decimals; 17
    // significant digits are enough to restore any finite double.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

}  // namespace

bool holdsNoValue(std::string_view bytes, const FieldShape& field) {
    if (field.type != 'N' && field.type != 'F' && field.type != 'D' && field.type != 'L')
        return false;
    if (field.type == 'L') return bytes.empty() || bytes[0] == ' ' || bytes[0] == '?';
    // An empty view has no other character either, so it counts as blank.
    if (field.type == 'D') return bytes.find_first_not_of(' ') == std::string_view::npos;
    // Asterisks are how a value that did not fit is marked (or none at all).
    return bytes.find_first_not_of(" *") == std::string_view::npos;
}

std::string textOfValue(const Value& v, const FieldShape& field) {
    if (v.isNumber()) return fullNumberText(v.asDouble(), field.decimals);
    if (v.isDate()) {
        const std::string digits = dateToDigits(v.asDate());
        return digits == "        " ? "" : digits;
    }
    if (v.isLogical()) return v.asLogical() ? "T" : "F";
    // Memo text keeps its trailing blanks; character text below loses them before the conversion.
    if (v.isMemo()) return utf8FromWindows1252(v.asString());
    if (v.isString()) {
        std::string s = v.asString();
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return utf8FromWindows1252(s);
    }
    return "";
}

std::optional<Value> valueOfText(const std::string& utf8, const FieldShape& field) {
    switch (field.type) {
        case 'N':
        case 'F': {
            const std::string t = trimmed(utf8);
            // A blank text is accepted as zero and carries the field's length and decimals.
            if (t.empty())
                return Value::number(0, static_cast<uint16_t>(field.length),
                                     static_cast<uint16_t>(field.decimals));
            bool integral = false;
            const double d = numberFromFieldText(t, &integral);
            if (!isWholeFieldNumber(t) || !std::isfinite(d)) return std::nullopt;
            // Below 9e15, which is just under 2 to the 53rd, a double holds each whole number
            // exactly, so the cast loses nothing; larger ones stay doubles.
            return integral && d > -9e15 && d < 9e15 ? Value::integer(static_cast<int64_t>(d))
                                                     : Value::number(d);
        }
        case 'D': {
            const std::string t = trimmed(utf8);
            if (t.empty()) return Value::date(0);
            const int32_t j = dateFromDigits(t);
            // 0 is the empty date, which only a blank text may give, so here it means a refusal;
            // the text must also be exactly eight characters long.
            if (j == 0 || t.size() != 8) return std::nullopt;
            return Value::date(j);
        }
        case 'L': {
            const std::string t = trimmed(utf8);
            if (t == "T" || t == "t") return Value::logical(true);
            if (t == "F" || t == "f" || t.empty()) return Value::logical(false);
            return std::nullopt;
        }
        case 'M':
            return Value::memo(windows1252FromUtf8(utf8));
        default:
            return Value::string(windows1252FromUtf8(utf8));
    }
}

Value valueOfBytes(const std::string& bytes, const FieldShape& field) {
    // The bytes go in unchanged, without the UTF-8 conversion that valueOfText() makes.
    return field.type == 'M' ? Value::memo(bytes) : Value::string(bytes);
}

}  // namespace cf::dbfutil
