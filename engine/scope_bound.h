// One bound of an index order's scope, as both index drivers keep it: the value given, its key
// bytes, the length they are compared over (the key length, or less for a shorter text, which
// bounds by prefix), and the key with its last compared byte raised by one: the first key
// past every key that begins with the bound.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace cf {

struct ScopeBound {
    bool set = false;
    Value value;
    std::vector<uint8_t> key;
    std::vector<uint8_t> raised;
    uint16_t length = 0;

    // The value held, nil when the bound is not set.
    Value held() const { return set ? value : Value(); }

    // Sets the bound to a value whose key bytes the driver made, compared over length bytes;
    // answers the value held before.
    Value take(const Value& given, std::vector<uint8_t> keyBytes, uint16_t comparedLength) {
        Value previous = held();
        set = true;
        value = given;
        raised = keyBytes;
        if (comparedLength > 0) ++raised[comparedLength - 1u];
        key = std::move(keyBytes);
        length = comparedLength;
        return previous;
    }

    // Clears the bound; answers the value held before.
    Value clear() {
        Value previous = held();
        *this = {};
        return previous;
    }
};

}  // namespace cf
