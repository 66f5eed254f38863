// The leading bytes of a record's key as one number, for the index layouts (a key compared
// collated or as bytes, then the record number). The number keeps the records' order where it
// differs: a record with the smaller number is the smaller record; equal numbers say nothing,
// and the records are then compared in full. The collated comparison orders keys by the
// weights of their bytes from the first byte on, so the number is made of the weights.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/collation.h"
#include "sort/sort_engine.h"

namespace cf {

inline constexpr size_t kKeyPrefixBytes = 8;

// Whether the context's comparison has the number at all.
inline bool hasKeyPrefix(const SortContext& context) {
    return context.comparison != SortComparison::Fields;
}

inline uint64_t keyPrefix(const SortContext& context, const uint8_t* record) {
    const SortField& key = context.fields[0];
    const size_t n = std::min<size_t>(kKeyPrefixBytes, key.length);
    const uint8_t* bytes = record + key.offset;
    uint64_t prefix = 0;
    if (context.comparison == SortComparison::CollatedThenInteger) {
        const uint8_t* weights = collationWeights();
        for (size_t i = 0; i < n; ++i)
            prefix = prefix << 8 | weights[bytes[i]];
    } else if (n == kKeyPrefixBytes) {
        std::memcpy(&prefix, bytes, sizeof prefix);
        if constexpr (std::endian::native == std::endian::little)
            prefix = __builtin_bswap64(prefix);
        return prefix;
    } else {
        for (size_t i = 0; i < n; ++i)
            prefix = prefix << 8 | bytes[i];
    }
    return n == kKeyPrefixBytes ? prefix : prefix << (8 * (kKeyPrefixBytes - n));
}

}  // namespace cf
