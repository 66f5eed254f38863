// A bag shared with other programs changes under this one: another program may create,
// replace or rebuild its tags (new roots, new header offsets) or remove them. Whoever takes
// the bag lock for an operation therefore reads the directory and the tag headers again and
// follows what changed before it touches a page: a tag's new root and header offset, tags
// that appeared (set up from their headers), tags that went. Without this, key maintenance
// would go on writing into trees that are no longer in use, and the new tags would miss keys.
#pragma once

#include "drivers/cdx/order_list.h"
#include "engine/area.h"

namespace cf::cdx {

// The bag lock (bag_lock.h), and for its outermost acquisition in a shared bag the tags
// brought up to date. False when the lock was not had.
bool lockOrderBag(Area* area, OrderBag& bag);

// In a shared bag: takes the lock, brings the tags up to date and releases the lock.
void refreshSharedTags(Area* area, OrderBag& bag);

// Puts the bag's file under the table's journal: after the journal put the file's bytes back,
// the pages and header held are dropped and the tags follow the file as it is again.
void journalBag(Area* area, OrderBag& bag);

}  // namespace cf::cdx
