// Positions in one tag that the work-area operations and the order queries share. Every call
// runs inside the bag lock and a cache bracket.
#pragma once

#include <cstdint>

#include "drivers/cdx/order_list.h"

namespace cf::cdx {

// The first (top) and last (bottom) key in traversal order within the tag's scopes; the
// cursor stands on it. 0 when there is none.
uint32_t topKey(Tag& t);
uint32_t bottomKey(Tag& t);
// recNo when the key under the cursor lies within the tag's scopes, else 0.
uint32_t keyInScope(Tag& t, uint32_t recNo);
// Brings the cursor to the current record's key, or to the key after the place it would
// have when the record has none in the tag.
void resynchronise(Area* area, Tag& t);

// Positions the table on a record (0: the empty record) with the parent's goto, leaving
// every tag's cursor as it is.
Status tableGoto(Area* area, uint32_t recNo);

// A filter expression is set on the work area.
bool filterActive(const Area* area);

}  // namespace cf::cdx
