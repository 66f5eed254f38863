// The order information queries that act on a tag's keys or move along them.
#pragma once

#include <cstdint>

#include "drivers/cdx/order_list.h"
#include "engine/value.h"

namespace cf::cdx {

// Query 3 (the logical key number of the current record) and 26 (the key count within the
// scopes) for the tag named.
Value keyPosition(Area* area, const OrderRef& ref, bool count);
// Query 3 with a number: goes to the record of the k-th key within the scopes.
Value keyGoto(Area* area, const OrderRef& ref, int64_t k);
// Queries 4, 36, 37 and 46.
Value keyQuery(Area* area, const OrderRef& ref, uint16_t kind, const Value& value);

}  // namespace cf::cdx
