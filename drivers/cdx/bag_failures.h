// What an operation on a bag reports when it went wrong: a write that did not reach the file
// (general code 24, sub-code 1011, the operating system's code and the bag's path), else a
// page that breaks the format (32/1012 with the path).
#pragma once

#include "drivers/cdx/bag.h"
#include "engine/area.h"

namespace cf::cdx {

// Raises the bag's write failure when one is noted (and forgets it; a failure reported
// already, with nothing written since, is not raised again), else the corruption report when
// `damaged`. Answers whether there was a failure.
bool reportBagFailures(Area* area, Bag& bag, bool damaged);

}  // namespace cf::cdx
