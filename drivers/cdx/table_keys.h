// The keys of a tag as the table's records give them: one per record that satisfies the
// tag's FOR condition, visited by record number (filters, scopes and the deleted mark do not
// matter), sorted by the sort engine on (key, record number).
#pragma once

#include <functional>

#include "drivers/cdx/order_list.h"
#include "drivers/cdx/tree_builder.h"

namespace cf::cdx {

// Hands every key in order to `sink` (false from it stops the run and is answered). The
// work area is left on the empty record.
bool sortedTableKeys(Area* area, Tag& tag,
                     const std::function<bool(const uint8_t* key, uint32_t recNo)>& sink);

}  // namespace cf::cdx
