/*
 * Keeps a tag's two scope bounds as encoded keys and tests keys against them. Setting a bound also
 * works out whether the two have crossed, which inScope consults before it compares anything.
 */
#include "drivers/cdx/tag_scope.h"

#include <utility>

#include "drivers/cdx/key_encoding.h"

namespace cf::cdx {

Value Scopes::set(bool bottomBound, const Value& value, const KeyShape& shape, bool descending,
                  bool* accepted) {
    ScopeBound& b = bottomBound ? bottom : top;
    std::vector<uint8_t> key(shape.keyLength);
    const int length = encodeKey(value, shape.keyLength, shape.pad, key.data());
    *accepted = length >= 0;
    // A negative length means the value has no key form; the bound and the empty flag both stay as
    // they were.
    if (!*accepted) return b.held();
    const Value previous = b.take(value, std::move(key), static_cast<uint16_t>(length));
    empty = false;
    if (top.set && bottom.set) {
        const int c = compareKeys(shape.pad, top.key.data(), bottom.key.data(), shape.keyLength);
        // Traversal order decides what crossed means: top 10 and bottom 50 leave a descending tag
        // empty, but not an ascending one.
        empty = descending ? c < 0 : c > 0;
    }
    return previous;
}

Value Scopes::clear(bool bottomBound) {
    const Value previous = (bottomBound ? bottom : top).clear();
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
