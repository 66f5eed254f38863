#include "sort/record_compare.h"

#include <cstring>

#include "engine/collation.h"

namespace cf {
namespace {

int compareIntegers(const uint8_t* a, const uint8_t* b) {
    int32_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return (x > y) - (x < y);
}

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
        c = compareIntegers(a, b);
    else if (field.flags & kSortBinary)
        c = compareBytes(a, b, field.length);
    else
        c = collatedCompare(a, b, field.length);
    return (field.flags & kSortDescending) ? -c : c;
}

int compareRecords(const SortContext& context, const uint8_t* a, const uint8_t* b) {
    for (uint16_t i = 0; i < context.fieldCount; ++i) {
        const int c = compareSortField(context.fields[i], a, b);
        if (c != 0) return c;
    }
    return 0;
}

}  // namespace cf
