/*
 * Keeps the two bounds of a tag as encoded keys and tests other keys against them. Setting a bound
 * also works out whether the pair has crossed, which inScope checks before it compares anything; a
 * descending tag reverses each comparison.
 */
#include "drivers/cdx/tag_scope.h"

#include "drivers/cdx/key_encoding.h"

namespace cf::cdx {

Value Scopes::set(bool bottomBound, const Value& value, const KeyShape& shape, bool descending,
                  bool* accepted) {
    ScopeBound& b = bottomBound ? bottom : top;
    std::vector<uint8_t> key(shape.keyLength);
    const int length = encodeKey(value, shape.keyLength, shape.pad, key.data());
    *accepted = length >= 0;
    if (!*accepted) return b.set ? b.value : Value();
    const Value previous = b.set ? b.value : Value();
    b.set = true;
    b.value = value;
    b.key = key;
    b.length = static_cast<uint16_t>(length);
    b.keyPlusOne = key;
    // For AB with length 2 this gives AC, the padding unchanged; a length of 0 has no last byte to
    // raise.
    if (length > 0) ++b.keyPlusOne[static_cast<size_t>(length) - 1];
    empty = false;
    if (top.set && bottom.set) {
        const int c = compareKeys(shape.pad, top.key.data(), bottom.key.data(), shape.keyLength);
        // Top M with bottom C is empty for an ascending tag but a valid range for a descending
        // one.
        empty = descending ? c < 0 : c > 0;
    }
    return previous;
}

Value Scopes::clear(bool bottomBound) {
    ScopeBound& b = bottomBound ? bottom : top;
    const Value previous = b.set ? b.value : Value();
    b = {};
    // Two bounds are needed to cross, so clearing either one ends the empty state.
    empty = false;
    return previous;
}

bool Scopes::beforeTop(const KeyShape& shape, const uint8_t* key, bool descending) const {
    if (!top.set) return false;
    const int c = compareKeys(shape.pad, key, top.key.data(), top.length);
    return descending ? c > 0 : c < 0;
}

bool Scopes::afterBottom(const KeyShape& shape, const uint8_t* key, bool descending) const {
    if (!bottom.set) return false;
    const int c = compareKeys(shape.pad, key, bottom.key.data(), bottom.length);
    return descending ? c < 0 : c > 0;
}

}  // namespace cf::cdx
