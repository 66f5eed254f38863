// The keys of a tag as the table's records give them: one per record that satisfies the
// tag's FOR condition, visited by record number (filters, scopes and the deleted mark do not
// matter), sorted by the sort engine on (key, record number).
#pragma once

#include <cstdint>
#include <functional>

#include "drivers/cdx/order_list.h"
#include "drivers/cdx/tree_builder.h"

namespace cf::cdx {

// The progress evaluator of a creation (EVAL), run every `every` visited records; a failure
// or false from it stops the visit, and the tag is built without keys. It runs once more on
// the empty record at the end.
struct BuildProgress {
    Value evaluator;  // nil: none
    uint32_t every = 1;
};
BuildProgress buildProgressOf(const OrderCondInfo* conditions);

using KeySink = std::function<bool(const uint8_t* key, uint32_t recNo)>;

// Hands every key in order to `sink` (false from it stops the run and is answered). The
// work area is left on the empty record.
bool sortedTableKeys(Area* area, Tag& tag, const KeySink& sink);
bool sortedTableKeys(Area* area, Tag& tag, const BuildProgress& progress, const KeySink& sink);

// The keys a new or rebuilt tag starts with: the table's, none for a custom tag.
bool buildTagKeys(Area* area, Tag& tag, const BuildProgress& progress, TreeBuilder& builder);

}  // namespace cf::cdx
