// The bag lock: one byte at 0x7FFFFFFE of a shared bag, held by whoever reads or writes its
// pages, from before the first page read to after the last write-back. Bags of tables opened
// exclusively are never locked. The lock nests; the cache must be empty whenever the lock is
// taken or given up, else the program stops ("szMsg" message box).
#pragma once

#include "drivers/cdx/bag.h"
#include "engine/area.h"
#include "engine/order_failures.h"

namespace cf::cdx {

// Up to 1000 tries a millisecond apart (pending events run between them), then the lock
// failure is raised through the work area; a retry answer starts the tries again. False when
// the lock was not had. Without a work area nothing is raised.
bool acquireBagLock(Area* area, Bag& bag);
bool releaseBagLock(Area* area, Bag& bag);

}  // namespace cf::cdx
