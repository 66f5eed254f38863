// How the sort compares two records: field by field in table order, each by its flags; the
// first field that differs decides, and records whose fields all compare equal are equal.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/collation.h"
#include "sort/sort_engine.h"

namespace cf {

// <0, 0 or >0 for one field.
int compareSortField(const SortField& field, const uint8_t* a, const uint8_t* b);

// <0, 0 or >0 over the context's field table, field by field.
int compareFields(const SortContext& context, const uint8_t* a, const uint8_t* b);

// The comparison that gives the same results as compareFields for the context's table.
SortComparison comparisonFor(const SortContext& context);

// The native 32-bit signed integers at a and b: <0, 0 or >0.
inline int compareSortIntegers(const uint8_t* a, const uint8_t* b) {
    int32_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return (x > y) - (x < y);
}

// <0, 0 or >0 over the context's field table. Every search of the sort comes here, so the
// layout of index creation goes straight to its two comparisons.
inline int compareRecords(const SortContext& context, const uint8_t* a, const uint8_t* b) {
    switch (context.comparison) {
        case SortComparison::CollatedThenInteger: {
            const SortField& key = context.fields[0];
            const int c = collatedCompare(a + key.offset, b + key.offset, key.length);
            if (c != 0) return c;
            const uint16_t at = context.fields[1].offset;
            return compareSortIntegers(a + at, b + at);
        }
        case SortComparison::BytesThenInteger: {
            const SortField& key = context.fields[0];
            const int c = std::memcmp(a + key.offset, b + key.offset, key.length);
            if (c != 0) return c;
            const uint16_t at = context.fields[1].offset;
            return compareSortIntegers(a + at, b + at);
        }
        case SortComparison::Fields:
            break;
    }
    return compareFields(context, a, b);
}

}  // namespace cf
