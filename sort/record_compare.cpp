#include "sort/record_compare.h"

#include <cstring>

#include "engine/collation.h"

namespace cf {
namespace {

// memcmp may answer any int; only its sign counts, and a sign can be inverted safely.
int compareBytes(const uint8_t* a, const uint8_t* b, size_t length) {
    const int c = std::memcmp(a, b, length);
    return (c > 0) - (c < 0);
}

}  // namespace

int compareSortField(const SortField& field, const uint8_t* a, const uint8_t* b) {
    a += field.offset;
    b += field.offset;
    int c;
    if (field.flags & kSortInteger)
        c = compareSortIntegers(a, b);
    else if (field.flags & kSortBinary)
        c = compareBytes(a, b, field.length);
    else
        c = collatedCompare(a, b, field.length);
    return (field.flags & kSortDescending) ? -c : c;
}

int compareFields(const SortContext& context, const uint8_t* a, const uint8_t* b) {
    for (uint16_t i = 0; i < context.fieldCount; ++i) {
        const int c = compareSortField(context.fields[i], a, b);
        if (c != 0) return c;
    }
    return 0;
}

SortComparison comparisonFor(const SortContext& context) {
    if (context.fieldCount != 2 || context.fields == nullptr) return SortComparison::Fields;
    const SortField& key = context.fields[0];
    const SortField& number = context.fields[1];
    // Whether a field's flags hold its kind and perhaps the ascending mark, which changes
    // nothing, and no other flag.
    const auto only = [](uint16_t flags, uint16_t kind) {
        return (flags & ~(kind | kSortAscending)) == 0;
    };
    if (!(number.flags & kSortInteger) || !only(number.flags, kSortInteger))
        return SortComparison::Fields;
    if (key.flags & kSortInteger) return SortComparison::Fields;
    if (key.flags & kSortBinary)
        return only(key.flags, kSortBinary) ? SortComparison::BytesThenInteger
                                            : SortComparison::Fields;
    return only(key.flags, 0) ? SortComparison::CollatedThenInteger : SortComparison::Fields;
}

}  // namespace cf
