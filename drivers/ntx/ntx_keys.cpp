/*
 * Values become fixed-length key bytes here, and two such keys are compared under the collated
 * order. keyBytes chooses the form by value type; a number passes through numberKey, which writes
 * decimal text and hands it to numberTextToKey. Order code can also feed a numeric field's own
 * text to numberTextToKey, once numberTextIsKeyText has accepted it, so both routes must give
 * identical bytes for one value.
 */
#include "drivers/ntx/ntx_keys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/collation.h"
#include "engine/date.h"
#include "engine/number_text.h"

namespace cf::ntx {
namespace {

void numberKey(double number, uint16_t keyLength, uint16_t decimals, uint8_t* key) {
    // Decimals that leave no room for the point and an integer digit are not written.
    const int dec = decimals + 2 <= keyLength ? decimals : 0;
    const std::string text = numberToTextOrStars(number, keyLength, dec);
    std::memcpy(key, text.data(), keyLength);
    numberTextToKey(key, keyLength);
}

}  // namespace

void numberTextToKey(uint8_t* key, uint16_t keyLength) {
    size_t i = 0;
    for (; i < keyLength && key[i] == ' '; ++i)
        key[i] = '0';
    if (i < keyLength && key[i] == '-') {
        key[i] = ',';
        for (++i; i < keyLength; ++i) {
            // With key length 5, -12 is the text "  -12" and ends as "00,+*": "1" (49) becomes 43
            // and "2" (50) becomes 42. The decimal point keeps its code.
            if (key[i] >= '0' && key[i] <= '9') key[i] = static_cast<uint8_t>(92 - key[i]);
        }
    }
}

bool numberTextIsKeyText(const uint8_t* text, uint16_t length, uint16_t decimals) {
    constexpr size_t kExactDigits = 15;
    // Length 5 with 3 decimals keeps them, as in "1.234"; length 4 with 3 decimals drops to none.
    const size_t places = decimals + 2 <= length ? decimals : 0;  // as numberKey writes them
    const auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    const bool minus = i < length && text[i] == '-';
    if (minus) ++i;
    bool zero = true;
    const size_t integerStart = i;
    for (; i < length && digit(text[i]); ++i)
        zero = zero && text[i] == '0';
    const size_t integerDigits = i - integerStart;
    // With two decimals "0.50" goes on, while ".50" and "00.50" are refused here.
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) return false;
    if (places > 0) {
        if (i == length || text[i] != '.') return false;
        const size_t fractionStart = ++i;
        for (; i < length && digit(text[i]); ++i)
            zero = zero && text[i] == '0';
        if (i - fractionStart != places) return false;
    }
    return i == length && !(minus && zero) && integerDigits + places <= kExactDigits;
}

int keyBytes(const Value& value, uint16_t keyLength, uint16_t decimals, uint8_t* key) {
    // The blanks laid down first are the padding of short texts and logicals, and the whole key of
    // an empty date.
    std::memset(key, ' ', keyLength);
    if (value.isString()) {
        const std::string& text = value.asString();
        std::memcpy(key, text.data(), std::min<size_t>(text.size(), keyLength));
        return static_cast<int>(std::min<size_t>(text.size(), keyLength));
    }
    if (value.isDate()) {
        if (value.asDate() != 0) {
            const std::string digits = dateToDigits(value.asDate());
            std::memcpy(key, digits.data(), std::min<size_t>(digits.size(), keyLength));
        }
        return keyLength;
    }
    if (value.isLogical()) {
        key[0] = value.asLogical() ? 'T' : 'F';
        return keyLength;
    }
    if (value.isNumber()) {
        numberKey(value.asDouble(), keyLength, decimals, key);
        return keyLength;
    }
    return -1;
}

int compareKeys(const uint8_t* a, const uint8_t* b, size_t n, bool descending) {
    const int c = collatedCompare(a, b, n);
    // Reduced to -1, 0 or 1 first, so that the negation below cannot overflow.
    const int sign = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return descending ? -sign : sign;
}

}  // namespace cf::ntx
