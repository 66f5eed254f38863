// How the sort compares two records: field by field in table order, each by its flags; the
// first field that differs decides, and records whose fields all compare equal are equal.
#pragma once

#include <cstdint>

#include "sort/sort_engine.h"

namespace cf {

// <0, 0 or >0 for one field.
int compareSortField(const SortField& field, const uint8_t* a, const uint8_t* b);

// <0, 0 or >0 over the context's field table.
int compareRecords(const SortContext& context, const uint8_t* a, const uint8_t* b);

}  // namespace cf
