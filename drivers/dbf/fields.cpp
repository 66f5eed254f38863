/*
 * Converts between the bytes of one field and a Value, working only on the span it is given and
 * keeping no state. Decoding chooses by the field's type, while each encoder serves one type and
 * checks nothing about the value, so acceptsValue is the test to make before choosing an encoder.
 * Memo fields hold just a block number here, which is why they have their own pair of functions
 * and decodeField gives them an empty Value.
 */
#include "drivers/dbf/fields.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/date.h"
#include "engine/number_text.h"

namespace cf::dbf {
namespace {

std::string_view asText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void fill(std::span<uint8_t> bytes, uint8_t b) {
    std::fill(bytes.begin(), bytes.end(), b);
}

// The whole field is overwritten, so nothing of a longer old value remains: "AB" in four bytes
// becomes "AB" and two blanks, and "ABCDE" becomes "ABCD".
void copyText(std::span<uint8_t> bytes, std::string_view text) {
    const size_t n = std::min(text.size(), bytes.size());
    std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), n, bytes.begin());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end(), uint8_t{' '});
}

// Integral texts without a decimal point stay integers while they are exact in a double.
Value numberValue(std::string_view text, uint16_t width, uint16_t decimals) {
    bool integral = false;
    const double d = numberFromFieldText(text, &integral);
    // The limit is 2 to the 53rd, beyond which a double no longer holds every integer. With no
    // decimals "42" becomes an integer; in a field with two decimals it becomes a number, so the
    // type follows the field as well as the text.
    if (decimals == 0 && integral && std::fabs(d) < 9.007199254740992e15)
        return Value::integer(static_cast<int64_t>(d), width);
    return Value::number(d, width, decimals);
}

}  // namespace

Value decodeField(const FieldDesc& field, std::span<const uint8_t> bytes) {
    switch (field.type) {
        case FieldType::Character:
            return Value::string(asText(bytes));
        case FieldType::Numeric:
            return numberValue(asText(bytes), field.length, field.decimals);
        case FieldType::Date:
            return Value::date(dateFromDigits(asText(bytes)));
        case FieldType::Logical: {
            // An empty span reads as a blank, hence false.
            const char c = bytes.empty() ? ' ' : static_cast<char>(bytes[0]);
            return Value::logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        }
        default:
            return Value();
    }
}

void decodeFieldInto(const FieldDesc& field, std::span<const uint8_t> bytes, Value* value) {
    if (field.type == FieldType::Character) {
        value->setString(asText(bytes));
    } else {
        *value = decodeField(field, bytes);
    }
}

uint64_t decodeMemoBlock(std::span<const uint8_t> bytes) {
    uint64_t block = 0;
    // With "42" after eight blanks, block goes 0, 4, 42. Other characters are passed over and do
    // not end the number, so an all-blank field gives 0, and ten digits cannot overflow 64 bits.
    for (uint8_t b : bytes)
        if (b >= '0' && b <= '9') block = block * 10 + (b - '0');
    return block;
}

// Strings go into both character and memo fields. A field of unknown type takes no value at all.
bool acceptsValue(FieldType field, const Value& value) {
    switch (field) {
        case FieldType::Character:
        case FieldType::Memo:
            return value.isString();
        case FieldType::Numeric:
            return value.isNumber();
        case FieldType::Date:
            return value.isDate();
        case FieldType::Logical:
            return value.isLogical();
        default:
            return false;
    }
}

void encodeCharacter(std::span<uint8_t> bytes, std::string_view text) {
    copyText(bytes, text);
}

bool encodeNumber(std::span<uint8_t> bytes, uint16_t decimals, double number) {
    if (numberToChars(number, static_cast<int>(bytes.size()), decimals,
                      reinterpret_cast<char*>(bytes.data()))) {
        return true;
    }
    // Stars replace the entire field, so no partial digits can be read back as a smaller number.
    // Read again, they hold no digits and count as 0.
    fill(bytes, '*');
    return false;
}

void encodeDate(std::span<uint8_t> bytes, int32_t julian) {
    char digits[kDateDigits];
    dateToDigits(julian, digits);
    copyText(bytes, std::string_view(digits, kDateDigits));
}

void encodeLogical(std::span<uint8_t> bytes, bool flag) {
    // Only the first byte is written, the one decodeField looks at.
    if (!bytes.empty()) bytes[0] = flag ? 'T' : 'F';
}

void encodeMemoBlock(std::span<uint8_t> bytes, uint64_t block) {
    if (block == 0) {
        fill(bytes, ' ');
        return;
    }
    const std::string digits = std::to_string(block);
    fill(bytes, ' ');
    // Copying from the end of the digits to the end of the field aligns them right: block 42 in
    // ten bytes leaves eight blanks before "42".
    const size_t n = std::min(digits.size(), bytes.size());
    std::copy_n(digits.end() - static_cast<std::ptrdiff_t>(n), n,
                bytes.end() - static_cast<std::ptrdiff_t>(n));
}

}  // namespace cf::dbf
