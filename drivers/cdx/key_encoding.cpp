/*
 * Turns a value into the fixed-length bytes a tag stores, and orders two such keys by the rule
 * their pad byte selects, so the pad passed in must be the one for the value's type.
 */
#include "drivers/cdx/key_encoding.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "drivers/cdx/cdx_layout.h"
#include "engine/collation.h"

namespace cf::cdx {

void encodeNumber(double value, uint8_t* out8) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // Negative zero passes this test and already has its top bit set, so it gets the same key as
    // zero, 80 followed by seven zero bytes.
    const bool nonNegative = value >= 0.0;
    for (int i = 0; i < 8; ++i) {
        const auto byte = static_cast<uint8_t>(bits >> (56 - 8 * i));
        // Complementing makes larger magnitudes sort lower: -1.0 (BF F0 00...) becomes 40 0F
        // FF..., below 1.0, which becomes BF F0 00....
        out8[i] = nonNegative ? byte : static_cast<uint8_t>(~byte);
    }
    if (nonNegative) out8[0] |= 0x80;
}

uint8_t padByteFor(const Value& value) {
    return value.isNumber() || value.isDate() ? kPadZero : kPadSpace;
}

int encodeKey(const Value& value, uint16_t keyLength, uint8_t pad, uint8_t* key) {
    std::memset(key, pad, keyLength);
    if (value.isString()) {
        const std::string& text = value.asString();
        std::memset(key, ' ', keyLength);
        const size_t n = std::min<size_t>(text.size(), keyLength);
        std::memcpy(key, text.data(), n);
        // Empty text answers 0.
        return static_cast<int>(text.size() < keyLength ? text.size() : keyLength);
    }
    uint8_t number[8];
    if (value.isNumber()) {
        encodeNumber(value.asDouble(), number);
    } else if (value.isDate()) {
        encodeNumber(static_cast<double>(value.asDate()), number);
    } else if (value.isLogical()) {
        key[0] = value.asLogical() ? 'T' : 'F';
        return keyLength;
    } else {
        return -1;
    }
    std::memcpy(key, number, std::min<size_t>(8, keyLength));
    return keyLength;
}

int compareKeys(uint8_t pad, const uint8_t* a, const uint8_t* b, size_t length) {
    if (pad == kPadSpace) return collatedCompare(a, b, length);
    const int c = std::memcmp(a, b, length);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace cf::cdx
