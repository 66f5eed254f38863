// The top and bottom scopes of a tag: the keys a positioning may reach are those that lie
// neither before the top scope nor beyond the bottom scope in the tag's order of traversal,
// each compared over its own comparison length (a shorter text bounds by prefix). For an
// ascending tag the top is the lower bound; a descending tag is walked from its greatest key,
// so there the top scope is the upper bound and the bottom scope the lower one.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/cdx/tree_builder.h"
#include "engine/scope_bound.h"
#include "engine/value.h"

namespace cf::cdx {

struct Scopes {
    ScopeBound top;
    ScopeBound bottom;
    bool empty = false;  // top lies beyond bottom: nothing is in scope

    // Sets a bound and answers the value it had (nil when none). A value with no key form
    // leaves the bound unchanged and answers false through `accepted`.
    Value set(bool bottomBound, const Value& value, const KeyShape& shape, bool descending,
              bool* accepted);
    // Clears a bound and answers the value it had.
    Value clear(bool bottomBound);

    // The key comes before the top scope, or after the bottom scope, in traversal order.
    bool beforeTop(const KeyShape& shape, const uint8_t* key, bool descending) const;
    bool afterBottom(const KeyShape& shape, const uint8_t* key, bool descending) const;
    bool inScope(const KeyShape& shape, const uint8_t* key, bool descending) const {
        return !empty && !beforeTop(shape, key, descending) && !afterBottom(shape, key, descending);
    }
};

}  // namespace cf::cdx
